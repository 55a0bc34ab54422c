// Messages of the executors' interfaces against live executors behind the Citrix instance, one
// per line, with the local services answering in between: a line "!<c>..." makes every live
// media (or the device services) call back. Whatever arrives, every reply is one whole JSON
// object of a "U" interface, nothing is written past a buffer, and once the relay is gone and
// the closes have completed no executor is left.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/remote_services/fuzz_script.h"
#include "fuzz/remote_services/rig_replies.h"
#include "media/media_config.h"
#include "sdk/common/json/json.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/text/str_dup.h"
#include "test/remote_services/remote_executor_rig.h"

namespace {

// A local description of n candidates whose types and addresses the bytes choose, so the
// trimming sees relays, server-reflexive candidates and their hosts.
MediaConfig* Description(const std::string& b)
{
    MediaConfig* m = new MediaConfig();
    m->ice = new MediaIceConfig();
    m->ice->usr = str_dup("u");
    m->ice->pwd = str_dup("p");
    for (size_t i = 0; i + 2 < b.size(); i += 3) {
        IceCandidate* c = new IceCandidate();
        const int types[] = {ICE_CANDIDATE_HOST, ICE_CANDIDATE_SRFLX, ICE_CANDIDATE_RELAY, 7};
        c->type = types[(u8)b[i] & 3];
        std::string addr = (u8)b[i + 1] == 0xff ? "127.0.0.1" : "10.0.0." + std::to_string((u8)b[i + 1] & 7);
        std::string related = "10.0.0." + std::to_string((u8)b[i + 2] & 7);
        c->addr = str_dup(addr.c_str());
        c->r_addr = str_dup(related.c_str());
        c->rtp = c->r_rtp = (u16)((u8)b[i + 2] >> 6);
        c->rtcp = c->r_rtcp = (u16)(c->rtp + 1);
        m->ice->candidates.push_back(c);
        m->ice->count++;
    }
    Codec* codec = new Codec();
    codec->coder = b.empty() ? 0 : (u8)b[0];
    m->codecs.push_back(codec);
    return m;
}

void Answer(RemoteExecutorRig* rig, char what, const std::string& rest)
{
    for (FakeMedia* m : rig->mediaProvider.made) {
        if (!m) continue;
        UMedia* u = m->user;
        switch (what) {
        case 'i': u->MediaInitializeComplete(m, Description(rest)); break;
        case 'c': u->MediaConnectResult(m, rest.empty() ? nullptr : rest.c_str()); break;
        case 'e': u->MediaEventReceived(m, CHANNEL_MEDIA_ERROR, new MediaChannelError(7, rest.c_str(), nullptr)); break;
        case 'r': u->MediaRtpRecvResult(m, (const byte*)rest.data(), (int)rest.size(), 1, -1, true); break;
        case 's': u->RecordingStopped(m, rest.c_str()); break;
        case 'x':
            if (m->closed) u->MediaCloseComplete(m);
            break;
        }
        rig->Run();
    }
    if (what == 'd') {
        if (rig->audioIo.deviceUser)
            rig->audioIo.deviceUser->MediaIoDeviceAdded(&rig->audioIo, nullptr, rest.c_str(), 1, 2, rest.c_str(), true);
        if (rig->audioIo.hookUser) rig->audioIo.hookUser->HookDeviceMsg(&rig->audioIo, rest.c_str(), rest.c_str());
        if (rig->ringerIo.ringtoneUser)
            rig->ringerIo.ringtoneUser->RingerIoRingtoneAdded(&rig->ringerIo, nullptr, rest.c_str(), nullptr, false);
    }
    if (what == 't' && rig->audioIo.lastChannel)
        rig->audioIo.lastChannel->user->MediaIoRtpSend((const u8*)rest.data(), rest.size(), 0, 0, false);
    rig->Run();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static IoMux* mux = IoMux::Create(false, 0, false);
    RemoteExecutorRig rig;
    // "/" exists: the instance connects to the relay double.
    rig.Start(mux, "/nonexistent/windows", "/");
    if (!rig.relay) __builtin_trap();
    RunFuzzScript(
        data, size, [&](char what, const std::string& rest) { Answer(&rig, what, rest); },
        [&](const std::string& line) { rig.Recv(line); }, [&] { CheckReplies(&rig); });
    if (!rig.Stop()) __builtin_trap();
    return 0;
}
