#pragma once
// Socket activity of the whole process: bound UDP receivers and recent TCP receive activity,
// reported to the platform (whether sockets are active, when communication starts and ends).
class IoMux;

class UClientSockets {
public:
    // One tick of the activity timer.
    virtual void ActivityTimeout() = 0;

protected:
    ~UClientSockets() = default;
};

// The platform reporter.
class IClientSockets {
public:
    virtual ~IClientSockets() {}
    virtual void StartActivityTimer(unsigned ms) = 0;
    virtual void CancelActivityTimer() = 0;
    virtual void SocketsActive(bool active) = 0;
    virtual void CommunicationActive(bool active) = 0;
    virtual void MulticastReceiveActive(bool active) = 0;
};

class ClientSockets : public UClientSockets {
public:
    // A UDP socket's bind succeeded / that socket shut down.
    void ReceiverStart();
    void ReceiverStop();
    // A UDP socket bound to a multicast group / that socket shut down.
    void MulticastReceiverStart();
    void MulticastReceiverStop();
    // TCP data or a connection arrived: active for the next two to three seconds.
    void SocketActivity();
    void ActivityTimeout() override;
    // A counted provider made its first socket on loop: the first one creates the reporter.
    void ProviderCounted(IoMux* loop);
    // A counted provider is gone: the last one stops the countdown and deletes the reporter.
    void ProviderDeleted();

    IClientSockets* reporter = nullptr;  // null until the first counted provider makes a socket
    int providers = 0;
    int receivers = 0;
    int multicastReceivers = 0;
    int countdown = 0;  // seconds of activity left, 0 to 3
};

// The process's one object.
extern ClientSockets theClientSockets;
