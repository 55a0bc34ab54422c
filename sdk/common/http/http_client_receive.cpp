// Receiving: response heads and their classification, redirects, drained bodies and the
// delivery of bodies into the user's buffers.
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "sdk/common/http/http_client_impl.h"
#include "sdk/common/http/httplib_parser.h"
#include "sdk/common/http/url.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/log/debug_assert.h"

namespace {

// How a status code ends a request: without its accepted bit with the reason (0: the client's
// own handling), with it normally with the class.
struct ResultRow {
    int code;
    int acceptBit;
    int resultClass;
    int reason;
};

const ResultRow resultRows[] = {
    {400, 0x2, 2, HTTP_BAD_REQUEST},           {403, 0x80, 1, HTTP_UNHANDLED_HTTP_RESULT},
    {404, 0x1, 1, HTTP_NOT_FOUND},             {406, 0x40, 1, HTTP_UNHANDLED_HTTP_RESULT},
    {500, 0x4, 4, HTTP_INTERNAL_SERVER_ERROR}, {503, 0x20, 6, HTTP_SERVICE_UNAVAILABLE},
};

// Codes whose class stands also when the request ends with the reason.
bool KeepsClass(int code)
{
    return code == 400 || code == 404 || code == 500 || code == 503;
}

bool IsRedirect(int code)
{
    return code == 301 || code == 302 || code == 307 || code == 308;
}

bool IsSuccess(int code)
{
    return code == 200 || code == 201 || code == 202 || code == 204;
}

// A resource name that can stand in a request line: not empty, no blank or control character.
bool UsableLocation(const char* value)
{
    if (!*value) return false;
    for (const char* p = value; *p; p++) {
        unsigned char c = (unsigned char)*p;
        if (c <= ' ' || c == 0x7F) return false;
    }
    return true;
}

}  // namespace

void HTTPClient::SocketRecvResult(ISocket*, void*, size_t len)
{
    StopTimer();
    socketRecvPending = false;
    // A closing socket may still deliver what it had read.
    if (state.In(HTTPClientState::Offline, HTTPClientState::ShuttingDown, HTTPClientState::Reconnecting,
                 HTTPClientState::ConnectTimedOut))
        return;
    if (!ReadingBody()) {
        ParseRequestAnswer(len);
        return;
    }
    switch (body.Get()) {
    case HTTPBodyState::Body:
        delivered += len;
        if (readUntilClose) {
            if (!recvPartial && delivered < userSize) SocketRecv(userBuf + delivered, userSize - delivered, true);
            else Deliver();
            return;
        }
        remainingToRecv -= len;
        if (remainingToRecv == 0) RecvDone();
        else Deliver();
        return;
    case HTTPBodyState::ChunkData:
        delivered += len;
        remainingToRecv -= len;
        if (delivered == userSize || recvPartial) {
            if (remainingToRecv == 0) body.Move(HTTPBodyState::ChunkSize);
            Deliver();
        }
        else if (remainingToRecv) {
            AskSocket();
        }
        else {
            body.Move(HTTPBodyState::ChunkSize);
            SetPending(nullptr, 0);
            StartReadChunk();
        }
        return;
    case HTTPBodyState::ChunkSize:
        SetPending(headBuffer, len);
        StartReadChunk();
        return;
    case HTTPBodyState::ChunkEnd: ChunkEnd(len); return;
    default: ParseRequestAnswer(len); return;
    }
}

void HTTPClient::SocketRecv(byte* buf, size_t len, bool partial)
{
    if (state.Is(HTTPClientState::PeerClosed)) {
        FinishAfterSocketClose();
        return;
    }
    if (!socket || socketRecvPending) return;
    socketRecvPending = true;
    socketLog.Sync();
    ArmTimeout();
    socket->Recv(buf, len, partial);
}

void HTTPClient::ReceiveHead()
{
    SocketRecv(headBuffer, headBufferSize, true);
}

void HTTPClient::ParseRequestAnswer(size_t len)
{
    size_t used = parser->ReadRequestLine(headBuffer, len, nullptr);
    if (parser->result == HTTPLib::HTTPParser::RESULT_MORE) {
        ReceiveHead();
        return;
    }
    if (parser->result != HTTPLib::HTTPParser::RESULT_COMPLETE || parser->method != 0) {
        bool tooLarge = parser->result == HTTPLib::HTTPParser::RESULT_ERROR && parser->status->code == 431;
        Broken(tooLarge ? "HTTPClient::ParseRequestAnswer(): response head too large" : nullptr);
        return;
    }
    LogResponseHeader();
    if (state.Is(HTTPClientState::ConnectingProxy)) {
        ProxyAnswer();
        return;
    }
    responseCode = parser->status->code;
    responseDescription = parser->status->text;
    ReadBodyLength();
    SetPending(headBuffer + used, len - used);
    ClassifyResponse();
}

void HTTPClient::ReadBodyLength()
{
    readUntilClose = false;
    chunkLineLen = 0;
    if (requestType == 4 || responseCode == 204 || responseCode == 304) {
        // Answers without a body whatever their fields say.
        chunkedTransfer = false;
        responseContentLength = remainingToRecv = 0;
        return;
    }
    if (parser->IsChunked()) {
        chunkedTransfer = true;
        responseContentLength = chunkedLength;
        return;
    }
    chunkedTransfer = false;
    responseContentLength = remainingToRecv = parser->contentLength;
    if (responseContentLength || parser->FindField("Content-Length")) return;
    bool http10 = parser->version == 0x100;
    if ((http10 && !(parser->connection & HTTPLib::HTTPParser::CONNECTION_KEEP_ALIVE)) ||
        (!http10 && (parser->connection & HTTPLib::HTTPParser::CONNECTION_CLOSE))) {
        readUntilClose = true;
        remainingToRecv = chunkedLength;
    }
}

void HTTPClient::ClassifyResponse()
{
    int code = responseCode;
    if (IsSuccess(code)) {
        lastResult = 0;
        if (bodyWithheld) {
            // The answer to a probe: the request follows with its body.
            DrainBody(HTTPClientState::Draining);
            return;
        }
        AcceptResult(0);
        return;
    }
    if (IsRedirect(code)) {
        lastResult = 3;
        if (acceptedMask & 0x8) AcceptResult(3);
        else Redirect();
        return;
    }
    if (code == 401) {
        bool ntlm = state.Is(HTTPClientState::Ntlm);
        if (acceptedMask & 0x10) AcceptResult(5);
        else if (chunkedTransfer || responseContentLength)
            DrainBody(ntlm ? HTTPClientState::DrainingNtlmChallenge : HTTPClientState::DrainingChallenge);
        else Authenticate(ntlm);
        return;
    }
    for (const ResultRow& row : resultRows) {
        if (row.code != code) continue;
        if (acceptedMask & row.acceptBit) {
            AcceptResult(row.resultClass);
            return;
        }
        if (KeepsClass(code)) lastResult = row.resultClass;
        Fail(row.reason);
        return;
    }
    if (acceptedMask & 0xFFFF & ~0x18) AcceptResult(7);
    else Fail(HTTP_UNHANDLED_HTTP_RESULT);
}

void HTTPClient::AcceptResult(int cls)
{
    lastResult = cls;
    state.Move(HTTPClientState::Receiving);
    body.Move(HTTPBodyState::Head);
    bool hadBuffer = userBuf != nullptr;
    // A Send is reported only once the socket has taken its bytes; while some are still in
    // flight, the socket's results deliver what is owed. A Shutdown in it ends the request here.
    if (sendResultsOwed && !sendsInFlight && !DeliverOwedSendResults(1)) return;
    Log("HTTPClientRequestComplete");
    user->HTTPClientRequestComplete(this);
    if (hadBuffer && userBuf && state.Is(HTTPClientState::Receiving) && body.Is(HTTPBodyState::Head)) ContinueReceive();
}

void HTTPClient::Redirect()
{
    HTTPLib::HTTPParser::HTTPFieldList* location = parser->FindField("Location");
    if (!location || !location->count || !UsableLocation(location->values[0])) {
        InstanceLogPrintf(log, HTTP_CLIENT_LOG_FLAG, "HTTPClient HTTP 302 received without location field");
        Fail(HTTP_FAILURE);
        return;
    }
    if (hasBody && !bodyWithheld && !parkedBodyLen) {
        // The body went out and was not kept: repeating the request would send it empty.
        InstanceLogPrintf(log, HTTP_CLIENT_LOG_FLAG, "HTTPClient::Redirect(): request body already sent");
        Fail(HTTP_FAILURE);
        return;
    }
    if (++redirects > maxRedirects) {
        InstanceLogPrintf(log, HTTP_CLIENT_LOG_FLAG, "HTTPClient::Redirect(): more than %i redirects", maxRedirects);
        Fail(HTTP_FAILURE);
        return;
    }
    resourceName = location->values[0];
    DrainBody(HTTPClientState::Draining);
}

// then: what follows the drain, the request again or the answer to a challenge.
void HTTPClient::DrainBody(HTTPClientState then)
{
    savedResult = lastResult;
    parkedBuf = userBuf;
    parkedSize = userSize;
    drainBuf = (byte*)malloc(headBufferSize);
    if (!drainBuf) ASSERT("HTTPClient::DrainBody() malloc returned nullptr!");
    userBuf = drainBuf;
    userSize = headBufferSize;
    delivered = 0;
    lastResult = 0;
    state.Move(then);
    body.Move(HTTPBodyState::Head);
    ContinueReceive();
}

bool HTTPClient::Draining() const
{
    return state.In(HTTPClientState::Draining, HTTPClientState::DrainingChallenge,
                    HTTPClientState::DrainingNtlmChallenge);
}

bool HTTPClient::ReadingBody() const
{
    return Draining() || state.In(HTTPClientState::Receiving, HTTPClientState::PeerClosed);
}

void HTTPClient::EndDrain()
{
    free(drainBuf);
    drainBuf = nullptr;
    userBuf = parkedBuf;
    userSize = parkedSize;
    parkedBuf = nullptr;
    parkedSize = 0;
    delivered = 0;
    lastResult = savedResult;
    body.Move(HTTPBodyState::None);
}

void HTTPClient::ContinueReceive()
{
    if (!userBuf || !ReadingBody()) return;
    switch (body.Get()) {
    case HTTPBodyState::Head: StartBody(); return;
    case HTTPBodyState::Body:
    case HTTPBodyState::ChunkData:
        if (pendingCount) CopyBody();
        else AskSocket();
        return;
    case HTTPBodyState::ChunkSize: StartReadChunk(); return;
    default: return;
    }
}

void HTTPClient::PostedCall(unsigned call)
{
    if (call == reportSends) {
        SendsTaken();
        return;
    }
    if (state.Is(HTTPClientState::PeerClosed) && !HoldsReceivedBody()) {
        FinishAfterSocketClose();
        return;
    }
    ContinueReceive();
}

void HTTPClient::StartBody()
{
    if (chunkedTransfer) {
        body.Move(HTTPBodyState::ChunkSize);
        StartReadChunk();
        return;
    }
    if (!responseContentLength && !readUntilClose) {
        RecvDone();
        return;
    }
    body.Move(HTTPBodyState::Body);
    if (userBuf) CopyBody();
}

void HTTPClient::CopyBody()
{
    size_t room = userSize - delivered;
    if (!room) {
        Deliver();
        return;
    }
    size_t n = room < pendingCount ? room : pendingCount;
    if (!readUntilClose && n > remainingToRecv) n = (size_t)remainingToRecv;
    if (n) memcpy(userBuf + delivered, pending, n);
    SetPending(pending + n, pendingCount - n);
    delivered += n;
    if (!readUntilClose) {
        remainingToRecv -= n;
        if (!remainingToRecv) {
            if (body.Is(HTTPBodyState::ChunkData)) {
                body.Move(HTTPBodyState::ChunkSize);
                StartReadChunk();
            }
            else {
                RecvDone();
            }
            return;
        }
    }
    if (room > n && (!n || !recvPartial)) AskSocket();
    else Deliver();
}

void HTTPClient::AskSocket()
{
    size_t want = userSize - delivered;
    if (!readUntilClose && want > remainingToRecv) want = (size_t)remainingToRecv;
    if (!want) {
        Deliver();
        return;
    }
    SocketRecv(userBuf + delivered, want, recvPartial || readUntilClose);
}

void HTTPClient::Deliver()
{
    byte* buf = userBuf;
    size_t n = delivered;
    userBuf = nullptr;
    delivered = 0;
    if (Draining()) {
        userBuf = drainBuf;
        userSize = headBufferSize;
        ContinueReceive();
        return;
    }
    LogReceived(buf, n, false);
    if (reason == HTTP_INTERNAL_SERVER_ERROR) {
        CancelAndShutdown(buf);
        return;
    }
    user->HTTPClientRecvResult(this, buf, n, false);
}

void HTTPClient::CancelAndShutdown(byte* buf)
{
    Log("UserHTTPClientRecvCanceled");
    HTTPClientState before = state.Get();
    callbackDepth++;
    user->HTTPClientRecvCanceled(this, buf);
    callbackDepth--;
    if (!ShutDownInCallback(before)) Shutdown();
}

void HTTPClient::RecvDone()
{
    SetPending(nullptr, 0);
    if (Draining()) {
        EndDrain();
        if (state.Is(HTTPClientState::Draining)) {
            state.Move(HTTPClientState::Connected);
            BuildRequestHeader();
            DoSend(nullptr, 0);
        }
        else {
            Authenticate(state.Is(HTTPClientState::DrainingNtlmChallenge));
        }
        return;
    }
    // The owed send results come first (those whose bytes the socket has taken). After a
    // Shutdown inside one the buffer stays the client's and comes back canceled.
    if (!sendsInFlight && !DeliverOwedSendResults(sendResultsOwed)) return;
    byte* buf = userBuf;
    size_t n = delivered;
    userBuf = nullptr;
    delivered = 0;
    LogReceived(buf, n, true);
    customFields.clear();
    body.Move(HTTPBodyState::None);
    if (state.Is(HTTPClientState::PeerClosed)) posts.Post(continueReceive);  // the shutdown after the last bytes
    else if (!state.Is(HTTPClientState::ShuttingDown)) state.Move(HTTPClientState::Connected);
    if (reason == HTTP_INTERNAL_SERVER_ERROR) {
        CancelAndShutdown(buf);
        return;
    }
    user->HTTPClientRecvResult(this, buf, n, true);
}

void HTTPClient::Recv(byte* buf, size_t size, bool partial)
{
    Log("Recv size:%i, recvPartial:%s", (int)size, partial ? "TRUE" : "FALSE");
    recvPartial = partial;
    if (Draining()) {
        if (parkedBuf) ASSERT("HTTPClient::Recv() called with already set userBuffer");
        parkedBuf = buf;
        parkedSize = size;
        return;
    }
    if (userBuf) ASSERT("HTTPClient::Recv() called with already set userBuffer");
    userBuf = buf;
    userSize = size;
    delivered = 0;
    if (state.In(HTTPClientState::SendingBody, HTTPClientState::WaitingResponse, HTTPClientState::Ntlm)) return;
    if (ReadingBody()) {
        switch (body.Get()) {
        case HTTPBodyState::Body:
        case HTTPBodyState::ChunkData:
            // An empty buffer is answered at once, so from a later pass like any other.
            if (!pendingCount && !state.Is(HTTPClientState::PeerClosed) && size) {
                AskSocket();
                return;
            }
            [[fallthrough]];
        case HTTPBodyState::Head:
        case HTTPBodyState::ChunkSize: posts.Post(continueReceive); return;
        default: break;
        }
    }
    if (theDebug) theDebug->Printf("HTTPClient::Recv(): Unexpected state %s/%s", state.Name(), body.Name());
    ASSERT("Assert because of unexpected state in HTTPClient::Recv()");
}

void HTTPClient::SetPending(byte* at, size_t count)
{
    pending = count ? at : nullptr;
    pendingCount = count;
}

void HTTPClient::Broken(const char* logText)
{
    if (logText) InstanceLogPrintf(log, HTTP_CLIENT_LOG_FLAG, "%s", logText);
    Fail(HTTP_BYTE_STREAM_BROKEN);
}

void HTTPClient::Fail(int why)
{
    reason = why;
    Shutdown();
}

void HTTPClient::LogResponseHeader()
{
    if (!log || !(log->logFlags & HTTP_CLIENT_LOG_FLAG)) return;
    Log("%s", "ParseRequestAnswer(): HTTP header received:");
    Log("    HTTP/%u.%u %u %s", (unsigned)(parser->version >> 8), (unsigned)(parser->version & 0xFF),
        (unsigned)parser->status->code, parser->status->text ? parser->status->text : "");
    for (HTTPLib::HTTPParser::HTTPFieldList* f = parser->fields; f; f = f->next) {
        if (HTTPClientSecretField(f->name, strlen(f->name))) {
            Log("    %s:", f->name);
            continue;
        }
        // A URL's query values are masked as in every log line.
        bool url = !strcasecmp(f->name, "Location") || !strcasecmp(f->name, "Content-Location");
        std::string joined;
        for (size_t i = 0; i < f->count; i++) {
            if (i) joined += ", ";
            joined += url ? UrlForLog(f->values[i]) : std::string(f->values[i]);
        }
        Log("    %s: %s", f->name, joined.c_str());
    }
}
