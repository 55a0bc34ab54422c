#pragma once
// A headset provider (one vendor's SDK, or the composite over all of them) and its user.
//
// Threads: every call of both interfaces runs on the core thread, except
// UHeadsetProvider::EventsPending, which the SDKs' own threads call; its implementations must be
// safe on any thread. Calling order: Initialize once, then the other operations, Close once, and
// delete only after CloseHeadsetProviderComplete.
#include <cstddef>

#include "sdk/common/base/types.h"

class UHeadsetProvider;

// An IPv6 address in network byte order, passed by value; IPv4 in the IPv4-mapped form.
struct HeadsetAddress {
    byte bytes[16];
};

class IHeadsetProvider {
public:
    virtual ~IHeadsetProvider() {}
    virtual void Initialize(UHeadsetProvider* user) = 0;
    // The complete current list of USB and Bluetooth audio devices as parallel arrays (a name is
    // the device's input name); replaces any earlier list. count 0 with null arrays: none.
    virtual void UsbDevicesChanged(unsigned count, const char* const* names, const u16* vendorIds,
                                   const u16* productIds) = 0;
    // The vendor id of the provider's headset whose name occurs in deviceName, with its product id;
    // 0, and productId untouched, when the provider knows none.
    virtual u16 GetHeadsetIds(const char* deviceName, u16* productId) = 0;
    // deviceName: the input name of the audio device a call now uses (or no longer uses).
    virtual void StartHookDevice(const char* deviceName) = 0;
    virtual void StopHookDevice(const char* deviceName) = 0;
    // A call-state change (a hook key) of call callId; number and name may be null.
    virtual void SendHookKey(const char* deviceName, u8 key, u8 callId, const char* number, const char* name) = 0;
    virtual void Mute(bool on) = 0;
    // Answered exactly once by CloseHeadsetProviderComplete, at once or later.
    virtual void Close() = 0;
    // Serves one batch of the events queued from the SDK's threads.
    virtual void ProcessEvents() = 0;
    // Bytes received on the provider's relayed TCP connection.
    virtual void TcpSocketRecvResult(const void* data, size_t len) {}
    // The relayed connection is gone (also after a failed connect, or a shutdown without one).
    virtual void TcpSocketShutdown() {}
};

class UHeadsetProvider {
public:
    // deviceName is the provider's name of the headset; the user matches it as a substring.
    virtual void HookKeyReceived(const char* deviceName, u8 key) = 0;
    virtual void CloseHeadsetProviderComplete(IHeadsetProvider* provider) = 0;
    // Any thread: arrange one ProcessEvents on the core thread, now or (delayed) by polling.
    virtual void EventsPending(IHeadsetProvider* provider, bool delayed) = 0;
    // One relayed TCP connection at a time, to the IPv4 address in the last four bytes.
    virtual void TcpSocketConnect(IHeadsetProvider* provider, HeadsetAddress address, u16 port) = 0;
    virtual void TcpSocketSend(IHeadsetProvider* provider, const void* data, size_t len) = 0;
    // Without a connection the provider's TcpSocketShutdown is called at once.
    virtual void TcpSocketShutdown(IHeadsetProvider* provider) = 0;

protected:
    ~UHeadsetProvider() = default;
};
