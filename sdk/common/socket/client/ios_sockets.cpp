#include "sdk/common/socket/client/ios_sockets.h"

#include "platform/app_bridge/ios_bridge.h"
#include "sdk/common/log/debug.h"

IosSockets::IosSockets(IoMux* loop, UClientSockets* user) : loop(loop), user(user), timer(loop, this) {}

void IosSockets::StartActivityTimer(unsigned ms)
{
    timer.Start(ms);
}

void IosSockets::CancelActivityTimer()
{
    timer.Cancel();
}

void IosSockets::SocketsActive(bool active)
{
    if (theDebug) theDebug->Printf("Sockets active %i", active);
}

void IosSockets::CommunicationActive(bool active)
{
    if (active) ios_communication_start();
    else ios_communication_end();
}

void IosSockets::MulticastReceiveActive(bool active)
{
    if (theDebug) theDebug->Printf("Multicast receive active %i", active);
}

void IosSockets::TimerOnTimeout(ios_sockets_user_timer* t)
{
    user->ActivityTimeout();
}
