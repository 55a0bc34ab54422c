#pragma once
// The DTLS endpoint of one media flow (RTP or RTCP): runs the handshake over datagrams that its
// user (the media channel) sends and receives, retransmits its flights on the user's timer,
// binds itself to the peer's transport address once the peer has proven itself, checks the
// peer's certificate against the signalled fingerprint, hands over the DTLS-SRTP keying material
// and then carries application data (SCTP) both ways. The cryptography is a provider instance
// driven through its memory buffers; the endpoint touches no socket and no timer itself.
//
//   Idle --dtlsConnect (server, or client not paused)--> Handshaking --finished, fingerprint
//     ^   \--dtlsConnect (paused client)--> Idle          |             matched--> Connected
//     |                                     dtlsUnpause --/                          |
//     \---------------- Close (reported) / Abort (not reported) ---------------------/
//
// The connected and closed reports reach the user from a later loop pass, never from inside the
// call that caused them. A connected report still pending when its connection ends (Close, Abort,
// a new dtlsConnect) is dropped, and so is a closed report when a later connection is aborted or
// replaced; destruction drops all. The user does not delete the endpoint inside a report.
#include <cstddef>
#include <vector>

#include "sdk/common/base/types.h"
#include "sdk/common/log/log_flags.h"
#include "sdk/common/loop/io_exec.h"
#include "sdk/common/loop/posted_calls.h"
#include "sdk/common/service/openssl_shared/ssl.h"
#include "sdk/common/state/state_machine.h"

class IoMux;
class IInstanceLog;
class ByteReader;

// Instance-log flag of the endpoint's lines.
constexpr u64 DTLS_LOG_FLAG = LOG_FLAG_DTLS;

// Errors of dtlsConnectionClosed.
enum : int {
    DTLS_CLOSED = 0,               // close_notify, or Close by the owner
    DTLS_RETRANSMIT_LIMIT = 1,
    DTLS_FATAL_ALERT = 2,
    DTLS_HANDSHAKE_FAILED = 3,     // also a peer certificate that does not match the fingerprint
    DTLS_READ_ENCODED_FAILED = 6,
    DTLS_DATA_INCONSISTENT = 7,    // or decryption failed
    DTLS_CLOSED_BY_PEER = 8,
    DTLS_NO_INSTANCE = 9,
};

class UDtls {
public:
    // Set by the endpoint when it is initialized without a fingerprint.
    bool dtlsDisabled = false;

    virtual void dtlsInitialized(unsigned id, const byte* fingerprint, size_t length) = 0;
    virtual void dtlsConnected(unsigned id) = 0;
    // (Re)starts the endpoint's one timer; on expiry the user calls dtlsTimeout.
    virtual void dtlsTimerStart(unsigned id, unsigned ms) = 0;
    virtual void dtlsTimerStop(unsigned id) = 0;
    virtual void dtlsConnectionClosed(unsigned id, int error) = 0;
    // One datagram to the peer.
    virtual void dtlsSend(unsigned id, const byte* data, size_t length) = 0;
    // Decrypted application data in a malloc'ed buffer that passes to the user.
    virtual void DtlsRecvApplicationData(unsigned id, byte* buffer, size_t length) = 0;
    // 60 bytes (client key, server key, client salt, server salt) and the SRTP profile name.
    virtual void dtlsSrtpKeys(unsigned id, const byte* keyingMaterial, const char* profile) = 0;

protected:
    ~UDtls() = default;
};

class IDtls {
public:
    virtual ~IDtls() {}
    virtual void dtlsInitialize(const byte* fingerprint, size_t length) = 0;
    // remoteAddress: the peer's address text (the DTLS cookie's key); null is the empty text.
    virtual void dtlsConnect(bool server, unsigned options, const char* remoteAddress, ISSLSocketContext* context,
                             const byte* remoteFingerprint, u8 remoteFingerprintLength, bool paused) = 0;
    virtual void dtlsUnpause() = 0;
    virtual void dtlsTimeout() = 0;
    virtual void Close() = 0;
    // The caller keeps its buffer.
    virtual void sendApplicationData(const byte* data, size_t length) = 0;
    // True when the datagram was taken as DTLS; address is 16 bytes.
    virtual bool dtlsRecv(const byte* data, size_t length, const byte* address, u16 port) = 0;
    // The peer now sends from address (16 bytes), another of its own that ICE chose: an
    // association follows it.
    virtual void dtlsPeerMoved(const byte* address, u16 port) = 0;
    virtual void Abort() = 0;
};

enum class DtlsState { Idle, Handshaking, Connected, Count };

constexpr StateTable<DtlsState> dtlsStates = {
    {DtlsState::Idle, "Idle", {DtlsState::Handshaking}},
    {DtlsState::Handshaking, "Handshaking", {DtlsState::Connected, DtlsState::Idle}},
    {DtlsState::Connected, "Connected", {DtlsState::Idle}},
};

class Dtls : public IDtls, public UIoExec, private USSLSocketContext, private UPostedCalls {
public:
    Dtls(IoMux* ioMux, UDtls* user, unsigned id, IInstanceLog* log);
    ~Dtls() override;

    void dtlsInitialize(const byte* fingerprint, size_t length) override;
    void dtlsConnect(bool server, unsigned options, const char* remoteAddress, ISSLSocketContext* context,
                     const byte* remoteFingerprint, u8 remoteFingerprintLength, bool paused) override;
    void dtlsUnpause() override;
    void dtlsTimeout() override;
    void Close() override { Close(DTLS_CLOSED); }
    void sendApplicationData(const byte* data, size_t length) override;
    bool dtlsRecv(const byte* data, size_t length, const byte* address, u16 port) override;
    void dtlsPeerMoved(const byte* address, u16 port) override;
    void Abort() override;

    DtlsState State() const { return state.Get(); }
    bool Associated() const { return associated; }

    static constexpr unsigned handshakeMtu = 1180;
    static constexpr unsigned connectedMtu = 1240;

    // The connected report, run by PostedCall.
    void IoExec(void* data) override;

private:
    // UPostedCalls: the reports. A call is its kind, the close's error and the connection it
    // belongs to; the endpoint has no close of its own to report.
    enum : unsigned { postConnected = 0, postClosed = 1 };
    void Post(unsigned kind, int error = 0);
    void PostedCall(unsigned call) override;
    void FinalClose() override {}

    void ExtractSrtpKeys(const byte* keyingMaterial, const char* profile, const byte* peerFingerprint,
                         size_t peerFingerprintLen) override;
    void Reset();
    void Close(int error);
    void StartClientFlight();
    void DoSSLHandshake();
    void SendSSLData();
    void SendSSLDataChunks(const byte* data, size_t n);
    void ResendFlight();
    void ParseTxHandshakeMessage(const byte* data, size_t n);
    void ParseRxHandshakeMessage(const ByteReader& record);
    void ReadSSLData();
    void ReadEncryptedAlert();
    void ReadChangeCipherSpec();
    void ReadAlert(ByteReader fragment);

    IInstanceLog* log;
    UDtls* user;
    unsigned id;
    ISSLSocketContext* context = nullptr;
    ISSLInstance* instance = nullptr;
    bool server = false;
    std::vector<byte> sendBuffer;
    StateMachine<DtlsState> state;
    unsigned options = 0;
    bool paused = false;
    bool associated = false;
    byte peerAddress[16] = {};
    u16 peerPort = 0;
    int retransmitCount = 0;
    int retransmitLimit = 4;
    unsigned timeout = 1000;
    std::vector<byte> flight;  // the last handshake output sent (possibly several records)
    bool sentAfterHandshake = false;
    std::vector<byte> ownCookie;
    std::vector<byte> lastReceived;
    std::vector<byte> remoteFingerprint;
    bool fingerprintVerified = false;
    bool closed = false;  // set by Close inside the current dtlsRecv
    PostedCalls posts;
    unsigned connection = 0;  // grows whenever a live connection ends, dropping its pending reports
};
