// Messages of the "UAudioIo" and "URingerIo" interfaces against live audio and ringer proxies,
// one per line, as the in-session host hands them on, with the proxies' own calls in between: a
// line "!<c>..." makes the in-session side act (c/d: the client comes or goes; n: a channel of
// a call; s: its media id is known; o/x/i: open, close or initialise the newest channel; t:
// tones from the bytes; q/r: queries and a ringtone). Whatever arrives, the local services get
// only what they can take, every frame a proxy writes is one whole JSON object of an "I"
// interface, nothing is written past a buffer, and once the client is gone no mirrored device
// is left.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/audioio/audio_io.h"
#include "audio/ringer/ringer_io.h"
#include "fuzz/remote_services/fuzz_script.h"
#include "fuzz/remote_services/proxy_calls.h"
#include "media_io/media_io_settings.h"
#include "remote_services/frame/remote_frame.h"
#include "remote_services/messages/remote_envelope.h"
#include "remote_services/proxies/remote_services_iaudioio.h"
#include "remote_services/proxies/remote_services_iringerio.h"
#include "sdk/common/json/json.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/wire/byte_order.h"

namespace {

// The remote server of the in-session role: checks each frame as the far side would read it.
class Server : public URemoteServicesConnection {
public:
    void Send(const void* frame, size_t len) override
    {
        if (len < remoteFrameHeaderSize || GetBe32((const byte*)frame) != len - remoteFrameHeaderSize ||
            ((const byte*)frame)[4] != REMOTE_FRAME_JSON)
            __builtin_trap();
        std::string text((const char*)frame + remoteFrameHeaderSize, len - remoteFrameHeaderSize);
        auto json = std::make_unique<json_io>(&text[0]);
        RemoteEnvelope e;
        if (!RemoteEnvelopeRead(json.get(), &e) || !e.inf || e.inf[0] != 'I' || !e.mt) __builtin_trap();
    }
};

class Closed : public UAudioIo, public URingerIo {
public:
    void CloseAudioIoComplete() override { audio++; }
    void CloseRingerIoComplete() override { ringer++; }
    int audio = 0, ringer = 0;
};

struct Rig {
    void Run()
    {
        while (mux->HasQueuedCalls()) mux->RunExecs();
    }
    void Deliver(std::string text)
    {
        auto json = std::make_unique<json_io>(&text[0]);
        RemoteEnvelope e;
        if (!RemoteEnvelopeRead(json.get(), &e) || !e.mt) return;
        if (e.iface == RemoteInterface::UAudioIo) audio.Message(e.mt, json.get(), e.root);
        else if (e.iface == RemoteInterface::URingerIo) ringer.Message(e.mt, json.get(), e.root);
    }
    void Act(char what, const std::string& rest)
    {
        switch (what) {
        case 'c':
            audio.RemoteClientConnected(&server);
            ringer.RemoteClientConnected(&server);
            break;
        case 'd':
            audio.RemoteClientDisconnected();
            ringer.RemoteClientDisconnected();
            break;
        case 'n':
            users.push_back(std::make_unique<FuzzCallUser>());
            calls.calls[users.back().get()] = (int)users.size();
            channels.emplace_back(audio.CreateChannel(users.back().get()));
            break;
        case 's':
            if (users.empty()) break;
            calls.mediaIds[users.back().get()] = 0;
            audio.SetUMediaIoChannel(users.back().get(), 0);
            break;
        case 'o':
            if (!channels.empty()) channels.back()->Open();
            break;
        case 'x':
            if (!channels.empty()) channels.back()->Close();
            break;
        case 'i':
            if (!channels.empty()) audio.InitializeChannel(channels.back().get(), rest.empty() ? 0 : rest[0], true, 20);
            break;
        case 't': {
            std::vector<DualTone> tones(rest.size() / sizeof(DualTone));
            if (!tones.empty()) memcpy(tones.data(), rest.data(), tones.size() * sizeof(DualTone));
            audio.StartDualTones(rest.size(), (unsigned)tones.size(), tones.data());
            break;
        }
        case 'q':
            audio.QueryDevices(nullptr);
            audio.StartDevice(nullptr, nullptr, rest.c_str(), 1);
            audio.GetDeviceIoType(rest.c_str());
            ringer.QueryRingtones(nullptr);
            break;
        case 'r':
            ringer.RingtoneStart(rest.c_str(), 1, rest.c_str());
            ringer.RingtoneStop(rest.c_str());
            break;
        }
    }

    IoMux* mux;
    MediaIoSettings settings;
    Closed closed;
    std::unique_ptr<IAudioIo> localAudio;
    std::unique_ptr<IRingerIo> localRinger;
    FuzzCalls calls;
    Server server;
    RemoteServicesIAudioIo audio;
    RemoteServicesIRingerIo ringer;
    std::vector<std::unique_ptr<FuzzCallUser>> users;
    std::vector<std::unique_ptr<IAudioIoChannel>> channels;

    explicit Rig(IoMux* mux)
        : mux(mux), localAudio(MakeAudio(mux, &settings)), localRinger(IRingerIo::Create(mux, nullptr, nullptr, &settings)),
          audio(mux, localAudio.get(), &calls, nullptr), ringer(mux, localRinger.get(), nullptr)
    {
        localAudio->Initialize(&closed, nullptr);
        localRinger->Initialize(&closed, nullptr, nullptr);
        ringer.Initialize(&closed, nullptr, nullptr);
    }
    static IAudioIo* MakeAudio(IoMux* mux, MediaIoSettings* settings)
    {
        settings->remoteDevices = 1;
        return IAudioIo::Create(mux, nullptr, 160, settings);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static IoMux* mux = IoMux::Create(false, 0, false);
    Rig rig(mux);
    RunFuzzScript(
        data, size, [&](char what, const std::string& rest) { rig.Act(what, rest); },
        [&](const std::string& line) { rig.Deliver(line); }, [&] { rig.Run(); });
    rig.Act('d', "");
    if (rig.audio.Devices().Devices().first || rig.ringer.Devices().Devices().first) __builtin_trap();
    rig.audio.Close(&rig.closed);
    rig.ringer.Close(nullptr);
    rig.localAudio->Close(&rig.closed);
    rig.localRinger->Close(&rig.closed);
    rig.Run();
    if (rig.closed.audio != 2 || rig.closed.ringer != 2) __builtin_trap();
    rig.channels.clear();
    return 0;
}
