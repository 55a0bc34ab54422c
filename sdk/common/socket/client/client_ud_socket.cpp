#include "sdk/common/socket/client/client_ud_socket.h"

#include "sdk/common/loop/iomux.h"

void ClientUDSocket::SocketActivity(bool recv, bool send)
{
    loop->FDArm(this, recv, send);
}
