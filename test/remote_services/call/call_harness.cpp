#include "test/remote_services/call/call_harness.h"

#include <poll.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "media/media_config.h"
#include "remote_services/frame/remote_frame.h"
#include "remote_services/messages/remote_media_description.h"
#include "remote_services/messages/remote_message.h"
#include "sdk/common/json/json.h"
#include "sdk/common/wire/byte_order.h"
#include "sdk/common/wire/byte_writer.h"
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

void CallHarness::StartMedia(int id, const std::string& exclude)
{
    // The in-session role numbers a call's media by its type.
    const std::string ids = R"("id":)" + std::to_string(id) + R"(,"callId":)" + std::to_string(callId) + ",";
    Json(R"({"inf":"IMedia","mt":"CreateMedia",)" + ids + R"("mediaType":)" + std::to_string(id) + "}");
    Json(R"({"inf":"IMedia","mt":"Initialize",)" + ids + R"("minPort":42000,"maxPort":42999,"mediaType":)" +
         std::to_string(id) + R"(,"rtcpMux":true,"turnPassword":"tp","excludeInterfaces":")" + exclude + R"("})");
}

void CallHarness::StartCall(int coder, const std::string& exclude)
{
    StartMedia(0, exclude);
    Json(R"({"inf":"IAudioIo","mt":"CreateChannel",)" + Ids(0) + "}");
    Json(R"({"inf":"IAudioIo","mt":"InitializeChannel",)" + Ids(0) + R"(,"coder":)" + std::to_string(coder) +
         R"(,"sc":false,"mediaPacketizationMs":20})");
    Json(R"({"inf":"IAudioIoChannel","mt":"Open",)" + Ids(0) + "}");
}

std::string CallHarness::Ids(int id) const
{
    return R"("id":)" + std::to_string(id) + R"(,"callId":)" + std::to_string(callId);
}

int CallHarness::FindOfMedia(const std::string& mt, int id)
{
    // The executor writes the media's id and its call's first; a longer number is another call.
    const std::string ids = Ids(id);
    for (int at = Find(mt); at >= 0; at = Find(mt, (size_t)at + 1)) {
        const std::string& m = messages[(size_t)at];
        const size_t where = m.find(ids);
        if (where != std::string::npos && where + ids.size() < m.size() && !isdigit((unsigned char)m[where + ids.size()]))
            return at;
    }
    return -1;
}

bool CallHarness::Negotiate(AiortcPeer* aiortc, int coder, std::string* why, int id, const std::string& more)
{
    int at = FindOfMedia("MediaInitializeComplete", id);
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
    OwnedConfig local(RemoteReadChannels(json.get(), json->get_object(0, "channels"), ToMediaType(id), true, &noCandidates));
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
    aiortc->Request(R"({"op": "offered", "sdp": )" + AiortcPeer::Quote(offer) + more + "}");
    AiortcEvent e;
    if (!aiortc->Wait("sdp", &e)) {
        *why = "the peer gave no answer";
        // A peer that refused the offer said why.
        for (const AiortcEvent& seen : aiortc->seen)
            if (seen.count("what")) *why += ": " + seen.at("what");
        return false;
    }
    int setup = SDP_SETUP_NONE;
    OwnedConfig remote(SdpToMediaConfig(e["sdp"], &setup));
    if (!remote.config) {
        *why = "aiortc's answer has no media: " + e["sdp"];
        return false;
    }
    RemoteMessage connect("IMedia", "Connect");
    connect.Int(connect.Root(), "id", id);
    connect.Int(connect.Root(), "callId", callId);
    RemoteWriteChannels(&connect, connect.Root(), remote.config, ToMediaType(id), false, nullptr, 0);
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
    Json(R"({"inf":"IAudioIoChannel","mt":"Close",)" + Ids(0) + "}");
    Json(R"({"inf":"IMedia","mt":"Close",)" + Ids(0) + "}");
    Json(R"({"inf":"ISignalingRemote","mt":"DeleteCall","callId":)" + std::to_string(callId) + "}");
}

void CallHarness::StartVideo(const std::string& exclude)
{
    StartMedia(1, exclude);
    Json(R"({"inf":"IVideoIo","mt":"QueryDevices"})");
}

std::vector<std::string> CallHarness::Cameras()
{
    std::vector<std::string> found;
    for (int at = Find(R"("inf":"UVideoIo","mt":"MediaIoDeviceAdded")"); at >= 0;
         at = Find(R"("inf":"UVideoIo","mt":"MediaIoDeviceAdded")", (size_t)at + 1)) {
        std::string text = messages[(size_t)at];
        auto json = std::make_unique<json_io>(&text[0]);
        const char* id = json->decode() ? json->get_string(0, "deviceId") : nullptr;
        if (id && std::find(found.begin(), found.end(), id) == found.end()) found.push_back(id);
    }
    return found;
}

void CallHarness::StartCamera(const std::string& deviceId, int width, int height)
{
    RemoteMessage m("IVideoIo", "StartVideoDevice");
    m.String(m.Root(), "deviceId", deviceId.c_str());
    m.Int(m.Root(), "width", width);
    m.Int(m.Root(), "height", height);
    m.Int(m.Root(), "deviceMode", 0);
    m.Send(link, nullptr, 0, "StartVideoDevice");
}

void CallHarness::StopCamera(const std::string& deviceId)
{
    RemoteMessage m("IVideoIo", "StopDevice");
    m.String(m.Root(), "deviceId", deviceId.c_str());
    m.Send(link, nullptr, 0, "StopDevice");
}

void CallHarness::OpenVideoChannel(int coder)
{
    Json(R"({"inf":"IVideoIo","mt":"CreateChannel",)" + Ids(1) + "}");
    Json(R"({"inf":"IVideoIoChannel","mt":"Initialize",)" + Ids(1) + R"(,"channelId":"video-)" +
         std::to_string(callId) + R"(","coder":)" + std::to_string(coder) + R"(,"connType":0})");
    Json(R"({"inf":"IVideoIoChannel","mt":"Open",)" + Ids(1) + "}");
}

void CallHarness::SendVideoFrame(const void* data, size_t len, u32 timestamp, u32 duration)
{
    std::vector<byte> frame(remoteFrameBinaryHeaderSize + len);
    ByteWriter w(frame.data(), frame.size());
    if (RemoteBinaryFrameWrite(&w, 1, 0, timestamp, duration, data, len)) link->Send(frame.data(), frame.size());
}

void CallHarness::CloseVideo()
{
    Json(R"({"inf":"IVideoIoChannel","mt":"Close",)" + Ids(1) + "}");
    Json(R"({"inf":"IMedia","mt":"Close",)" + Ids(1) + "}");
}

void CallHarness::HangUpVideo()
{
    CloseVideo();
    Json(R"({"inf":"ISignalingRemote","mt":"DeleteCall","callId":)" + std::to_string(callId) + "}");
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

std::string CallHarness::Gone()
{
    Poll();
    // A goodbye ends the link whatever comes after it.
    for (const std::string& m : messages)
        if (m.find("hublioDllDisconnected") != std::string::npos) return "hublioPlugin said goodbye (hublioDllDisconnected)";
    if (link->Closed()) return "hublioPlugin closed the connection";
    return "";
}

int CallHarness::Find(const std::string& part, size_t from)
{
    Poll();
    for (size_t i = from; i < messages.size(); i++)
        if (messages[i].find(part) != std::string::npos) return (int)i;
    return -1;
}

namespace {

// Polls until found gives an index, every 10 ms; false when ms ran out or gone says something.
bool Until(const std::function<int()>& found, const std::function<std::string()>& gone, int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (found() < 0) {
        // What came before the end still counts.
        if (!gone().empty()) return found() >= 0;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace

bool CallHarness::WaitFor(const std::string& part, int ms, size_t from)
{
    return Until([&] { return Find(part, from); }, [this] { return Gone(); }, ms);
}

bool CallHarness::WaitForMedia(const std::string& mt, int id, int ms)
{
    return Until([&] { return FindOfMedia(mt, id); }, [this] { return Gone(); }, ms);
}

bool CallHarness::Connected(int ms, std::string* why, int id)
{
    if (id < 0 ? !WaitFor("MediaConnectResult", ms) : !WaitForMedia("MediaConnectResult", id, ms)) {
        *why = "no MediaConnectResult";
        return false;
    }
    const std::string& result = messages[(size_t)(id < 0 ? Find("MediaConnectResult") : FindOfMedia("MediaConnectResult", id))];
    if (result.find(R"("state":"connected")") != std::string::npos) return true;
    *why = "not connected: " + result;
    return false;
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
