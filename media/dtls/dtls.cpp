#include "media/dtls/dtls.h"

#include <cstring>

#include "media/dtls/dtls_records.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/log/instance_log.h"

namespace {

// Digests are compared in constant time.
bool SameBytes(const byte* a, const byte* b, size_t n)
{
    byte diff = 0;
    for (size_t i = 0; i < n; i++) diff |= a[i] ^ b[i];
    return diff == 0;
}

}  // namespace

Dtls::Dtls(IoMux* ioMux, UDtls* user, unsigned id, IInstanceLog* log)
    : log(log), user(user), id(id), sendBuffer(512),
      state(dtlsStates, DtlsState::Idle, {"DTLS", this, log, DTLS_LOG_FLAG}),
      posts(ioMux, this, {"DTLS", this, log, DTLS_LOG_FLAG})
{
    user->dtlsDisabled = false;
}

Dtls::~Dtls()
{
    delete instance;
}

void Dtls::Post(unsigned kind, int error)
{
    posts.Post((connection & 0x3FFFFFF) << 5 | (unsigned)error << 1 | kind);
}

void Dtls::PostedCall(unsigned call)
{
    if (call >> 5 != (connection & 0x3FFFFFF)) {
        InstanceLogPrintf(log, DTLS_LOG_FLAG, "DTLS(%p)::PostedCall %s superseded", this,
                          (call & 1) == postConnected ? "connected" : "closed");
        return;
    }
    if ((call & 1) == postConnected) IoExec(nullptr);
    else user->dtlsConnectionClosed(id, (int)(call >> 1 & 0xF));
}

void Dtls::IoExec(void*)
{
    user->dtlsConnected(id);
}

void Dtls::Reset()
{
    if (context) {
        connection++;
        context = nullptr;
        delete instance;
        instance = nullptr;
        paused = associated = false;
        options = 0;
        memset(peerAddress, 0, sizeof(peerAddress));
        peerPort = 0;
        ownCookie.clear();
        lastReceived.clear();
        remoteFingerprint.clear();
        fingerprintVerified = false;
        flight.clear();
        retransmitCount = 0;
        retransmitLimit = 4;
        timeout = 1000;
        user->dtlsTimerStop(id);
    }
    state.Move(DtlsState::Idle);
}

void Dtls::dtlsInitialize(const byte* fingerprint, size_t length)
{
    Debug::Instance()->Printf("DTLS(%p)::dtlsInitialize fingerprint=%s", this, fingerprint ? "true" : "false");
    Reset();
    if (fingerprint) {
        user->dtlsInitialized(id, fingerprint, length > 32 ? 32 : length);
        return;
    }
    Debug::Instance()->Printf("DTLS(%p)::Initialized DISABLED", this);
    user->dtlsDisabled = true;
    user->dtlsInitialized(id, nullptr, 0);
}

void Dtls::dtlsConnect(bool isServer, unsigned opts, const char* remoteAddress, ISSLSocketContext* ctx,
                       const byte* fingerprint, u8 fingerprintLength, bool isPaused)
{
    Debug::Instance()->Printf("DTLS(%p)::dtlsConnect %s options=%x fingerprintLen=%d remoteAddress=%s", this,
                              isServer ? "SERVER" : "CLIENT", opts, fingerprintLength,
                              remoteAddress ? remoteAddress : "");
    Reset();
    server = isServer;
    context = ctx;
    options = opts;
    paused = isPaused;
    remoteFingerprint.assign(fingerprint, fingerprint + (fingerprint ? fingerprintLength : 0));
    Debug::Instance()->Printf("DTLS(%p)::dtlsConnect ssl context %p!", this, (void*)ctx);
    instance = GetSSLProvider()->CreateSSLInstance(log, server, remoteAddress ? remoteAddress : "", ctx, nullptr);
    if (!instance) {
        Debug::Instance()->Printf("DTLS(%p)::dtlsConnect Failed to create ssl instance!", this);
        context = nullptr;
        // Nothing had started: the failure is reported all the same, from a later pass.
        Post(postClosed, DTLS_NO_INSTANCE);
        return;
    }
    instance->SetUserData(this);
    instance->SetMTU(handshakeMtu);
    retransmitCount = 0;
    retransmitLimit = 4;
    timeout = 1000;
    sentAfterHandshake = false;
    if (server) {
        state.Move(DtlsState::Handshaking);
        if (!paused) user->dtlsTimerStart(id, 5000);
        return;
    }
    if (paused) return;
    state.Move(DtlsState::Handshaking);
    StartClientFlight();
}

void Dtls::StartClientFlight()
{
    flight.clear();
    retransmitCount = 0;
    retransmitLimit = 9;
    timeout = 20;
    DoSSLHandshake();
    // Sending the flight started the timer already.
    if (context && state.Is(DtlsState::Handshaking) && flight.empty()) user->dtlsTimerStart(id, timeout);
}

void Dtls::dtlsUnpause()
{
    if (!context || !paused) return;
    Debug::Instance()->Printf("DTLS(%p)::dtlsUnpause", this);
    paused = false;
    state.Move(DtlsState::Handshaking);
    if (server) user->dtlsTimerStart(id, 5000);
    else StartClientFlight();
}

void Dtls::DoSSLHandshake()
{
    InstanceLogPrintf(log, DTLS_LOG_FLAG, "DTLS(%p)::DoSSLHandshake", this);
    int r = instance->Handshake();
    if (r == SSL_RESULT_WANT_READ || r == SSL_RESULT_WANT_WRITE) {
        SendSSLData();
        return;
    }
    if (r != SSL_RESULT_DONE) {
        Close(DTLS_HANDSHAKE_FAILED);
        return;
    }
    if (!fingerprintVerified) {
        Close(DTLS_HANDSHAKE_FAILED);
        return;
    }
    if (instance->EncodedDataPending() > 0) SendSSLData();
    if (!context) return;
    Debug::Instance()->Printf("DTLS(%p)::DoSSLHandshake Done!", this);
    state.Move(DtlsState::Connected);
    if (!server) {
        // A server keeps its last flight and its timer, to repeat its final flight.
        flight.clear();
        retransmitCount = 0;
        retransmitLimit = 4;
        timeout = 1000;
        user->dtlsTimerStop(id);
    }
    Post(postConnected);
    instance->SetMTU(connectedMtu);
    lastReceived.clear();
}

void Dtls::ExtractSrtpKeys(const byte* keyingMaterial, const char* profile, const byte* peerFingerprint,
                           size_t peerFingerprintLen)
{
    Debug::Instance()->Printf("DTLS(%p)::ExtractSrtpKeys to user=%p", this, (void*)user);
    if (!peerFingerprint || peerFingerprintLen != remoteFingerprint.size() ||
        !SameBytes(peerFingerprint, remoteFingerprint.data(), peerFingerprintLen))
        return;
    fingerprintVerified = true;
    user->dtlsSrtpKeys(id, keyingMaterial, profile);
}

void Dtls::SendSSLData()
{
    InstanceLogPrintf(log, DTLS_LOG_FLAG, "DTLS(%p)::SendSSLData state=%s", this, state.Name());
    int pending = instance->EncodedDataPending();
    if (pending > (int)sendBuffer.size()) sendBuffer.resize(((size_t)pending + 511) / 512 * 512);
    int n = instance->ReadEncoded(sendBuffer.data(), sendBuffer.size());
    if (n == SSL_RESULT_CLOSED) {
        Debug::Instance()->Printf("DTLS(%p)::SendSSLData OP_SSL_CLOSE", this);
        Close(DTLS_CLOSED_BY_PEER);
        return;
    }
    if (n == SSL_RESULT_ERROR) {
        Debug::Instance()->Printf("DTLS(%p)::SendSSLData OP_SSL_ERROR ssl->ReadEncoded() failed", this);
        Close(DTLS_READ_ENCODED_FAILED);
        return;
    }
    if (n < 1) {
        InstanceLogPrintf(log, DTLS_LOG_FLAG, "DTLS(%p)::SendSSLData ReadEncoded %d queue %d", this, n,
                          !flight.empty());
        return;
    }
    const byte* data = sendBuffer.data();
    if (data[0] == DTLS_HANDSHAKE) ParseTxHandshakeMessage(data, (size_t)n);
    if (state.Is(DtlsState::Handshaking)) {
        flight.assign(data, data + n);
        retransmitCount = 0;
        retransmitLimit = 9;
        timeout = 20;
        sentAfterHandshake = true;
    }
    SendSSLDataChunks(data, (size_t)n);
}

void Dtls::SendSSLDataChunks(const byte* data, size_t n)
{
    if (data[0] != DTLS_HANDSHAKE) {
        user->dtlsSend(id, data, n);
        return;
    }
    DtlsCutDatagrams(data, n, handshakeMtu, [&](size_t off, size_t len) {
        InstanceLogPrintf(log, DTLS_LOG_FLAG, "DTLS(%p)::SendSSLDataChunks type=%d dOff=%d rLen=%d", this, data[off],
                          (int)off, (int)len);
        user->dtlsSend(id, data + off, len);
    });
    user->dtlsTimerStart(id, timeout);
}

void Dtls::ResendFlight()
{
    if (flight.empty()) user->dtlsTimerStart(id, timeout);
    else SendSSLDataChunks(flight.data(), flight.size());
}

void Dtls::dtlsTimeout()
{
    if (!context) return;
    InstanceLogPrintf(log, DTLS_LOG_FLAG, "DTLS(%p)::dtlsTimeout state=%s cnt=%d", this, state.Name(),
                      retransmitCount);
    if (state.Is(DtlsState::Idle)) return;
    if (state.Is(DtlsState::Connected)) {
        if (retransmitCount > 1) return;
    }
    else if (retransmitCount >= retransmitLimit) {
        Close(DTLS_RETRANSMIT_LIMIT);
        return;
    }
    retransmitCount++;
    timeout *= 2;
    ResendFlight();
}

void Dtls::ParseTxHandshakeMessage(const byte* data, size_t n)
{
    ByteReader r(data, n);
    const byte* cookie = nullptr;
    size_t length = 0;
    if (DtlsHelloVerifyCookie(r, &cookie, &length)) {
        ownCookie.assign(cookie, cookie + length);
        InstanceLogPrintf(log, DTLS_LOG_FLAG, "DTLS(%p)::ParseTxHelloVerifyRequest cookieLen=%d len=%d", this,
                          (int)length, (int)n);
    }
}

void Dtls::ParseRxHandshakeMessage(const ByteReader& record)
{
    int type = DtlsHandshakeType(record);
    if (type == DTLS_SERVER_HELLO_DONE) {
        InstanceLogPrintf(log, DTLS_LOG_FLAG, "DTLS(%p)::ParseRxServerHelloDone", this);
        associated = true;
        return;
    }
    const byte* cookie = nullptr;
    size_t length = 0;
    if (type != DTLS_CLIENT_HELLO || !DtlsClientHelloCookie(record, &cookie, &length)) return;
    if (!ownCookie.empty() && length == ownCookie.size()) {
        if (SameBytes(cookie, ownCookie.data(), length)) associated = true;
        else Debug::Instance()->Printf("DTLS(%p)::ParseRxClientHello failed to check cookie cookieLen=%d", this,
                                       (int)length);
    }
    InstanceLogPrintf(log, DTLS_LOG_FLAG, "DTLS(%p)::ParseRxClientHello cookieLen=%d rxCookieLen=%d associated=%d",
                      this, (int)ownCookie.size(), (int)length, associated);
}

void Dtls::sendApplicationData(const byte* data, size_t length)
{
    if (!context || !state.Is(DtlsState::Connected)) {
        Debug::Instance()->Printf("DTLS(%p)::sendApplicationData Write ApplicationData FAILED (wrong state)", this);
        return;
    }
    InstanceLogPrintf(log, DTLS_LOG_FLAG, "DTLS(%p)::sendApplicationData Write ApplicationData", this);
    if (length == 0) {
        user->dtlsSend(id, data, 0);
        return;
    }
    int r = instance->WriteDecoded(data, length);
    if (r > 0) SendSSLData();
    else if (r < 0) InstanceLogPrintf(log, LOG_FLAG_TLS, "DTLS(%p,%p)::SSLSend ssl->WriteEncoded() failed", this, (void*)user);
}

void Dtls::Close(int error)
{
    if (!context) return;
    Debug::Instance()->Printf("DTLS(%p)::Close error=%d", this, error);
    bool wasActive = !state.Is(DtlsState::Idle);
    // Ending the connection drops a connected report not yet delivered: the close replaces it.
    Reset();
    closed = true;
    if (wasActive) Post(postClosed, error);
}

void Dtls::Abort()
{
    if (!context && state.Is(DtlsState::Idle)) return;
    Debug::Instance()->Printf("DTLS(%p)::Abort connect context=%p", this, (void*)context);
    Reset();
}
