#pragma once
// Where a message's frame goes: a relay connection, or the instance itself.
#include <cstddef>

class URemoteServicesConnection {
public:
    // One whole frame; the buffer may be reused on return.
    virtual void Send(const void* frame, size_t len) = 0;

protected:
    ~URemoteServicesConnection() = default;
};
