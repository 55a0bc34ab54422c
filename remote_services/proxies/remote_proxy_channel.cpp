#include "remote_services/proxies/remote_proxy_channel.h"

#include "remote_services/messages/device_messages.h"

void RemoteProxyChannel::Send(RemoteMessage* m, const char* title)
{
    RemoteWrite(m, m->Root(), RemoteChannelOf{id, callId});
    m->Send(connection, log, remoteServicesLogFlag, title);
}
