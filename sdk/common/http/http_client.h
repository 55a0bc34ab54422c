#pragma once
// The asynchronous HTTP/1.1 client of an event loop: one request at a time on one connection,
// directly or through the CONNECT tunnel of a system proxy, over TCP or TLS, with bodies of known
// length or chunked, Basic/Digest/NTLM authentication and redirects. Every call and every
// callback runs on the thread of the client's event loop.
//
// One request: Connect, wait for HTTPClientConnectComplete; SetRequestType (and
// SetCustomHeaderField); Send (no data for a request without body; the last call with last
// true), one HTTPClientSendResult per Send; wait for HTTPClientRequestComplete; Recv until an
// HTTPClientRecvResult with transferComplete; then the next request or Shutdown.
#include <cstddef>
#include "sdk/common/base/types.h"

class IoMux;
class IInstanceLog;
class IDns;
class ISocketProvider;
class ISocketContext;
class IHTTPClient;

// The reason of UHTTPClient::HTTPClientShutdown.
enum : int {
    HTTP_SHUTDOWN_NORMAL = 0,
    HTTP_SOCKET_LOST = 1,
    HTTP_ADDRESS_INVALID = 2,
    HTTP_SOCKET_ERROR = 3,
    HTTP_CONNECT_FAILED = 4,
    HTTP_BYTE_STREAM_BROKEN = 5,
    HTTP_UNHANDLED_HTTP_RESULT = 6,
    HTTP_FAILURE = 7,
    HTTP_AUTHENTICATION_FAILED = 8,
    HTTP_NOT_FOUND = 9,
    HTTP_BAD_REQUEST = 10,
    HTTP_INTERNAL_SERVER_ERROR = 11,
    HTTP_CONNECTION_REFUSED = 12,
    HTTP_SERVICE_UNAVAILABLE = 13,
    HTTP_SHUTDOWN_TIMEOUT = 14,
};

// The name of a shutdown reason for log lines.
const char* HTTPShutdownReasonName(int reason);

// Result classes (IHTTPClient::GetHTTPResult): 0 success (200, 201, 202, 204), 1 not found or
// refused (404; 403 and 406 when accepted), 2 bad request (400), 3 redirect (301, 302, 307,
// 308), 4 internal server error (500), 5 unauthorized (401 when accepted), 6 service unavailable
// (503), 7 any other code when accepted.
//
// Accepted results mask (IHTTPClient::SetAcceptedResults): 0x1 404, 0x2 400, 0x4 500, 0x8
// redirects (not followed), 0x10 401 (not answered), 0x20 503, 0x40 406, 0x80 403. Any set bit
// among the low 16 other than 0x8 and 0x10 also accepts every code without a bit of its own.
//
// Request types (IHTTPClient::SetRequestType): 0 GET, 1 POST, 2 PUT, 3 DELETE, 4 HEAD,
// 5 OPTIONS, 6 TRACE, 7 PROPFIND, 8 MKCOL, 9 COPY, 10 MOVE, 11 LOCK, 12 UNLOCK, 13 PROPPATCH,
// 14 PATCH. A content length of 4294967295 sends the body chunked.
//
// Authentication methods (IHTTPClient::Connect): ORed 1 NTLM, 2 Digest, 4 Basic.

class UHTTPClient {
public:
    // Connected (through the tunnel and with TLS where asked).
    virtual void HTTPClientConnectComplete(IHTTPClient* client) = 0;
    // Offline again; the client's last action in this call. The user may delete it here.
    virtual void HTTPClientShutdown(IHTTPClient* client, int reason) = 0;
    // One IHTTPClient::Send has been carried out.
    virtual void HTTPClientSendResult(IHTTPClient* client) = 0;
    // Body bytes in the buffer of IHTTPClient::Recv; transferComplete with the last ones.
    virtual void HTTPClientRecvResult(IHTTPClient* client, byte* buf, size_t len, bool transferComplete) = 0;
    // The buffer of a pending IHTTPClient::Recv comes back at shutdown.
    virtual void HTTPClientRecvCanceled(IHTTPClient* client, byte* buf) = 0;
    // The response head has arrived and was accepted: result, code, description, content
    // length and fields can be read.
    virtual void HTTPClientRequestComplete(IHTTPClient* client) = 0;

protected:
    ~UHTTPClient() = default;
};

class IHTTPClient {
public:
    // A new client, offline. dns and tlsContext may be null (a resolver is made on the first
    // lookup). Deleted by its user while offline.
    static IHTTPClient* Create(IoMux* iomux, ISocketProvider* tcp, ISocketProvider* tls, UHTTPClient* user,
                               IInstanceLog* log, IDns* dns, ISocketContext* tlsContext);
    virtual ~IHTTPClient() {}

    // Only while offline. user and pwd null or empty take the URL's credentials, if any.
    virtual void Connect(const char* url, const char* user, const char* pwd, int authMethods) = 0;
    // One buffer for body bytes, answered by one HTTPClientRecvResult (or HTTPClientRecvCanceled).
    // With recvPartial it comes back as soon as some bytes are in it.
    virtual void Recv(byte* buf, size_t size, bool recvPartial) = 0;
    // The first call of a request sends its head; buf may be reused on return.
    virtual void Send(const byte* buf, size_t size, bool last) = 0;
    virtual void Shutdown() = 0;
    // Connects again to the address last used.
    virtual void Reconnect() = 0;
    // ORed into the accepted results mask.
    virtual void SetAcceptedResults(int mask) = 0;
    // With credentials the first request of a body otherwise goes out with Content-Length 0 and
    // the body waits for the server's answer; true sends it at once.
    virtual void SetSendBodyUnauthenticated(bool sendUnauthenticated) = 0;
    virtual void SetRequestType(int reqType, const char* resourceName, size_t contentLength,
                                const char* contentType) = 0;
    // Added to the next request.
    virtual void SetCustomHeaderField(const char* field, const char* value) = 0;
    virtual int GetHTTPResult() = 0;
    virtual int GetResponseCode() = 0;
    // "code reason"
    virtual const char* GetResponseCodeDescription() = 0;
    // 0 and *chunked true for a chunked body; 0 also for a body that runs until close.
    virtual size_t GetContentLength(bool* chunked) = 0;
    // Of the last response head; names compared case-insensitively.
    virtual size_t GetHeaderFieldValueCount(const char* name) = 0;
    // Null when absent or index is not below the count; valid until the next response head.
    virtual const char* GetHeaderFieldValue(const char* name, size_t index) = 0;
    virtual bool IsConnected() = 0;
    virtual void SetUser(UHTTPClient* user) = 0;
    // Milliseconds without an answer from the network (default 60000); 0 disables the timer.
    virtual void SetTimeout(unsigned ms) = 0;
};
