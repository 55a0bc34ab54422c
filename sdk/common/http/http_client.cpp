// The client object: creation, the getters and setters, and its log lines.
#include "sdk/common/http/http_client_impl.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "sdk/common/http/httplib_builder.h"
#include "sdk/common/http/httplib_method.h"
#include "sdk/common/http/httplib_parser.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/socket/socket_fd.h"

IHTTPClient* IHTTPClient::Create(IoMux* iomux, ISocketProvider* tcp, ISocketProvider* tls, UHTTPClient* user,
                                 IInstanceLog* log, IDns* dns, ISocketContext* tlsContext)
{
    return new HTTPClient(iomux, tcp, tls, user, log, dns, tlsContext);
}

const char* HTTPShutdownReasonName(int reason)
{
    static const char* const names[] = {
        "HTTP_SHUTDOWN_NORMAL",       "HTTP_SOCKET_LOST",         "HTTP_ADDRESS_INVALID",
        "HTTP_SOCKET_ERROR",          "HTTP_CONNECT_FAILED",      "HTTP_BYTE_STREAM_BROKEN",
        "HTTP_UNHANDLED_HTTP_RESULT", "HTTP_FAILURE",             "HTTP_AUTHENTICATION_FAILED",
        "HTTP_NOT_FOUND",             "HTTP_BAD_REQUEST",         "HTTP_INTERNAL_SERVER_ERROR",
        "HTTP_CONNECTION_REFUSED",    "HTTP_SERVICE_UNAVAILABLE", "HTTP_SHUTDOWN_TIMEOUT",
    };
    if (reason < 0 || reason >= (int)(sizeof(names) / sizeof(names[0]))) return "<unkown reason id>";
    return names[reason];
}

HTTPClient::HTTPClient(IoMux* iomux, ISocketProvider* tcp, ISocketProvider* tls, UHTTPClient* user, IInstanceLog* log,
                       IDns* dns, ISocketContext* tlsContext)
    : iomux(iomux), log(log), user(user), socketLog(log), tcpProvider(tcp), tlsProvider(tls), socket(nullptr),
      tlsContext(tlsContext), dns(dns), dnsGiven(dns != nullptr), hasBody(false), connected(false), recvPartial(false),
      tls(false), chunkedTransfer(false), chunkedRequest(false), authAttempted(false), bodyWithheld(false), keepBody(false),
      addressLiteralOrRetried(false), proxyAuthAttempted(false), socketRecvPending(false), port(80),
      proxies(nullptr), proxy(nullptr), authMethods(0), requestType(0), sendBodyUnauthenticated(false),
      authorizationComplete(false), redirects(0), lastResult(0), reason(HTTP_SHUTDOWN_NORMAL), parser(nullptr),
      header(new HTTPLib::HTTPHeaderBuilder()), pending(nullptr), pendingCount(0), userBuf(nullptr), userSize(0),
      parkedBuf(nullptr), parkedSize(0), drainBuf(nullptr), savedResult(0),
      state(httpClientStates, HTTPClientState::Offline, {"HTTPClient", this, log, HTTP_CLIENT_LOG_FLAG}),
      body(httpBodyStates, HTTPBodyState::None, {"HTTPClient", this, log, HTTP_CLIENT_LOG_FLAG}), sendsInFlight(0), sendResultsOwed(0), callbackDepth(0), responseContentLength(0), responseCode(0), contentLengthToSend(0),
      remainingToSend(0), remainingToRecv(0), delivered(0), chunkLineLen(0), readUntilClose(false),
      parkedBody(nullptr), parkedBodyLen(0), parkedBodyCapacity(0), last(false), acceptedMask(0), timer(iomux, this), timeoutMs(60000)
{
    hostAddr[0] = proxyAddr[0] = 0;
    chunkLine[0] = 0;
    Log("HTTPClient");
}

HTTPClient::~HTTPClient()
{
    Log("~HTTPClient");
    delete socket;
    if (!dnsGiven) delete dns;
    if (proxies) {
        HTTPProxy::DeleteList(proxies);
        delete proxies;
    }
    delete parser;
    delete header;
    free(drainBuf);
    free(parkedBody);
}

void HTTPClient::Log(const char* fmt, ...)
{
    if (!log || !(log->logFlags & HTTP_CLIENT_LOG_FLAG) || !theDebug) return;
    char line[1024];
    int n = snprintf(line, sizeof(line), "HTTPClient(%08x,%08x)::", SocketLogId(this), SocketLogId(user));
    va_list args;
    va_start(args, fmt);
    vsnprintf(line + n, sizeof(line) - (size_t)n, fmt, args);
    va_end(args);
    theDebug->InstancePrintf(log->GetAppName(), log->GetAppDomain(), "%s", line);
}

void HTTPClient::LogReceived(const byte* buf, size_t len, bool complete)
{
    Log("HTTPClientRecvResult len:%i transferComplete:%i", (int)len, (int)complete);
    if (log && (log->logFlags & HTTP_CLIENT_LOG_FLAG) && theDebug && buf && len) theDebug->HexDump(buf, len);
}

void HTTPClient::SetAcceptedResults(int mask)
{
    acceptedMask |= mask;
}

void HTTPClient::SetSendBodyUnauthenticated(bool sendUnauthenticated)
{
    sendBodyUnauthenticated = sendUnauthenticated;
}

void HTTPClient::SetCustomHeaderField(const char* field, const char* value)
{
    bool secret = HTTPClientSecretField(field, strlen(field));
    Log("SetCustomHeaderField field:%s value:%s", field, secret ? "" : value);
    customFields.push_back(std::string(field) + ": " + value);
}

int HTTPClient::GetHTTPResult()
{
    Log("GetHTTPResult lastResult:%i", lastResult);
    return lastResult;
}

int HTTPClient::GetResponseCode()
{
    Log("GetResponseCode code:%i", responseCode);
    return responseCode;
}

const char* HTTPClient::GetResponseCodeDescription()
{
    Log("GetResponseCodeDescription desc:%s", responseDescription.c_str());
    return responseDescription.c_str();
}

size_t HTTPClient::GetContentLength(bool* chunked)
{
    if (chunkedTransfer) {
        Log("GetContentLength contentLength:%u chunked:%s", 0u, "TRUE");
        *chunked = true;
        return 0;
    }
    *chunked = false;
    size_t length = readUntilClose ? 0 : (size_t)responseContentLength;
    Log("GetContentLength contentLength:%u chunked:%s readUntilConnectionClose:", (unsigned)length, "FALSE");
    return length;
}

size_t HTTPClient::GetHeaderFieldValueCount(const char* name)
{
    HTTPLib::HTTPParser::HTTPFieldList* f = parser && name ? parser->FindField(name) : nullptr;
    return f ? f->count : 0;
}

const char* HTTPClient::GetHeaderFieldValue(const char* name, size_t index)
{
    HTTPLib::HTTPParser::HTTPFieldList* f = parser && name ? parser->FindField(name) : nullptr;
    return f && index < f->count ? f->values[index] : nullptr;
}

bool HTTPClient::IsConnected()
{
    return connected;
}

void HTTPClient::SetUser(UHTTPClient* u)
{
    user = u;
}

void HTTPClient::SetTimeout(unsigned ms)
{
    timeoutMs = ms;
    if (!ms) timer.Cancel();
}

void HTTPClient::ArmTimeout()
{
    if (timeoutMs && !state.Is(HTTPClientState::ShuttingDown) && !timer.IsRunning()) timer.Start(timeoutMs);
}

void HTTPClient::StopTimer()
{
    timer.Cancel();
}

void HTTPClient::TimerOnTimeout(ITimer*)
{
    Log("TimerOnTimeout shutdown connection");
    reason = HTTP_SHUTDOWN_TIMEOUT;
    if (state.Is(HTTPClientState::Connecting) && socket) {
        // As a failed connect: another address or proxy may follow.
        state.Move(HTTPClientState::ConnectTimedOut);
        socket->Shutdown();
        return;
    }
    Shutdown();
}
