#pragma once
// One JSON message that an executor sends: {"inf":...,"mt":..., members in the order added},
// encoded into a frame whose buffer grows until the text fits (never written past), with the
// numbers' texts kept in a scratch area the item table bounds. Null strings are left out.
#include <memory>

#include "remote_services/messages/remote_envelope.h"
#include "sdk/common/base/types.h"

class IInstanceLog;
class URemoteServicesConnection;
class json_io;

class RemoteMessage {
public:
    RemoteMessage(const char* inf, const char* mt);
    RemoteMessage(RemoteInterface iface, const char* mt) : RemoteMessage(RemoteInterfaceName(iface), mt) {}
    ~RemoteMessage();
    RemoteMessage(const RemoteMessage&) = delete;
    RemoteMessage& operator=(const RemoteMessage&) = delete;

    u16 Root() const { return root; }
    u16 Object(u16 base, const char* name);
    u16 Array(u16 base, const char* name);
    void String(u16 base, const char* name, const char* value);
    void Int(u16 base, const char* name, int value);
    void Unsigned(u16 base, const char* name, unsigned value);
    // The writer's shape that the media descriptions' members are written through.
    void Number(u16 base, const char* name, int value) { Int(base, name, value); }
    void Number(u16 base, const char* name, unsigned value) { Unsigned(base, name, value); }
    void Bool(u16 base, const char* name, bool value);

    // Logs the text (secrets masked) and sends it as one frame; nothing without a connection or
    // when the message outgrew the item table. True when sent.
    bool Send(URemoteServicesConnection* connection, IInstanceLog* log, u64 flag, const char* title);

private:
    bool Full() const;

    std::unique_ptr<json_io> json;
    std::unique_ptr<char[]> scratch;
    char* scratchAt;
    u16 root;
    bool overflow;
};
