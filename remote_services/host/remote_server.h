#pragma once
// The remote server of the in-session role: the link that carries the frames of an instance's
// proxies to the remote client and the client's frames back. The product has no transport of
// its own for it; whoever supplies one implements IRemoteServer.
#include <cstddef>

#include "sdk/common/base/types.h"

class URemoteServer {
public:
    // One JSON frame's text, NUL-terminated (len counts the NUL); the text may be rewritten.
    virtual void Recv(char* text, size_t len) = 0;
    // One binary frame, header included.
    virtual void RecvRaw(const byte* frame, size_t len) = 0;
    virtual void RemoteClientConnected() = 0;
    virtual void RemoteClientDisconnected() = 0;
    // Answers IRemoteServer::Close, from a later loop pass: the server may be deleted.
    virtual void RemoteServerClosed() = 0;

protected:
    ~URemoteServer() = default;
};

class IRemoteServer {
public:
    // One whole frame, header included; the buffer may be reused on return.
    virtual void Send(const void* frame, size_t len) = 0;
    // Answered with URemoteServer::RemoteServerClosed.
    virtual void Close() = 0;
    virtual void SetUser(URemoteServer* user) = 0;
    // Whether the remote client is present, as the client's messages told.
    virtual void RemoteClientConnected(bool connected) = 0;

protected:
    ~IRemoteServer() = default;
};
