#include "sdk/common/socket/client/client_sockets.h"

#include "sdk/common/socket/client/ios_sockets.h"

ClientSockets theClientSockets;

namespace {

constexpr int activitySeconds = 3;
constexpr unsigned tickMs = 1000;

}  // namespace

void ClientSockets::ReceiverStart()
{
    if (receivers == 0 && reporter) {
        reporter->CommunicationActive(true);
        if (countdown == 0) reporter->SocketsActive(true);
    }
    receivers++;
}

void ClientSockets::ReceiverStop()
{
    receivers--;
    if (receivers == 0 && reporter) {
        reporter->CommunicationActive(false);
        if (countdown == 0) reporter->SocketsActive(false);
    }
}

void ClientSockets::MulticastReceiverStart()
{
    if (++multicastReceivers == 1 && reporter) reporter->MulticastReceiveActive(true);
}

void ClientSockets::MulticastReceiverStop()
{
    if (--multicastReceivers == 0 && reporter) reporter->MulticastReceiveActive(false);
}

void ClientSockets::SocketActivity()
{
    if (countdown == activitySeconds || !reporter) return;
    if (countdown == 0) {
        if (receivers <= 0) reporter->SocketsActive(true);
        reporter->StartActivityTimer(tickMs);
    }
    countdown = activitySeconds;
}

void ClientSockets::ActivityTimeout()
{
    if (countdown == 0 || !reporter) return;
    countdown--;
    if (countdown > 0) reporter->StartActivityTimer(tickMs);
    else if (receivers <= 0) reporter->SocketsActive(false);
}

void ClientSockets::ProviderCounted(IoMux* loop)
{
    if (providers == 0) reporter = new IosSockets(loop, this);
    providers++;
}

void ClientSockets::ProviderDeleted()
{
    if (--providers > 0) return;
    if (countdown > 0 && reporter) {
        countdown = 0;
        reporter->CancelActivityTimer();
        reporter->SocketsActive(false);
    }
    delete reporter;
    reporter = nullptr;
}
