#include "client/ios/client_ud_socket_provider.h"

#include "client/ios/client_ud_socket.h"

UDSocket* ClientUDSocketProvider::NewSocket(IoMux* iomux, USocket* user, IInstanceLog* log)
{
    return new ClientUDSocket(iomux, user, log, this);
}
