// The sharing service with two channels of one conference joined back to back on the loop (what
// one sends, the other receives), driven by a script: each step is one byte of operation, then
// its operands. Messages reach either channel as its peer's or as its web client's (any bytes,
// also malformed ones), an application is shared and unshared, time passes on a fake clock, the
// viewer grants and takes control. Everything a channel sends must be a message whose layout
// checks, and the service must close cleanly at the end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

#include "appsharing/channel/app_sharing_channel.h"
#include "appsharing/service/app_sharing_io.h"
#include "appsharing/wire/sharing_message.h"
#include "media/media_names.h"
#include "media_io/media_io_settings.h"
#include "test/appsharing/service/sharing_doubles.h"
#include "test/sdk/common/loop/loop_test_util.h"

namespace {

// A media connection whose sends go to the other end's channel once the script pumps.
class Wire : public ConnectionUser {
public:
    void MediaIoSctpSend(const u8* data, size_t len, unsigned tag) override
    {
        size_t failedAt = 0;
        if (CheckSharingMessage(data, len, &failedAt) == SharingCheck::Malformed) abort();
        if (queue.size() < 256) queue.push_back({std::vector<byte>(data, data + len), tag});
    }
    std::deque<Sent> queue;
};

struct End {
    Wire wire;
    Calls input;
    AppSharingIoChannel* channel = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static IoMux* mux = IoMux::Create(false, 0, false);
    FakeClock clock;
    mux->SetClock(&clock);
    MediaIoSettings settings;
    ServiceUser user;
    Calls engineCalls;
    FakeEngine* engine = nullptr;
    auto service = std::make_unique<AppSharingIo>(mux, nullptr, &settings, [&](IoMux*, UImageBuffer* u, IInstanceLog*, const ImageBufferConfig*) {
        return engine = new FakeEngine(u, &engineCalls);
    });
    service->Initialize(&user, nullptr);
    service->SubscribeApplications();
    engine->user->Add(7, "Editor", "notes.txt", "hw7", "", "", 7, false);
    int conference = 0, container = 0;
    service->AddRemoteContainer(&conference, &container, "c0", sharingContainerType);
    End ends[2];
    for (int i = 0; i < 2; i++) {
        auto* injector = new RecordingInjector(&ends[i].input);
        ends[i].channel = new AppSharingIoChannel(mux, service.get(), &ends[i].wire, nullptr, i ? "Bob" : "Alice", &settings, injector);
        injector->user = ends[i].channel;
        ends[i].channel->Initialize(&conference, i ? "c1" : "c0", CODEC_JRFB);
        ends[i].channel->Open();
    }
    auto pump = [&] {
        for (int rounds = 0; rounds < 64; rounds++) {
            bool moved = false;
            for (int i = 0; i < 2; i++) {
                while (!ends[i].wire.queue.empty()) {
                    ConnectionUser::Sent s = ends[i].wire.queue.front();
                    ends[i].wire.queue.pop_front();
                    ends[1 - i].channel->SctpRecv(s.bytes.data(), s.bytes.size());
                    ends[i].channel->SctpRecvAck(s.tag);
                    moved = true;
                }
            }
            if (!moved) break;
        }
    };
    size_t at = 0;
    while (at + 2 <= size) {
        u8 op = data[at] >> 4;
        End& e = ends[data[at] & 1];
        u8 operand = data[at + 1];
        at += 2;
        switch (op % 7) {
        case 0:
        case 1: {  // a message of the peer
            size_t n = operand < size - at ? operand : size - at;
            e.channel->SctpRecv(data + at, n);
            at += n;
            break;
        }
        case 2: {  // a message of the web client
            size_t n = operand < size - at ? operand : size - at;
            std::vector<byte> m(data + at, data + at + n);
            e.channel->SignalingMessage(m.data(), m.size());
            at += n;
            break;
        }
        case 3:  // time passes
            clock.Advance(operand);
            mux->RefreshClock();
            mux->FireTimers();
            break;
        case 4:
            if (operand & 1) service->ShareApplication(&conference, 7);
            else service->UnshareApplication(&conference, 7);
            break;
        case 5:
            service->PointerMoved(operand, operand / 2, operand & 3, 7);
            break;
        default:
            pump();
            break;
        }
    }
    pump();
    for (End& e : ends) {
        e.channel->Close();
        for (int i = 0; i < 10 && mux->HasQueuedCalls(); i++) mux->RunExecs();
        delete e.channel;
    }
    service->Close();
    if (service->Engine()) engine->user->CloseComplete();
    if (user.closed != 1) abort();
    service.reset();
    return 0;
}
