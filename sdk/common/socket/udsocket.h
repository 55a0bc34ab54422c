#pragma once
// The non-blocking Unix-domain stream socket of the socket family: the link between the relay
// driver and the plug-in process, and the app-platform service connection. The socket file is
// readable and writable by its owner only, and a connecting peer of another user is refused.
#include <sys/types.h>

#include "sdk/common/socket/stream_socket.h"

class UDSocketProvider;

class UDSocket : public StreamSocket {
public:
    UDSocket(IoMux* loop, USocket* user, IInstanceLog* log, UDSocketProvider* provider);
    ~UDSocket() override;

    using ISocket::Bind;
    // path: 1 to 103 bytes.
    void Connect(const char* path, const char* serverName) override;
    void Bind(const char* path, u16 port) override;
    void SetUser(USocket* user, bool* accepted, char** address, char** serverName) override;

    virtual void OpenSocket();

protected:
    StreamSocket* NewAcceptedSocket(USocket* remoteUser) override;
    bool TakeConnection(int connection, const sockaddr_storage* peer, char* text, unsigned size, u16* port) override;
    void BoundAddress(char* text, unsigned size, u16* port) override;
    void ConditionSeen(int err) override;
    // A server socket removes its socket file, unless the path now names another file.
    void CloseDescriptor() override;

    // Logs and fails (reason 3) a path of more than 103 bytes.
    bool PathFits(const char* op, const char* path);
    bool PeerIsOwnUser(int connection);

    UDSocketProvider* provider;
    // The socket file that Bind created.
    dev_t fileDevice = 0;
    ino_t fileInode = 0;
};
