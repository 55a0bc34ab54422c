// Placeholder until the client lands: a client that cannot connect.
#include "sdk/common/http_client.h"

namespace {

class HTTPClientStub : public IHTTPClient {
public:
    explicit HTTPClientStub(UHTTPClient* user) : user(user) {}
    void Connect(const char*, const char*, const char*, int) override
    {
        user->HTTPClientShutdown(this, HTTP_FAILURE);
    }
    void Recv(byte*, size_t, bool) override {}
    void Send(const byte*, size_t, bool) override {}
    void Shutdown() override {}
    void Reconnect() override {}
    void SetAcceptedResults(int) override {}
    void SetSendBodyUnauthenticated(bool) override {}
    void SetRequestType(int, const char*, size_t, const char*) override {}
    void SetCustomHeaderField(const char*, const char*) override {}
    int GetHTTPResult() override { return 0; }
    int GetResponseCode() override { return 0; }
    const char* GetResponseCodeDescription() override { return ""; }
    size_t GetContentLength(bool* chunked) override
    {
        *chunked = false;
        return 0;
    }
    size_t GetHeaderFieldValueCount(const char*) override { return 0; }
    const char* GetHeaderFieldValue(const char*, size_t) override { return nullptr; }
    bool IsConnected() override { return false; }
    void SetUser(UHTTPClient* u) override { user = u; }
    void SetTimeout(unsigned) override {}

private:
    UHTTPClient* user;
};

}  // namespace

IHTTPClient* IHTTPClient::Create(IoMux*, ISocketProvider*, ISocketProvider*, UHTTPClient* user, IInstanceLog*, IDns*,
                                 ISocketContext*)
{
    return new HTTPClientStub(user);
}

const char* HTTPShutdownReasonName(int reason)
{
    static const char* const names[] = {
        "HTTP_SHUTDOWN_NORMAL",       "HTTP_SOCKET_LOST",           "HTTP_ADDRESS_INVALID",
        "HTTP_SOCKET_ERROR",          "HTTP_CONNECT_FAILED",        "HTTP_BYTE_STREAM_BROKEN",
        "HTTP_UNHANDLED_HTTP_RESULT", "HTTP_FAILURE",               "HTTP_AUTHENTICATION_FAILED",
        "HTTP_NOT_FOUND",             "HTTP_BAD_REQUEST",           "HTTP_INTERNAL_SERVER_ERROR",
        "HTTP_CONNECTION_REFUSED",    "HTTP_SERVICE_UNAVAILABLE",   "HTTP_SHUTDOWN_TIMEOUT",
    };
    if (reason < 0 || reason >= (int)(sizeof(names) / sizeof(names[0]))) return "<unkown reason id>";
    return names[reason];
}
