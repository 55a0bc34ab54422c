#include "test/remote_services/call/call_harness.h"

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "media/media_config.h"
#include "remote_services/remote_media_description.h"
#include "remote_services/remote_message.h"
#include "sdk/common/json/json.h"
#include "sdk/common/wire/byte_order.h"
#include "test/interop/media/sdp/sdp_media_config.h"
#include "test/interop/media/session/aiortc_peer.h"

namespace {

// Media records from the descriptions are the caller's to free.
struct OwnedConfig {
    explicit OwnedConfig(MediaConfig* config) : config(config) {}
    ~OwnedConfig()
    {
        if (!config) return;
        config->Destroy();
        delete config;
    }
    MediaConfig* config;
};

}  // namespace

void CallHarness::Json(const std::string& text)
{
    std::string frame(5, '\0');
    PutBe32((byte*)&frame[0], (u32)text.size());
    frame += text;
    link->Send(frame.data(), frame.size());
}

void CallHarness::Announce()
{
    if (!link->AnnounceSession()) Json(R"({"inf":"StaticVirtualChannel","mt":"hublioServerConnected"})");
}

void CallHarness::StartCall(int coder, const std::string& exclude)
{
    Json(R"({"inf":"IMedia","mt":"CreateMedia","id":0,"callId":1,"mediaType":0})");
    Json(R"({"inf":"IMedia","mt":"Initialize","id":0,"callId":1,"minPort":42000,"maxPort":42999,)"
         R"("mediaType":0,"rtcpMux":true,"turnPassword":"tp","excludeInterfaces":")" +
         exclude + R"("})");
    Json(R"({"inf":"IAudioIo","mt":"CreateChannel","id":0,"callId":1})");
    Json(R"({"inf":"IAudioIo","mt":"InitializeChannel","id":0,"callId":1,"coder":)" + std::to_string(coder) +
         R"(,"sc":false,"mediaPacketizationMs":20})");
    Json(R"({"inf":"IAudioIoChannel","mt":"Open","id":0,"callId":1})");
}

bool CallHarness::Negotiate(AiortcPeer* aiortc, int coder, std::string* why)
{
    int at = Find("MediaInitializeComplete");
    if (at < 0) {
        *why = "no MediaInitializeComplete";
        return false;
    }
    std::string text = messages[(size_t)at];
    auto json = std::make_unique<json_io>(&text[0]);
    if (!json->decode()) {
        *why = "unreadable: " + messages[(size_t)at];
        return false;
    }
    bool noCandidates = false;
    OwnedConfig local(RemoteReadChannels(json.get(), json->get_object(0, "channels"), 0, true, &noCandidates));
    if (!local.config || !local.config->ice) {
        *why = "no ICE description in " + messages[(size_t)at];
        return false;
    }
    for (Codec *c = local.config->codecs.first, *next; c; c = next) {
        next = c->next;
        if (c->coder != coder) delete c;
    }
    std::string offer = MediaConfigToSdp(*local.config, SDP_SETUP_ACTPASS);
    // aiortc checks only once the executor does, which has its credentials from "Connect" then.
    aiortc->Request(R"({"op": "offered", "sdp": )" + AiortcPeer::Quote(offer) + "}");
    AiortcEvent e;
    if (!aiortc->Wait("sdp", &e)) {
        *why = "aiortc gave no answer";
        return false;
    }
    int setup = SDP_SETUP_NONE;
    OwnedConfig remote(SdpToMediaConfig(e["sdp"], &setup));
    if (!remote.config) {
        *why = "aiortc's answer has no audio: " + e["sdp"];
        return false;
    }
    RemoteMessage connect("IMedia", "Connect");
    connect.Int(connect.Root(), "id", 0);
    connect.Int(connect.Root(), "callId", 1);
    RemoteWriteChannels(&connect, connect.Root(), remote.config, 0, false, nullptr, 0);
    connect.Bool(connect.Root(), "iceRemoteRole", false);
    connect.Int(connect.Root(), "remoteDtlsRole", setup);
    if (!connect.Send(link, nullptr, 0, "Connect")) {
        *why = "Connect not sent";
        return false;
    }
    return true;
}

void CallHarness::HangUp()
{
    Json(R"({"inf":"IAudioIoChannel","mt":"Close","id":0,"callId":1})");
    Json(R"({"inf":"IMedia","mt":"Close","id":0,"callId":1})");
    Json(R"({"inf":"ISignalingRemote","mt":"DeleteCall","callId":1})");
}

void CallHarness::Poll()
{
    link->Receive(&held);
    while (held.size() >= 5) {
        u32 len = GetBe32((const byte*)held.data());
        if (held.size() - 5 < len) break;
        messages.push_back(held.substr(5, len));
        held.erase(0, 5 + (size_t)len);
    }
}

int CallHarness::Find(const std::string& part, size_t from)
{
    Poll();
    for (size_t i = from; i < messages.size(); i++)
        if (messages[i].find(part) != std::string::npos) return (int)i;
    return -1;
}

bool CallHarness::WaitFor(const std::string& part, int ms, size_t from)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (Find(part, from) < 0) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool CallHarness::PasswordInReplies() const
{
    for (const std::string& m : messages)
        if (m.find("\"tp\"") != std::string::npos) return true;
    return false;
}

bool HeardByAiortc(AiortcPeer* aiortc, int packets, std::string* why)
{
    aiortc->Request(R"({"op": "stats", "hz": [1000]})");
    AiortcEvent s;
    if (!aiortc->Wait("stats", &s)) {
        *why = "aiortc gave no statistics";
        return false;
    }
    long received = atol(s["inbound-rtp.packetsReceived"].c_str());
    double energy = atof(s["energy"].c_str());
    // The tones sent have a peak of about 8000; a tone of another pitch has next to none at 1 kHz.
    double tone = atof(s["recent.amplitude.1000"].c_str());
    *why = "aiortc received " + std::to_string(received) + " packets, decoded energy " + s["energy"] +
           ", amplitude at 1 kHz since the last statistics " + s["recent.amplitude.1000"];
    return received >= packets && energy > 1e6 && tone > 2000;
}
