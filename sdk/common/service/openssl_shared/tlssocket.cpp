#include "sdk/common/service/openssl_shared/tlssocket.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sdk/common/log/debug_assert.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/log/log_flags.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/service/openssl_shared/ssl.h"
#include "sdk/common/service/openssl_shared/tlssocket_provider.h"
#include "sdk/common/socket/socket_fd.h"
#include "sdk/common/text/str_dup.h"

static constexpr u64 logFlag = LOG_FLAG_TLS;
static constexpr size_t outputStep = 512;

#define TLS_LOG(fmt, ...) \
    InstanceLogPrintf(log, logFlag, "TLSSocket(%08x,%08x)::" fmt, SocketLogId(this), SocketLogId(user) __VA_OPT__(, ) __VA_ARGS__)

TLSSocket::TLSSocket(IoMux* loop, USocket* user, ISocketContext* context, IInstanceLog* log,
                     TLSSocketProvider* provider, ISocket* tcpSocket)
    : loop(loop), log(log), provider(provider), user(user), tcpSocket(tcpSocket), context(context), ssl(nullptr),
      posts(loop, this, States()), state(tlsSocketStates, TLSSocketState::Offline, States()), outstanding(0),
      sendsOwed(0), reason(SOCKET_SHUTDOWN_NORMAL), accepted(false), address(nullptr), serverName(nullptr),
      outBuf((byte*)malloc(outputStep)),
      outSize(outputStep), recvBuf(nullptr), recvLen(0), received(0), recvPartial(false), innerArmed(false),
      upgraded(tcpSocket != nullptr)
{
}

TLSSocket::~TLSSocket()
{
    delete ssl;
    delete tcpSocket;
    free(address);
    free(serverName);
    free(outBuf);
    for (Plaintext& p : plaintext) free(p.data);
}

StateLog TLSSocket::States() const
{
    return {"TLSSocket", this, log, logFlag};
}

bool TLSSocket::Server() const
{
    return state.In(TLSSocketState::Binding, TLSSocketState::BindDone, TLSSocketState::Listen,
                    TLSSocketState::NeedAccept);
}

void TLSSocket::TakeOver()
{
    char* a = nullptr;
    char* s = nullptr;
    tcpSocket->SetUser(this, &accepted, &a, &s);
    address = str_dup(a);
    serverName = str_dup(s);
    Post(EVENT_UPGRADE);
}

void TLSSocket::Connect(const char* addr, const char* name)
{
    TLS_LOG("Connect address:%s serverName:%s", addr ? addr : "", name ? name : "");
    if (!state.Is(TLSSocketState::Offline)) ASSERT("TLSSocket::Connect called, but socketState != TLS_SOCKET_OFFLINE");
    free(address);
    free(serverName);
    address = str_dup(addr);
    serverName = str_dup(name);
    tcpSocket->Connect(addr, nullptr);
}

void TLSSocket::Bind(const char* localAddr, u16 localPort)
{
    TLS_LOG("Bind localAddr:%s localPort:%i", localAddr ? localAddr : "", localPort);
    if (!state.Is(TLSSocketState::Offline)) ASSERT("TLSSocket::Bind called but socketState != TLS_SOCKET_OFFLINE");
    state.Move(TLSSocketState::Binding);
    tcpSocket->Bind(localAddr, localPort);
}

void TLSSocket::Bind(const char* localAddr, u16 localPort, bool reuseAddr)
{
    TLS_LOG("Bind localAddr:%s localPort:%i reuseAddr:%i", localAddr ? localAddr : "", localPort, reuseAddr);
    if (!state.Is(TLSSocketState::Offline)) ASSERT("TLSSocket::Bind called but socketState != TLS_SOCKET_OFFLINE");
    state.Move(TLSSocketState::Binding);
    tcpSocket->Bind(localAddr, localPort, reuseAddr);
}

void TLSSocket::GetLocalAddress(char* buf, unsigned size, u16* port)
{
    if (tcpSocket) tcpSocket->GetLocalAddress(buf, size, port);
}

void TLSSocket::Listen()
{
    TLS_LOG("Listen");
    if (!state.In(TLSSocketState::Offline, TLSSocketState::Binding, TLSSocketState::BindDone))
        ASSERT("TLSSocket::Listen socketStatus need to be TLS_SOCKET_BIND_DONE!");
    state.Move(TLSSocketState::Listen);
    tcpSocket->Listen();
}

void TLSSocket::Accept(USocket* remoteUser)
{
    TLS_LOG("Accept remoteUser:%08x", SocketLogId(remoteUser));
    if (!Server()) ASSERT("TLSSocket::Accept called, but socket is not initialized as server");
    if (!state.Is(TLSSocketState::NeedAccept)) ASSERT("TLSSocket::Accept called, but socketStatus != TLS_SOCKET_NEED_ACCAEPT");
    state.Move(TLSSocketState::Listen);
    TLSSocket* socket = nullptr;
    if (remoteUser) {
        socket = provider->NewSocket(loop, remoteUser, context, log, nullptr);
        socket->accepted = true;
    }
    // The TCP socket hands the connection to the new socket from inside this call.
    tcpSocket->Accept(socket);
}

void TLSSocket::SetUser(USocket* u, bool* acc, char** addr, char** name)
{
    user = u;
    if (acc) *acc = accepted;
    if (addr) *addr = address;
    if (name) *name = serverName;
}

void TLSSocket::SocketBindResult(ISocket* socket, const char* localAddr, u16 localPort)
{
    if (state.Is(TLSSocketState::Binding)) state.Move(TLSSocketState::BindDone);
    TLS_LOG("SocketBindResult localAddr:%s localPort:%i", localAddr ? localAddr : "", localPort);
    user->SocketBindResult(this, localAddr, localPort);
}

void TLSSocket::SocketListenResult(ISocket* socket, const char* remoteAddr, u16 remotePort)
{
    state.Move(TLSSocketState::NeedAccept);
    const char* a = remoteAddr ? remoteAddr : "";
    std::string text(strlen(a) + 16, 0);
    snprintf(text.data(), text.size(), strchr(a, ':') ? "[%s]:%u" : "%s:%u", a, (unsigned)remotePort);
    free(address);
    address = str_dup(text.c_str());
    TLS_LOG("SocketListenResult remoteAddr:%s remotePort:%i", address, remotePort);
    user->SocketListenResult(this, address, remotePort);
}

void TLSSocket::SocketConnectComplete(ISocket* socket)
{
    state.Move(TLSSocketState::Handshake);
    StartHandshake(false);
}

void TLSSocket::SocketAcceptComplete(ISocket* socket)
{
    tcpSocket = socket;
    state.Move(TLSSocketState::Handshake);
    StartHandshake(true);
}

void TLSSocket::StartHandshake(bool asServer)
{
    ssl = GetSSLProvider()->CreateSSLInstance(log, asServer, address, dynamic_cast<ISSLSocketContext*>(context),
                                              serverName);
    // Without an instance the connection cannot be secured: a TLS failure, not a normal close.
    if (!ssl) {
        Fail();
        return;
    }
    HandshakeStep();
}

void TLSSocket::Fail()
{
    state.Move(TLSSocketState::Failed);
    if (tcpSocket) tcpSocket->Shutdown();
}

void TLSSocket::HandshakeStep()
{
    int r = ssl->Handshake();
    if (r == SSL_RESULT_WANT_READ || r == SSL_RESULT_WANT_WRITE) {
        SendSSLData();
        if (state.Is(TLSSocketState::Handshake)) ArmInnerRecv();
    }
    else if (r == SSL_RESULT_DONE) {
        state.Move(TLSSocketState::HandshakeDone);
        SendSSLData();
        if (state.Is(TLSSocketState::HandshakeDone) && outstanding == 0) Established();
    }
    else Fail();
    if (!posts.Open()) CloseIfRequested();
}

// The close notification once the connection is up and no event of ours is pending, then the
// inner shutdown as soon as nothing waits to be sent.
void TLSSocket::CloseIfRequested()
{
    if (state.In(TLSSocketState::HandshakeDone, TLSSocketState::Established) && !posts.Pending() && ssl) {
        state.Move(TLSSocketState::Closing);
        ssl->Shutdown();
    }
    if (ssl) SendSSLData();
    if (tcpSocket && !posts.Pending() && (!ssl || ssl->EncodedDataPending() < 1)) tcpSocket->Shutdown();
}

void TLSSocket::Established()
{
    TLS_LOG("IoExec TLS connection established");
    state.Move(TLSSocketState::Established);
    ArmInnerRecv();
    if (!upgraded && !accepted) {
        const byte* protocol = nullptr;
        unsigned len = 0;
        ssl->GetSelectedALPNProtocol(&protocol, &len);
        std::string selected(protocol ? (const char*)protocol : "", protocol ? len : 0);
        if (!user->SocketCheckALPNProtocol(this, selected.c_str())) {
            // Nothing of the user's goes to a server it refused.
            state.Move(TLSSocketState::AlpnRejected);
            Shutdown();
            return;
        }
    }
    // Data sent during the handshake leaves first, so that a close from inside the callback
    // below cannot overtake it.
    SendQueued();
    if (recvBuf && recvLen && ssl->DecodedDataPending()) Post(EVENT_READ);
    if (upgraded) {
        TLS_LOG("SocketUpgradeToTLSComplete");
        user->SocketUpgradeToTLSComplete(this);
    }
    else if (accepted) {
        TLS_LOG("SocketAcceptComplete");
        user->SocketAcceptComplete(this);
    }
    else {
        TLS_LOG("SocketConnectComplete");
        user->SocketConnectComplete(this);
    }
}

void TLSSocket::SendQueued()
{
    while (!plaintext.empty() && ssl && tcpSocket && state.Is(TLSSocketState::Established)) {
        Plaintext p = plaintext.front();
        plaintext.pop_front();
        SSLSend(p.data, (size_t)p.length);
        free(p.data);
    }
}

void TLSSocket::SendSSLData()
{
    if (!ssl || !tcpSocket) return;
    int n = ssl->EncodedDataPending();
    if (n < 1) return;
    if (outSize < (size_t)n) {
        size_t size = ((size_t)n + outputStep - 1) / outputStep * outputStep;
        free(outBuf);
        outBuf = (byte*)malloc(size);
        outSize = size;
    }
    int m = ssl->ReadEncoded(outBuf, outSize);
    if (m >= 1) {
        outstanding++;
        tcpSocket->Send(outBuf, (size_t)m);
    }
    else if (m == SSL_RESULT_CLOSED) {
        TLS_LOG("SendSSLData ssl->ReadEncoded() close");
        tcpSocket->Shutdown();
    }
    else if (m == SSL_RESULT_ERROR) {
        TLS_LOG("SendSSLData ssl->ReadEncoded() failed");
        Fail();
    }
}

void TLSSocket::Send(const void* buf, size_t len)
{
    // Nothing goes out before the connection is up or once the close was asked for, but each
    // Send has its result.
    if (!posts.Open() || !tcpSocket || !ssl) {
        Post(EVENT_SEND_RESULT);
        return;
    }
    TLS_LOG("Send len:%i", (int)len);
    SocketHexDump(log, logFlag, buf, len);
    if (Server()) ASSERT("TLSSocket::Send called for socket that is initialized as server");
    sendsOwed++;
    if (state.Is(TLSSocketState::Established)) {
        SSLSend(buf, len);
        return;
    }
    Plaintext p = {len, (byte*)malloc(len ? len : 1)};
    if (len) memcpy(p.data, buf, len);
    plaintext.push_back(p);
}

void TLSSocket::SSLSend(const void* data, size_t len)
{
    if (len == 0) {
        // Still one result for the Send.
        outstanding++;
        tcpSocket->Send(inBuf, 0);
        return;
    }
    const byte* p = (const byte*)data;
    while (len) {
        int r = ssl->WriteDecoded(p, len);
        if (r <= 0) {
            // The data cannot go out: the connection fails instead of losing it silently.
            TLS_LOG("SSLSend ssl->WriteEncoded() failed");
            Fail();
            return;
        }
        p += r;
        len -= (size_t)r;
    }
    SendSSLData();
}

void TLSSocket::SocketSendResult(ISocket* socket)
{
    // A Send made on the connection before its upgrade: the result goes to the same user.
    if (state.Is(TLSSocketState::Offline)) {
        TLS_LOG("SocketSendResult");
        user->SocketSendResult(this);
        return;
    }
    if (outstanding) outstanding--;
    if (state.Is(TLSSocketState::Established) && posts.Open() && sendsOwed) {
        sendsOwed--;
        TLS_LOG("SocketSendResult");
        user->SocketSendResult(this);
    }
    if (ssl) SendSSLData();
    if (posts.Open()) {
        if (state.Is(TLSSocketState::HandshakeDone) && outstanding == 0) Established();
        return;
    }
    if (posts.Pending() || (ssl && ssl->EncodedDataPending() > 0)) return;
    if (tcpSocket) tcpSocket->Shutdown();
}

void TLSSocket::SocketRecvResult(ISocket* socket, void* buf, size_t len)
{
    innerArmed = false;
    if (!ssl) return;
    int taken = len ? ssl->WriteEncoded(buf, len) : 0;
    if (taken != (int)len) {
        TLS_LOG("SocketRecvResult number of ssl->WriteEncoded() bytes is %u bytes, but should be %u", (unsigned)taken,
                (unsigned)len);
        TLS_LOG("SocketRecvResult closing connection because of data inconsistency");
        tcpSocket->Shutdown();
        return;
    }
    if (state.Is(TLSSocketState::Handshake)) HandshakeStep();
    else if (state.In(TLSSocketState::Established, TLSSocketState::Closing)) ReadSSLData();
}

void TLSSocket::SocketRecvCanceled(ISocket* socket, void* buf)
{
    innerArmed = false;
}

void TLSSocket::ArmInnerRecv()
{
    if (innerArmed || !tcpSocket) return;
    innerArmed = true;
    tcpSocket->Recv(inBuf, sizeof(inBuf), true);
}

void TLSSocket::GiveBackBuffer(bool canceled)
{
    void* buf = recvBuf;
    size_t len = received;
    recvBuf = nullptr;
    recvLen = 0;
    received = 0;
    if (canceled) {
        TLS_LOG("SocketRecvCanceled");
        user->SocketRecvCanceled(this, buf);
        return;
    }
    TLS_LOG("SocketRecvResult len:%i", (int)len);
    SocketHexDump(log, logFlag, buf, len);
    user->SocketRecvResult(this, buf, len);
}

bool TLSSocket::ReadSSLData()
{
    int r = 0;
    if (!posts.Open()) {
        // Only the peer's close notification matters now.
        do r = ssl->ReadDecoded(inBuf, sizeof(inBuf));
        while (r > 0 && ssl->DecodedDataPending());
    }
    else if (recvBuf) {
        for (;;) {
            r = ssl->ReadDecoded(recvBuf + received, recvLen - received);
            if (r <= 0) break;
            received += (size_t)r;
            if (recvPartial || received == recvLen) {
                if (!ssl->DecodedDataPending() && tcpSocket && state.Is(TLSSocketState::Established)) ArmInnerRecv();
                GiveBackBuffer(false);
                return true;
            }
            if (!ssl->DecodedDataPending()) break;
        }
    }
    // Once the connection is gone the socket stays only while read data waits for a buffer.
    if (!tcpSocket) return posts.Open() && !recvBuf && DataWaiting();
    if (r == SSL_RESULT_CLOSED) {
        TLS_LOG("ReadSSLData ssl->ReadDecoded() close");
        tcpSocket->Shutdown();
    }
    else if (r == SSL_RESULT_ERROR) {
        TLS_LOG("ReadSSLData ssl->ReadDecoded() failed");
        Fail();
    }
    else ArmInnerRecv();
    return true;
}

// Once the connection is gone only data the peer sent before its close still waits, not the
// rest of the close itself.
bool TLSSocket::DataWaiting()
{
    if (!ssl) return false;
    return tcpSocket ? ssl->DecodedDataPending() : ssl->DecodedDataReadable();
}

void TLSSocket::Recv(void* buf, size_t len, bool partial)
{
    TLS_LOG("Recv len:%i recvPartial:%i", (int)len, partial);
    if (recvBuf) ASSERT("TLSSocket::Recv called with an already set receive buffer");
    if (Server()) ASSERT("TLSSocket::Recv called for socket that is initialized as server");
    recvBuf = (byte*)buf;
    recvLen = len;
    received = 0;
    recvPartial = partial;
    if (!posts.Open()) return;
    if (len == 0) {
        Post(EVENT_RECV_ZERO);
        return;
    }
    if (ssl && state.Is(TLSSocketState::Established)) {
        // Without the connection the read also ends the socket once nothing is left.
        if (!tcpSocket || ssl->DecodedDataPending()) Post(EVENT_READ);
        return;
    }
    TLS_LOG("Recv ignored, tcpSocket:%08x state:%s ssl:%08x", SocketLogId(tcpSocket), state.Name(), SocketLogId(ssl));
}

void TLSSocket::Shutdown()
{
    if (!posts.Open()) return;
    TLS_LOG("Shutdown");
    // Without the connection the close follows from a later pass; with it, once the inner socket
    // has ended.
    posts.Request();
    if (!tcpSocket) return;
    // Reading on lets the peer's close notification arrive.
    if (state.Is(TLSSocketState::HandshakeDone) || (state.Is(TLSSocketState::Established) && !innerArmed))
        ArmInnerRecv();
    CloseIfRequested();
}

void TLSSocket::SocketShutdown(ISocket* socket, shutdownReason innerReason)
{
    if (state.In(TLSSocketState::HandshakeDone, TLSSocketState::Handshake))
        TLS_LOG("SocketShutdown unexpected %d", (int)innerReason);
    if (state.Is(TLSSocketState::AlpnRejected)) reason = SOCKET_SHUTDOWN_ALPN_REJECTED;
    else if (state.Is(TLSSocketState::Failed)) reason = SOCKET_SHUTDOWN_TLS_FAILED;
    else reason = innerReason;
    delete tcpSocket;
    tcpSocket = nullptr;
    innerArmed = false;
    // What the peer sent before its close is read out first, as over a plain connection.
    if (state.Is(TLSSocketState::Established) && posts.Open() && DataWaiting()) {
        if (recvBuf && recvLen) Post(EVENT_READ);
        return;
    }
    if (posts.Open()) posts.Force();
    else posts.CheckClose();
}

// The connection is gone: the close waits only for the posted results.
bool TLSSocket::CloseReady()
{
    return !tcpSocket;
}

void TLSSocket::AnswerOperations()
{
    // Data that will not go out any more: each of its Sends still has its result.
    for (Plaintext& p : plaintext) free(p.data);
    plaintext.clear();
    for (; sendsOwed; sendsOwed--) Post(EVENT_SEND_RESULT);
}

void TLSSocket::FinalClose()
{
    if (ssl) ssl->MarkShutdown();
    state.Move(TLSSocketState::Offline);
    if (recvBuf) GiveBackBuffer(true);
    shutdownReason r = reason;
    reason = SOCKET_SHUTDOWN_NORMAL;
    TLS_LOG("SocketShutdown reason:%i", (int)r);
    // The user may delete the socket from here on.
    user->SocketShutdown(this, r);
}

void TLSSocket::PostedCall(unsigned event)
{
    switch ((Event)event) {
    case EVENT_UPGRADE:
        if (state.Is(TLSSocketState::Offline)) {
            state.Move(TLSSocketState::Handshake);
            StartHandshake(accepted);
        }
        break;
    case EVENT_SEND_RESULT:
        TLS_LOG("SocketSendResult");
        user->SocketSendResult(this);
        break;
    case EVENT_RECV_ZERO:
        if (recvBuf) GiveBackBuffer(false);
        // A close requested meanwhile waited for this event.
        if (posts.Open()) return;
        break;
    case EVENT_READ:
        if (ssl && state.In(TLSSocketState::Established, TLSSocketState::Closing)) {
            if (!ReadSSLData()) {
                posts.Force();
                return;
            }
        }
        else TLS_LOG("IoExec ignored state:%s ssl:%08x", state.Name(), SocketLogId(ssl));
        break;
    }
    if (posts.Pending()) return;
    if (posts.Open() && (state.Is(TLSSocketState::HandshakeDone) || (state.Is(TLSSocketState::Established) && DataWaiting())))
        return;
    if (!tcpSocket) posts.Force();
    else if (!posts.Open()) CloseIfRequested();
}
