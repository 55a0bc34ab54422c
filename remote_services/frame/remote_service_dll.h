#pragma once
// One entry of an instance's pipe list: the socket path it bound (and a server, never set here).
#include "sdk/common/loop/vstd_list.h"

class RemoteServiceDll : public vstd::listElement<RemoteServiceDll> {
public:
    // Both copied; either may be null.
    RemoteServiceDll(const char* server, const char* pipe);
    ~RemoteServiceDll() override;
    RemoteServiceDll(const RemoteServiceDll&) = delete;
    RemoteServiceDll& operator=(const RemoteServiceDll&) = delete;

    char* server;
    char* pipe;
};
