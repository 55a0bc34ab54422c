#pragma once
// The platform's socket-activity reporter: logs whether sockets are active, tells the
// application delegate when communication starts and ends, and runs the activity timer on the
// loop.
#include "sdk/common/loop/timer.h"
#include "sdk/common/socket/client/client_sockets.h"

class ios_sockets_user_timer : public ITimer {
public:
    using ITimer::ITimer;
};

class IosSockets : public IClientSockets, public UTimerSubclass<ios_sockets_user_timer> {
public:
    IosSockets(IoMux* loop, UClientSockets* user);

    void StartActivityTimer(unsigned ms) override;
    void CancelActivityTimer() override;
    void SocketsActive(bool active) override;
    void CommunicationActive(bool active) override;
    void MulticastReceiveActive(bool active) override;
    void TimerOnTimeout(ios_sockets_user_timer* timer) override;

private:
    IoMux* loop;
    UClientSockets* user;
    ios_sockets_user_timer timer;
};
