#pragma once
// EPOS and Sennheiser headsets through the vendor's SDK service: a softphone registered over a
// TCP connection (relayed by the user) that speaks one XML document per message. The provider
// tells the service of the application's calls, mute and hook device, and turns the service's
// events into hook keys. Everything runs on the core thread.
#include "audio/headset/headset_provider.h"

class SennheiserHeadsetProvider : public IHeadsetProvider {
public:
    static constexpr u16 vendorId = 0x1395;
    static constexpr unsigned bufferSize = 4096;

    SennheiserHeadsetProvider();

    void Initialize(UHeadsetProvider* user) override;
    void UsbDevicesChanged(unsigned count, const char* const* names, const u16* vendorIds, const u16* productIds) override;
    u16 GetHeadsetIds(const char* deviceName, u16* productId) override;
    void StartHookDevice(const char* deviceName) override;
    void StopHookDevice(const char* deviceName) override;
    void SendHookKey(const char* deviceName, u8 key, u8 callId, const char* number, const char* name) override;
    void Mute(bool on) override;
    void Close() override;
    void ProcessEvents() override {}
    void TcpSocketRecvResult(const void* data, size_t len) override;
    void TcpSocketShutdown() override;

    // Connection states.
    enum : u32 { NOT_CONNECTED = 0, CONNECTED = 1, REGISTERING = 2, REGISTERED = 3, LOGGED_IN = 4 };
    u32 State() const { return state; }

private:
    struct CallSlot {
        u32 callKey;
        u8 state;
        char callId[7];
        char party[256];
    };
    struct Headset {
        u16 productId;
        u16 vendorId;
        char name[512];
        char key[512];
        char path[512];
        bool idsKnown;
        bool nameFixed;
        bool active;
    };
    struct UsbDevice {
        char name[512];
        u16 vendorId;
        u16 productId;
    };
    struct Message;

    void Connect();
    void Handle(const Message& m);
    void AddHeadset(const Message& m);
    void RemoveHeadset(const Message& m);
    void MatchHeadsets();
    void Activation(const char* deviceName, bool active);
    Headset* HeadsetIn(const char* deviceName);
    void Report(const Headset* h, const char* type, u8 key);

    // Sending: the message type, then name and value pairs; SendCall adds the slot's fields.
    void Send(const char* type, const char* const* fields, int count);
    const char* NextReqId();
    void SendRequest(const char* type);                   // SFID, ReqID
    void SendRequestFirst(const char* type);              // ReqID, SFID
    void SendCall(const char* type, const CallSlot& slot);       // SFID, ReqID, CallID
    void SendCallReqFirst(const char* type, const CallSlot& slot);  // ReqID, SFID, CallID
    void SendCallWithName(const char* type, const CallSlot& slot);  // SFID, ReqID, CallID, CallerName

    const char* logName = "SENNHEISER";
    UHeadsetProvider* user = nullptr;
    CallSlot slots[2];
    char lastCallName[256] = {};
    bool muted = false;
    u32 headsetCount = 0;
    Headset headsets[16];
    char hookDevice[1024] = {};
    bool serviceStarted = false;
    bool closing = false;
    u32 state = NOT_CONNECTED;
    u16 reqCounter = 0;
    char reqId[8] = {};
    char sfid[10] = {};
    u32 fill = 0;
    char buffer[bufferSize];
    u32 usbCount = 0;
    UsbDevice usb[16];
};
