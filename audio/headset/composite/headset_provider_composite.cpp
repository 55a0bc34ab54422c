#include "audio/headset/composite/headset_provider_composite.h"

HeadsetFanOut::HeadsetFanOut(std::initializer_list<IHeadsetProvider*> list)
{
    for (IHeadsetProvider* p : list)
        if (count < capacity) providers[count++] = p;
}

// The vendors are members, constructed after the fan-out: it keeps only their addresses.
HeadsetProvider::HeadsetProvider() : HeadsetFanOut({&jabra, &plantronics, &sennheiser, &yealink}) {}

void HeadsetFanOut::Initialize(UHeadsetProvider* u)
{
    user = u;
    for (IHeadsetProvider* p : Providers()) p->Initialize(this);
}

void HeadsetFanOut::UsbDevicesChanged(unsigned n, const char* const* names, const u16* vendorIds, const u16* productIds)
{
    for (IHeadsetProvider* p : Providers()) p->UsbDevicesChanged(n, names, vendorIds, productIds);
}

u16 HeadsetFanOut::GetHeadsetIds(const char* deviceName, u16* productId)
{
    for (IHeadsetProvider* p : Providers())
        if (u16 vendor = p->GetHeadsetIds(deviceName, productId)) return vendor;
    return 0;
}

void HeadsetFanOut::StartHookDevice(const char* deviceName)
{
    for (IHeadsetProvider* p : Providers()) p->StartHookDevice(deviceName);
}

void HeadsetFanOut::StopHookDevice(const char* deviceName)
{
    for (IHeadsetProvider* p : Providers()) p->StopHookDevice(deviceName);
}

void HeadsetFanOut::SendHookKey(const char* deviceName, u8 key, u8 callId, const char* number, const char* name)
{
    for (IHeadsetProvider* p : Providers()) p->SendHookKey(deviceName, key, callId, number, name);
}

void HeadsetFanOut::Mute(bool on)
{
    for (IHeadsetProvider* p : Providers()) p->Mute(on);
}

void HeadsetFanOut::Close()
{
    closed = 0;
    for (IHeadsetProvider* p : Providers()) p->Close();
}

void HeadsetFanOut::ProcessEvents()
{
    for (int i = 0; i < count; i++) {
        // Only what was pending on entry: a provider asking again from inside its ProcessEvents
        // (a lock to retry) is served by the next call, not in a loop here.
        u32 target = pending[i].load(std::memory_order_acquire);
        while (processed[i] != target) {
            processed[i]++;
            providers[i]->ProcessEvents();
        }
    }
}

void HeadsetFanOut::HookKeyReceived(const char* deviceName, u8 key)
{
    if (user) user->HookKeyReceived(deviceName, key);
}

void HeadsetFanOut::CloseHeadsetProviderComplete(IHeadsetProvider*)
{
    if (++closed == count && user) user->CloseHeadsetProviderComplete(this);
}

void HeadsetFanOut::EventsPending(IHeadsetProvider* provider, bool delayed)
{
    for (int i = 0; i < count; i++)
        if (providers[i] == provider) pending[i].fetch_add(1, std::memory_order_release);
    if (user) user->EventsPending(this, delayed);
}

void HeadsetFanOut::TcpSocketConnect(IHeadsetProvider* provider, HeadsetAddress address, u16 port)
{
    if (user) user->TcpSocketConnect(provider, address, port);
}

void HeadsetFanOut::TcpSocketSend(IHeadsetProvider* provider, const void* data, size_t len)
{
    if (user) user->TcpSocketSend(provider, data, len);
}

void HeadsetFanOut::TcpSocketShutdown(IHeadsetProvider* provider)
{
    if (user) user->TcpSocketShutdown(provider);
}
