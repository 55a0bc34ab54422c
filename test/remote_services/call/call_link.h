#pragma once
// The way between the in-session client and hublioPlugin: whole frames out, whatever bytes have
// arrived in, without blocking. The "citrix" socket itself (SessionClient) or the relay driver
// in a fake client host.
#include <string>

#include "remote_services/remote_services_if.h"

class ICallLink : public URemoteServicesConnection {
public:
    virtual ~ICallLink() = default;
    // Appends the bytes that have come since the last call to held; never blocks.
    virtual void Receive(std::string* held) = 0;
    // The session side's arrival as this link carries it: true when the link sent it itself (the
    // session's control text to a relay); false where the test stands for the relay, which
    // tells hublioPlugin in a JSON message (CallHarness::Announce sends it then).
    virtual bool AnnounceSession() { return false; }
    // True once the far end has closed the link (or it failed): nothing more will come.
    virtual bool Closed() const { return false; }
};
