#pragma once
// The application's Unix-domain socket provider: makes ClientUDSocket objects; keeps no list and
// takes no part in socket activity.
#include "sdk/common/socket/udsocket_provider.h"

class ClientUDSocketProvider : public UDSocketProvider {
public:
    UDSocket* NewSocket(IoMux* iomux, USocket* user, IInstanceLog* log) override;
};
