#pragma once
// The one headset provider the call audio device holds (HeadsetProvider): it owns a provider of
// each vendor and fans every call out to them in a fixed order (HeadsetFanOut), and reports back
// for all of them.
#include <atomic>
#include <initializer_list>
#include <span>

#include "audio/headset/headset_provider.h"
#include "audio/headset/epos/sennheiser_headset_provider.h"
#include "audio/headset/jabra/jabra_headset_provider.h"
#include "audio/headset/plantronics/plantronics_headset_provider.h"
#include "audio/headset/yealink/yealink_headset_provider.h"

class HeadsetFanOut : public IHeadsetProvider, public UHeadsetProvider {
public:
    static constexpr int capacity = 4;

    // The providers in the order every call reaches them; they outlive the fan-out's use of them.
    explicit HeadsetFanOut(std::initializer_list<IHeadsetProvider*> providers);

    // IHeadsetProvider
    void Initialize(UHeadsetProvider* user) override;
    void UsbDevicesChanged(unsigned count, const char* const* names, const u16* vendorIds, const u16* productIds) override;
    u16 GetHeadsetIds(const char* deviceName, u16* productId) override;
    void StartHookDevice(const char* deviceName) override;
    void StopHookDevice(const char* deviceName) override;
    void SendHookKey(const char* deviceName, u8 key, u8 callId, const char* number, const char* name) override;
    void Mute(bool on) override;
    void Close() override;
    void ProcessEvents() override;
    // The relay calls the provider that opened the connection directly.
    void TcpSocketRecvResult(const void* data, size_t len) override {}
    void TcpSocketShutdown() override {}

    // UHeadsetProvider, for the vendor providers.
    void HookKeyReceived(const char* deviceName, u8 key) override;
    void CloseHeadsetProviderComplete(IHeadsetProvider* provider) override;
    void EventsPending(IHeadsetProvider* provider, bool delayed) override;
    void TcpSocketConnect(IHeadsetProvider* provider, HeadsetAddress address, u16 port) override;
    void TcpSocketSend(IHeadsetProvider* provider, const void* data, size_t len) override;
    void TcpSocketShutdown(IHeadsetProvider* provider) override;

private:
    std::span<IHeadsetProvider* const> Providers() const { return {providers, (size_t)count}; }

    UHeadsetProvider* user = nullptr;
    IHeadsetProvider* providers[capacity] = {};
    int count = 0;
    int closed = 0;
    std::atomic<u32> pending[capacity] = {};  // EventsPending calls, from the SDKs' threads
    u32 processed[capacity] = {};             // of those, served on the core thread
};

class HeadsetProvider : public HeadsetFanOut {
public:
    HeadsetProvider();

private:
    JabraHeadsetProvider jabra;
    PlantronicsHeadsetProvider plantronics;
    SennheiserHeadsetProvider sennheiser;
    YealinkHeadsetProvider yealink;
};
