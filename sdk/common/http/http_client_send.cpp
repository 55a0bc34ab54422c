// Sending: the request head, bodies of known length or chunked, the probe that withholds a
// body until the server has answered, and the send results owed to the user.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "sdk/common/http/http_client_impl.h"
#include "sdk/common/http/httplib_builder.h"
#include "sdk/common/http/httplib_method.h"
#include "sdk/common/http/url.h"
#include "sdk/common/log/debug_assert.h"

namespace {

const int requestMethods[] = {
    HTTPLib::HTTP_METHOD_GET,    HTTPLib::HTTP_METHOD_POST,     HTTPLib::HTTP_METHOD_PUT,
    HTTPLib::HTTP_METHOD_DELETE, HTTPLib::HTTP_METHOD_HEAD,     HTTPLib::HTTP_METHOD_OPTIONS,
    HTTPLib::HTTP_METHOD_TRACE,  HTTPLib::HTTP_METHOD_PROPFIND, HTTPLib::HTTP_METHOD_MKCOL,
    HTTPLib::HTTP_METHOD_COPY,   HTTPLib::HTTP_METHOD_MOVE,     HTTPLib::HTTP_METHOD_LOCK,
    HTTPLib::HTTP_METHOD_UNLOCK, HTTPLib::HTTP_METHOD_PROPPATCH, HTTPLib::HTTP_METHOD_PATCH,
};

int RequestMethod(int type)
{
    if (type < 0 || type >= (int)(sizeof(requestMethods) / sizeof(requestMethods[0]))) return 0;
    return requestMethods[type];
}

// A field line that carries credentials.
bool IsCredentialLine(const char* line, size_t len)
{
    const char* colon = (const char*)memchr(line, ':', len);
    return colon && HTTPClientSecretField(line, (size_t)(colon - line));
}

}  // namespace

const char* HTTPClient::MethodName()
{
    int method = RequestMethod(requestType);
    return method ? HTTPLib::HTTPMethodName(method) : "";
}

bool HTTPClientSecretField(const char* name, size_t len)
{
    static const char* const names[] = {"Authorization", "Proxy-Authorization", "Cookie", "Set-Cookie"};
    for (const char* secret : names) {
        if (strlen(secret) == len && !strncasecmp(name, secret, len)) return true;
    }
    return false;
}

bool HTTPClientHeadHasCredentials(const char* head, size_t len)
{
    // A query in the request line may carry a token as well.
    const char* eol = (const char*)memchr(head, '\n', len);
    if (memchr(head, '?', eol ? (size_t)(eol - head) : len)) return true;
    for (size_t at = 0; at < len;) {
        const char* eol = (const char*)memchr(head + at, '\n', len - at);
        size_t lineLen = eol ? (size_t)(eol - (head + at)) + 1 : len - at;
        if (IsCredentialLine(head + at, lineLen)) return true;
        at += lineLen;
    }
    return false;
}

void HTTPClient::SetRequestType(int reqType, const char* name, size_t contentLength, const char* type)
{
    Log("SetRequestType reqType:%i resourceName:%s contentLength:%u", reqType, UrlForLog(name ? name : "").c_str(),
        (unsigned)contentLength);
    resourceName = name ? name : "";
    contentType = type ? type : "";
    free(parkedBody);
    parkedBody = nullptr;
    parkedBodyLen = parkedBodyCapacity = 0;
    responseDescription.clear();
    authAttempted = false;
    responseContentLength = 0;
    responseCode = 0;
    last = false;
    lastResult = 0;
    redirects = 0;
    requestType = reqType;
    chunkedRequest = chunkedTransfer = contentLength == chunkedLength;
    contentLengthToSend = remainingToSend = chunkedRequest ? 0 : contentLength;
    hasBody = contentLength != 0;
    BuildRequestHeader();
}

void HTTPClient::BuildRequestHeader()
{
    header->SetRequestLine(RequestMethod(requestType), resourceName.c_str());
    if (host.find(':') != std::string::npos) header->AddField("Host", ("[" + host + "]").c_str());
    else header->AddField("Host", host.c_str());
    header->AddLine("Accept: */*");
    header->AddLine("Connection: Keep-Alive");
    if (!contentType.empty()) header->AddContentType(contentType.c_str());
    header->AddField("Method", MethodName());
}

void HTTPClient::Send(const byte* buf, size_t size, bool lastPart)
{
    Log("Send size:%i last:%i", (int)size, (int)lastPart);
    sendResultsOwed++;
    last = lastPart;
    DoSend(buf, size);
    // Nothing of it went to the socket, whose result would have reported it: a later pass does.
    if (!sendsInFlight) posts.Post(reportSends);
}

void HTTPClient::DoSend(const byte* data, size_t len)
{
    // The peer is gone: the shutdown follows.
    if (state.Is(HTTPClientState::PeerClosed)) return;
    bool done = last;
    bool headSent = false;
    bool ntlm = state.Is(HTTPClientState::Ntlm);
    chunkedTransfer = chunkedRequest;
    if (ntlm || state.Is(HTTPClientState::Connected)) {
        headSent = true;
        keepBody = false;
        if (userName.empty()) remainingToSend = chunkedRequest ? len : contentLengthToSend;
        for (size_t i = customFields.size(); i-- > 0;) header->AddLine(customFields[i].c_str());
        if (digest.HasNonce()) DigestAuthorization();
        if (hasBody) {
            if (authorizationComplete || bodyWithheld || userName.empty()) {
                bodyWithheld = false;
                if (chunkedRequest) {
                    header->AddField("Transfer-Encoding", "chunked");
                }
                else {
                    // The whole length again: a body sent unauthenticated with the NTLM
                    // negotiate goes out once more.
                    header->AddContentLength(contentLengthToSend);
                    remainingToSend = contentLengthToSend;
                }
            }
            else {
                // A challenge may follow: the body waits for the answer unless it is sent anyway,
                // whole and kept for the request after a challenge.
                bodyWithheld = !sendBodyUnauthenticated;
                keepBody = !bodyWithheld;
                if (bodyWithheld) {
                    header->AddContentLength(0);
                    done = true;
                }
                else if (chunkedRequest) {
                    header->AddField("Transfer-Encoding", "chunked");
                }
                else {
                    header->AddContentLength(contentLengthToSend);
                    remainingToSend = contentLengthToSend;
                }
            }
        }
        if (!ntlm) state.Move(HTTPClientState::SendingBody);
        LogRequestHeader();
        bool secret = HTTPClientHeadHasCredentials(header->buffer, header->length);
        if (secret) socketLog.Mute();
        SendToSocket(header->buffer, header->length);
        socketLog.Sync();
    }
    if (!hasBody) {
        if (state.Is(HTTPClientState::SendingBody)) state.Move(HTTPClientState::WaitingResponse);
        return;
    }
    if (data != parkedBody) ParkBody(data, len);
    if (!bodyWithheld && (ntlm || state.Is(HTTPClientState::SendingBody))) {
        // A kept body goes out part by part; a new head takes all of it.
        size_t partLen = keepBody && !headSent ? len : parkedBodyLen;
        const byte* part = parkedBody + (parkedBodyLen - partLen);
        if (chunkedTransfer) {
            frame.clear();
            if (partLen) {
                char line[24];
                int n = snprintf(line, sizeof(line), "%zX\r\n", partLen);
                frame.insert(frame.end(), line, line + n);
                frame.insert(frame.end(), part, part + partLen);
                frame.insert(frame.end(), {'\r', '\n'});
            }
            if (done) frame.insert(frame.end(), {'0', '\r', '\n', '\r', '\n'});
            if (!frame.empty()) SendToSocket(frame.data(), frame.size());
        }
        else if (partLen) {
            if (remainingToSend == 0 || remainingToSend < partLen)
                ASSERT("HTTPClient::Send(): you sent too much data which doesn't fit your contentLength given in SetRequestType");
            SendToSocket(part, partLen);
            remainingToSend -= partLen;
            if (remainingToSend == 0) done = true;
        }
        if (!keepBody) parkedBodyLen = 0;
    }
    if (done && state.Is(HTTPClientState::SendingBody)) state.Move(HTTPClientState::WaitingResponse);
}

void HTTPClient::ParkBody(const byte* data, size_t len)
{
    if (!len) return;
    if (parkedBodyLen + len > parkedBodyCapacity) {
        size_t capacity = parkedBodyLen + len;
        byte* grown = (byte*)realloc(parkedBody, capacity);
        if (!grown) ASSERT("HTTPClient::DoSend() Realloc returned nullptr!");
        parkedBody = grown;
        parkedBodyCapacity = capacity;
    }
    memcpy(parkedBody + parkedBodyLen, data, len);
    parkedBodyLen += len;
}

void HTTPClient::FreeParkedBody()
{
    parkedBodyLen = 0;
}

void HTTPClient::SendToSocket(const void* data, size_t len)
{
    if (!socket) return;
    sendsInFlight++;
    socket->Send(data, len);
}

void HTTPClient::SocketSendResult(ISocket*)
{
    if (sendsInFlight > 0) sendsInFlight--;
    SendsTaken();
}

void HTTPClient::SendsTaken()
{
    // After Shutdown only the shutdown itself is reported.
    if (sendsInFlight ||
        state.In(HTTPClientState::ShuttingDown, HTTPClientState::Offline, HTTPClientState::Ntlm))
        return;
    if (state.Is(HTTPClientState::WaitingResponse)) {
        ReceiveHead();
        return;
    }
    if (!bodyWithheld && !Draining()) DeliverOwedSendResults(sendResultsOwed);
}

// False when the user shut the client down inside one of them: the caller stops at once, the
// client may be gone.
bool HTTPClient::DeliverOwedSendResults(int count)
{
    for (int i = 0; i < count && sendResultsOwed > 0; i++) {
        sendResultsOwed--;
        Log("HTTPClientSendResult");
        HTTPClientState before = state.Get();
        callbackDepth++;
        user->HTTPClientSendResult(this);
        callbackDepth--;
        if (ShutDownInCallback(before)) return false;
    }
    return true;
}

void HTTPClient::LogRequestHeader()
{
    if (!log || !(log->logFlags & HTTP_CLIENT_LOG_FLAG)) return;
    Log("%s", "DoSend(): HTTP header sent:");
    const char* head = header->buffer;
    size_t len = header->length;
    for (size_t at = 0; at < len;) {
        const char* eol = (const char*)memchr(head + at, '\n', len - at);
        size_t lineLen = eol ? (size_t)(eol - (head + at)) : len - at;
        size_t textLen = lineLen && head[at + lineLen - 1] == '\r' ? lineLen - 1 : lineLen;
        if (!textLen) break;
        if (at == 0) {
            // The request line: its target as a URL is logged.
            std::string line(head, textLen);
            size_t target = line.find(' ');
            size_t version = line.rfind(' ');
            if (target != std::string::npos && version > target)
                line = line.substr(0, target + 1) + UrlForLog(line.substr(target + 1, version - target - 1).c_str()) +
                       line.substr(version);
            Log("    %s", line.c_str());
            at += lineLen + 1;
            continue;
        }
        if (IsCredentialLine(head + at, textLen)) {
            const char* colon = (const char*)memchr(head + at, ':', textLen);
            textLen = (size_t)(colon - (head + at)) + 1;
        }
        Log("    %.*s", (int)textLen, head + at);
        at += lineLen + 1;
    }
}
