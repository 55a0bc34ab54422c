#pragma once
// The application's Unix-domain socket: re-arms its descriptor after every receive and send
// (one-shot readiness). Its list element is never linked.
#include "sdk/common/loop/vstd_list.h"
#include "sdk/common/socket/udsocket.h"

class ClientUDSocket : public UDSocket, public vstd::listElement<ClientUDSocket> {
public:
    using UDSocket::UDSocket;
    void SocketActivity(bool recv, bool send) override;
};
