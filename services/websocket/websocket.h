#pragma once
// The websocket that a web-server plug-in hands to a session, and the session's side of it.
// The web server lives outside this program; everything runs on the loop thread.
#include <cstddef>

class UWebsocket;

class IWebsocket {
public:
    virtual ~IWebsocket() {}
    // The peer is the system's own client.
    virtual bool IsSystemClient() = 0;
    // One frame; one UWebsocket::WebsocketSendResult follows.
    virtual void Send(const void* data, size_t length, bool text) = 0;
    // Arms the next receive: one UWebsocket::WebsocketRecvResult follows.
    virtual void Recv() = 0;
    // UWebsocket::WebsocketCloseComplete follows from a later loop pass.
    virtual void Close() = 0;
};

class UWebsocket {
public:
    // Not deleted through this interface; a session is deleted through its own class.
    virtual ~UWebsocket() {}
    virtual void WebsocketConnectComplete(IWebsocket* ws) = 0;
    virtual void WebsocketSendResult(IWebsocket* ws) = 0;
    // buffer came from WebsocketRecvBuffer and belongs to the session from here on; more: further
    // fragments of the same message follow.
    virtual void WebsocketRecvResult(IWebsocket* ws, char* buffer, size_t length, bool text, bool more) = 0;
    // A buffer of length + 1 bytes whose byte at length is 0.
    virtual char* WebsocketRecvBuffer(size_t length) = 0;
    virtual void WebsocketFreeBuffer(char* buffer) = 0;
    // The last call for ws, which the session deletes.
    virtual void WebsocketCloseComplete(IWebsocket* ws) = 0;
};

// The web-server plug-in of a service, made by its provider (outside this program).
class IWebserverPlugin {
public:
    virtual ~IWebserverPlugin() {}
    virtual void Listen(const char* a, const char* b) = 0;
    // Refuses the pending request (16 an HTTP request, 18 a websocket).
    virtual void Cancel(int code) = 0;
    // Hands the pending websocket to user: UWebsocket::WebsocketConnectComplete follows.
    virtual void WebsocketAccept(UWebsocket* user) = 0;
    virtual void Close() = 0;
};
