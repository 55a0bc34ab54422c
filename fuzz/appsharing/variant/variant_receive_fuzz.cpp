// The remote-control variant's receive path with a real remote control behind it: control is
// granted to token 42, then each step of the input is one received message (a length byte, then
// that many bytes, any of them malformed) or, for length 0, 100 ms passing on a fake clock.
// Everything the variant answers must be a message whose layout checks, and the keyboard queue
// stays within its cap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "appsharing/remote_control/remote_control.h"
#include "appsharing/variant/remote_control_variant.h"
#include "appsharing/wire/clipboard_messages.h"
#include "appsharing/wire/info_messages.h"
#include "sdk/common/loop/iomux.h"
#include "test/sdk/common/loop/loop_test_util.h"

namespace {

class Channel : public URemoteControlVariant, public URemoteControl {
public:
    void SctpSend(const byte* data, size_t len, u32 tag) override
    {
        size_t failedAt = 0;
        if (CheckSharingMessage(data, len, &failedAt) != SharingCheck::Valid) abort();
    }
    void VariantContainerTap(const byte* data, size_t len) override {}
    const char* VariantLocalName() override { return "a"; }
    bool VariantWindowPosition(u8 sessionId, SharedWindow* window) override
    {
        *window = SharedWindow{10, 20, 640, 480, sessionId};  // aspect ratio 0 and others
        return sessionId < 2;
    }
    void VariantForceCapture(u8 sessionId) override {}
    bool VariantSharing() override { return false; }
    void VariantClipboard(const byte* data, size_t len) override
    {
        if (len > ClipboardChunk::maxClipboard) abort();
    }
    void VariantClipboardAck(u8 idFlags, u8 index) override {}
    void VariantRemoteControlSharing(bool on) override {}
    void RemoteControlCloseComplete() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The remote control's worker is never given the loop, so its queue fills to its cap.
    static IoMux* mux = IoMux::Create(false, 0, false);
    static Channel channel;
    static IRemoteControl* injector = IRemoteControl::Create(mux, &channel, nullptr);
    FakeClock clock;
    mux->SetClock(&clock);
    {
        RemoteControlVariant variant(mux, &channel, injector, 500, nullptr);
        variant.CreateRemoteControlSession(1, 0, "n", "d", "s");
        variant.CreateRemoteControlSession(2, 1, nullptr, nullptr, nullptr);
        std::vector<byte> give = Encode(TokenInfo(0, 0, INFO_GIVE_CONTROL_TO, 42, "{}"));
        variant.RemoteControlUiMessageRecv(give.data(), give.size());
        variant.UpdateResolution(640, 480, 1);
        size_t at = 0;
        while (at < size) {
            size_t n = data[at++];
            if (n == 0) {
                clock.Advance(100);
                mux->RefreshClock();
                mux->FireTimers();
                continue;
            }
            if (n > size - at) n = size - at;
            variant.RemoteControlMessageRecv(data + at, n);
            at += n;
            if (variant.QueuedKeys() > RemoteControlVariant::maxQueuedKeys) abort();
        }
    }
    mux->SetClock(nullptr);
    return 0;
}
