#pragma once
// The messages of the link itself: the calls of the in-session role ("ISignalingRemote"), the
// control messages of the relay and the remote client ("StaticVirtualChannel"), and the
// session's options, which come without an interface.
#include "remote_services/frame/control_messages.h"
#include "remote_services/messages/remote_members.h"

// The control messages' names are the frame's (control_messages.h).
namespace remote_mt {
inline constexpr char CreateCall[] = "CreateCall";
inline constexpr char DeleteCall[] = "DeleteCall";
inline constexpr char UserOptions[] = "UserOptions";
}  // namespace remote_mt

// The call a message belongs to: "CreateCall", "DeleteCall", and whether a device message is
// one of a call's channels.
struct RemoteCallOf {
    int callId = 0;
};

template <class V, RemoteMessageOf<RemoteCallOf> M> void Members(V& v, M& m)
{
    v.Number("callId", m.callId, RemoteNeed::Required);
}

// "MTU": the largest piece the remote client takes.
struct RemoteMtu {
    int value = 0;
};

template <class V, RemoteMessageOf<RemoteMtu> M> void Members(V& v, M& m)
{
    v.Number("value", m.value, RemoteNeed::Required);
}
