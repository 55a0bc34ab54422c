// The Plantronics provider over what its SDK and the application hand it: call-state and
// device-state records with any wide device path (any 32-bit values, any length) through the
// sinks, and calls told with any number and name; the events are then served. Nothing may fault,
// and the ring must be read up to its end.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "audio/headset/plantronics/plantronics_headset_provider.h"

namespace {

class NoUser : public UHeadsetProvider {
public:
    void HookKeyReceived(const char*, u8) override {}
    void CloseHeadsetProviderComplete(IHeadsetProvider*) override {}
    void EventsPending(IHeadsetProvider*, bool) override {}
    void TcpSocketConnect(IHeadsetProvider*, HeadsetAddress, u16) override {}
    void TcpSocketSend(IHeadsetProvider*, const void*, size_t) override {}
    void TcpSocketShutdown(IHeadsetProvider*) override {}
};

}  // namespace

// Records: selector, device state, event kind, length, then length wide characters of 4 bytes
// (selector bit 7: the length's bytes are a number and a name told with SendHookKey instead).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static NoUser user;
    static PlantronicsHeadsetProvider* provider = [] {
        auto* p = new PlantronicsHeadsetProvider;
        p->Initialize(&user);
        return p;
    }();
    PlantronicsSessionManagerEvents managerSink;
    PlantronicsCallEvents callSink;
    while (size >= 4) {
        u8 selector = data[0], state = data[1], kind = data[2];
        size_t len = data[3];
        data += 4;
        size -= 4;
        if (selector & 0x80) {
            if (len > size) len = size;
            char number[256], name[256];
            size_t half = len / 2;
            memcpy(number, data, half);
            number[half] = 0;
            memcpy(name, data + half, len - half);
            name[len - half] = 0;
            provider->SendHookKey(nullptr, kind, state, (selector & 1) ? nullptr : number, name);
            data += len;
            size -= len;
            continue;
        }
        if (len > size / 4) len = size / 4;
        wchar_t path[256];
        memcpy(path, data, len * 4);
        path[len] = 0;
        data += len * 4;
        size -= len * 4;
        if (selector & 1) {
            SpokesDeviceStateArgs args = {(selector >> 1) & 1, path};
            managerSink.onDeviceStateChanged(&args);
        } else {
            // Kinds and states beyond a byte too: they must not alias one the provider acts on.
            int k = (selector & 2) ? kind + 256 : kind;
            SpokesCallStateArgs args = {k, (int)(int8_t)state, selector >> 2, path};
            if (selector & 4) callSink.onCallStateChanged(&args);
            else managerSink.onCallStateChanged(&args);
        }
        if (selector & 8) provider->ProcessEvents();
    }
    provider->ProcessEvents();
    if (provider->ring.Pending(provider->ring.CommittedEnd())) __builtin_trap();
    return 0;
}
