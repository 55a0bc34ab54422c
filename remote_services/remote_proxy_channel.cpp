#include "remote_services/remote_proxy_channel.h"

#include "remote_services/remote_message.h"

void RemoteProxyChannel::Send(RemoteMessage* m, const char* title)
{
    m->Int(m->Root(), "id", id);
    m->Int(m->Root(), "callId", callId);
    m->Send(connection, log, remoteServicesLogFlag, title);
}
