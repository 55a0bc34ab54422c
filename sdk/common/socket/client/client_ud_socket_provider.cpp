#include "sdk/common/socket/client/client_ud_socket_provider.h"

#include "sdk/common/socket/client/client_ud_socket.h"

UDSocket* ClientUDSocketProvider::NewSocket(IoMux* iomux, USocket* user, IInstanceLog* log)
{
    return new ClientUDSocket(iomux, user, log, this);
}
