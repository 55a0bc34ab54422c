#pragma once
// What the channels of the audio and video proxies share: a channel names itself to the peer by
// the (id, callId) of its call's media, and waits with id -1 until that media has one; its
// messages go over the proxy's connection while the remote client is there.
#include "remote_services/remote_services_if.h"
#include "sdk/common/loop/vstd_list.h"

class RemoteMessage;

class RemoteProxyChannel {
public:
    RemoteProxyChannel(UMediaIoChannel* user, URemoteServicesConnection* connection, int id, int callId,
                       IInstanceLog* log)
        : user(user), connection(connection), id(id), callId(callId), log(log)
    {
    }

    // With id, callId and the members a caller added.
    void Send(RemoteMessage* m, const char* title);

    UMediaIoChannel* const user;
    URemoteServicesConnection* connection;
    int id;  // -1 until the call's media has one
    const int callId;

protected:
    ~RemoteProxyChannel() = default;

    IInstanceLog* const log;
};

// The first channel still without an id, of call (RemoteCallUser of its user) or of any call when
// call is null; null when none.
template <class Channel> Channel* RemoteWaitingChannel(const vstd::list<Channel>& channels, const void* call)
{
    for (Channel* c = channels.first; c; c = c->next)
        if (c->id == -1 && (!call || RemoteCallUser(c->user) == call)) return c;
    return nullptr;
}

// Every channel speaks over connection from here on (null: to nobody).
template <class Channel> void RemoteConnectChannels(const vstd::list<Channel>& channels,
                                                    URemoteServicesConnection* connection)
{
    for (Channel* c = channels.first; c; c = c->next) c->connection = connection;
}

// The proxy goes: its channels belong to their users, leave its list and speak no more.
template <class Channel> void RemoteReleaseChannels(vstd::list<Channel>& channels)
{
    while (Channel* c = channels.first) {
        c->connection = nullptr;
        c->remove();
    }
}
