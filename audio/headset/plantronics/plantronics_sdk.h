#pragma once
// The Plantronics Spokes SDK as the provider uses it: a few plain functions looked up by name,
// then objects the SDK hands out and objects of the provider it calls back or reads. Each
// interface lists its operations in table order; positions the provider never calls are kept as
// placeholders so that the ones it calls sit where the SDK has them. Texts are wide characters,
// each holding one UCS-2 unit. Result codes are 0 on success.

static_assert(sizeof(wchar_t) == 4, "the SDK's wide characters are 32-bit");

// Read by the SDK during the call-command operation that receives it.
class ISpokesCall {
public:
    virtual int getId() = 0;
    virtual void setId(int id) = 0;
    virtual int unused2() { return 0; }
    virtual void unused3(int) {}
    virtual int unused4() { return 0; }
    virtual void unused5(int) {}

protected:
    ~ISpokesCall() = default;
};

// The remote party of a call, read like the call. A getter answers null for an empty text.
class ISpokesContact {
public:
    virtual const wchar_t* getName() = 0;
    virtual void setName(const wchar_t* name) = 0;
    virtual const wchar_t* unused2() { return nullptr; }
    virtual void unused3(const wchar_t*) {}
    virtual int getId() = 0;
    virtual void setId(int id) = 0;
    virtual const wchar_t* getAddress() = 0;
    virtual void setAddress(const wchar_t* address) = 0;
    virtual const wchar_t* getPhone() = 0;
    virtual void setPhone(const wchar_t* phone) = 0;
    virtual const wchar_t* unused10() { return nullptr; }
    virtual void unused11(const wchar_t*) {}
    virtual const wchar_t* unused12() { return nullptr; }
    virtual void unused13(const wchar_t*) {}
    virtual const wchar_t* unused14() { return nullptr; }
    virtual void unused15(const wchar_t*) {}
    virtual const wchar_t* unused16() { return nullptr; }
    virtual void unused17(const wchar_t*) {}

protected:
    ~ISpokesContact() = default;
};

// A call-state event: what happened (SpokesEventKind) on which device (SpokesDeviceState).
struct SpokesCallStateArgs {
    int eventKind;
    int deviceState;
    int callId;
    const wchar_t* devicePath;
};

// A headset attached (attached 1) or detached.
struct SpokesDeviceStateArgs {
    int attached;
    const wchar_t* devicePath;
};

class ISpokesSessionManagerEvents {
public:
    virtual bool onCallStateChanged(SpokesCallStateArgs* args) = 0;
    virtual bool onDeviceStateChanged(SpokesDeviceStateArgs* args) = 0;

protected:
    ~ISpokesSessionManagerEvents() = default;
};

class ISpokesCallEvents {
public:
    virtual bool onCallStateChanged(SpokesCallStateArgs* args) = 0;
    virtual bool onOtherEvent(void* args) = 0;

protected:
    ~ISpokesCallEvents() = default;
};

class ISpokesDevice {
public:
    virtual void Release() = 0;
    virtual unsigned short getProductId() = 0;
    virtual unsigned short getVendorId() = 0;
    virtual void unused3() {}
    virtual int getDevicePath(wchar_t* path, int size) = 0;
    virtual void unused5() {}
    virtual int getName(wchar_t* name, int size) = 0;
    virtual void unused7() {}
    virtual void unused8() {}
    virtual bool isAttached() = 0;
    virtual bool attach() = 0;

protected:
    ~ISpokesDevice() = default;
};

class ISpokesCallCommand {
public:
    virtual void Release() = 0;
    virtual int incomingCall(ISpokesCall* call, ISpokesContact* contact, int ringTone, int audioRoute) = 0;
    virtual int outgoingCall(ISpokesCall* call, ISpokesContact* contact, int audioRoute) = 0;
    virtual int terminateCall(ISpokesCall* call, ISpokesContact* contact) = 0;
    virtual int answeredCall(ISpokesCall* call, ISpokesContact* contact) = 0;
    virtual int holdCall(ISpokesCall* call, ISpokesContact* contact) = 0;
    virtual int resumeCall(ISpokesCall* call, ISpokesContact* contact) = 0;
    virtual void unused7() {}
    virtual int muteCall(bool on) = 0;

protected:
    ~ISpokesCallCommand() = default;
};

class ISpokesUserPreference {
public:
    virtual void unused0() {}
    virtual void unused1() {}
    virtual void unused2() {}
    virtual void unused3() {}
    virtual void unused4() {}
    virtual void unused5() {}
    virtual void unused6() {}
    virtual void unused7() {}
    virtual void unused8() {}
    virtual void unused9() {}
    virtual void unused10() {}
    virtual void unused11() {}
    virtual void unused12() {}
    virtual void takeSessionValue(unsigned value) = 0;

protected:
    ~ISpokesUserPreference() = default;
};

class ISpokesSession {
public:
    virtual void Release() = 0;
    virtual void unused1() {}
    virtual int getSessionValue(unsigned* value) = 0;
    virtual void unused3() {}
    virtual int registerCallback(ISpokesCallEvents* events) = 0;
    virtual int unregisterCallback(ISpokesCallEvents* events) = 0;
    virtual int getCallCommand(ISpokesCallCommand** command) = 0;
    virtual void unused7() {}
    virtual int getActiveDevice(ISpokesDevice** device) = 0;
    virtual int getActiveDeviceName(wchar_t* name, int size) = 0;

protected:
    ~ISpokesSession() = default;
};

class ISpokesSessionManager {
public:
    virtual int registerSession(const wchar_t* name, ISpokesSession** session) = 0;
    virtual int unregisterSession(ISpokesSession* session) = 0;
    virtual void unused2() {}
    virtual void unused3() {}
    virtual void unused4() {}
    virtual void unused5() {}
    virtual int registerCallback(ISpokesSessionManagerEvents* events) = 0;
    virtual int unregisterCallback(ISpokesSessionManagerEvents* events) = 0;
    virtual int getUserPreference(ISpokesUserPreference** preference) = 0;
    virtual void unused9() {}
    virtual void unused10() {}
    virtual int getDeviceForPath(const wchar_t* path, ISpokesDevice** device) = 0;

protected:
    ~ISpokesSessionManager() = default;
};

extern "C" {
void InitLogger(void*, void*, void*, void*, void*);
int SetLogLevel(int level);
int InitSpokesRuntime();
int getSessionManager(ISpokesSessionManager** manager);
void ShutDownSpokesRuntime();
void StopLogger();
}

// Device states of a call-state event.
enum : int {
    SPOKES_DOCKED = 1,
    SPOKES_UNDOCKED,
    SPOKES_TALKPRESS,
    SPOKES_NO_STATE,
    SPOKES_NO_DEVICE,
    SPOKES_BASEPRESS,
    SPOKES_IDLE_TALKPRESS,
};

// Event kinds of a call-state event (the ones the provider acts on).
enum : int {
    SPOKES_ACCEPT_CALL = 1,
    SPOKES_TERMINATE_CALL = 2,
    SPOKES_HOLD_CALL = 3,
    SPOKES_RESUME_CALL = 4,
    SPOKES_FLASH = 5,
    SPOKES_CALL_IN_PROGRESS = 6,
    SPOKES_CALL_RINGING = 7,
    SPOKES_CALL_ENDED = 8,
    SPOKES_MUTE_ON = 11,
    SPOKES_MUTE_OFF = 12,
    SPOKES_REJECT_CALL = 23,
    SPOKES_DEVICE_ARRIVED = 33,
    SPOKES_DEVICE_REMOVED = 34,
};
