#include "remote_services/frame/remote_service_dll.h"

#include <cstdlib>
#include <cstring>

RemoteServiceDll::RemoteServiceDll(const char* server, const char* pipe)
    : server(server ? strdup(server) : nullptr), pipe(pipe ? strdup(pipe) : nullptr)
{
}

RemoteServiceDll::~RemoteServiceDll()
{
    free(server);
    free(pipe);
}
