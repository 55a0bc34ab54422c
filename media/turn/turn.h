#pragma once
// The TURN client of one component (RTP or RTCP) of a media channel: obtains an allocation with
// long-term credentials, keeps it alive with Refresh requests, binds a channel number to every
// peer it sends to, frames data as ChannelData and releases the allocation. It owns no socket
// and no timer: its messages and its one timer go through TurnUser, which the channel
// implements. Permissions come only from ChannelBind; there are no Send or Data indications.
//
//   Idle --startAllocation--> Allocating --tick--> AllocateRepeating
//   Idle --turnTcpConnecting--> TcpConnecting --startAllocation--> Allocating
//   Allocating, AllocateRepeating --401--> Authorizing
//   AllocateRepeating, Authorizing --437, the user moved to a new local port--> Allocating
//   Allocating, AllocateRepeating, Authorizing --success--> Allocated (a Refresh every 5 s)
//   Allocated --bind--> Binding --all bindings answered--> Bound --tick--> Refreshing
//   Refreshing --Refresh answered--> Binding;  Refreshing --all answered--> RefreshPending
//   RefreshPending --Refresh answered--> Bound
//   Authorizing and every allocated state --releaseAllocation--> Releasing --confirmed--> Idle
//   every state --failure, TCP closed, release given up--> Idle
//
// TurnAllocated, TurnReleased and turnFailed reach the user from a later loop pass, never from
// inside the call that caused them, in the order they happened; deleting the client drops
// those still pending. TurnSend must not call back into the client.
#include <vector>

#include "sdk/common/base/types.h"
#include "sdk/common/log/log_flags.h"
#include "sdk/common/loop/posted_calls.h"
#include "sdk/common/state/state_machine.h"

class IoMux;
class IIoMuxClock;
class IInstanceLog;
class ISocket;

// Instance-log flag of every line of the client.
constexpr u64 TURN_LOG_FLAG = LOG_FLAG_TURN;

// Errors of turnFailed besides the server's codes (class * 256 + number).
enum : int {
    TURN_FAILED_NOT_REACHED = 0,          // "Server not reached"
    TURN_FAILED_ALLOCATION = 1,           // "Allocation failed"
    TURN_FAILED_ALLOCATE_NO_CODE = 2,     // "Abnormal release after allocation"
    TURN_FAILED_REFRESH_NO_CODE = 3,      // "Abnormal release after refresh"
    TURN_FAILED_SHUTDOWN = 4,             // "Abnormal shutdown"
};

// The channel's side of a client. context is what the client was constructed with.
class TurnUser {
public:
    // One message to the server; the client keeps its buffer.
    virtual void TurnSend(void* context, const byte* data, int len) = 0;
    // (Re)starts the client's one timer; on expiry the user calls Turn::TimerOnTimeout.
    virtual void TurnTimerStart(void* context, unsigned ms) = 0;
    virtual void TurnTimerStop(void* context) = 0;
    // The relayed and mapped addresses and ports are set.
    virtual void TurnAllocated(void* context) = 0;
    virtual void TurnReleased(void* context) = 0;
    virtual void turnFailed(void* context, int error, const char* text) = 0;
    // The server holds an allocation for the client's 5-tuple already (437 to an Allocate):
    // true when the user moved the client to a new local port, from which its next message goes
    // out; false leaves the allocation to fail.
    virtual bool TurnNewLocalPort(void* context) = 0;

    // Copies the credentials the clients present (null clears).
    void SetTurnCredentials(const char* user, const char* password);
    const char* TurnUsername() const { return turnUsername; }
    const char* TurnPassword() const { return turnPassword; }

protected:
    // Wipes and frees the password.
    ~TurnUser();

private:
    char* turnUsername = nullptr;
    char* turnPassword = nullptr;
};

enum class TurnState {
    Idle,
    Allocating,         // first Allocate sent
    AllocateRepeating,  // Allocate without credentials repeated
    Authorizing,        // Allocate with credentials repeated
    Allocated,          // a Refresh every 5 s
    Bound,              // channels bound; the next tick starts a refresh cycle
    Refreshing,         // the cycle's Refresh and ChannelBinds sent
    Binding,            // Refresh answered (or a first binding started), bindings pending
    RefreshPending,     // bindings answered, Refresh pending
    Releasing,          // Refresh with LIFETIME 0 sent
    TcpConnecting,      // waiting for the TCP connection to the server
    Count,
};

enum class TurnBinding : byte {
    NotBound,  // a ChannelBind is due
    Bound,
    Failed,
    Free,
};

// A peer entry; entry i carries channel TURN_FIRST_CHANNEL + i.
struct TurnPeer {
    byte address[16];
    u64 stamp;  // ms on the client's clock: a free entry takes a new peer only from then on
    u16 port;
    TurnBinding binding;
};

constexpr u16 TURN_FIRST_CHANNEL = 0x4000;

class Turn final : private UPostedCalls {
public:
    // index: 0 RTP, 1 RTCP.
    Turn(IoMux* loop, IInstanceLog* log, TurnUser* user, void* context, byte index);
    ~Turn();
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    // flags: the request flags of the Allocate (bits 24-31 transport, EVEN-PORT, token,
    // TURN_FLAG_SLOW for the slow-network timing).
    void startAllocation(u32 flags);
    void turnTcpConnecting();
    void turnTcpShutdown();
    void releaseAllocation();
    // Frees every peer entry (before a new connect).
    void resetPeers();
    // Binds the peer (address 16 bytes) to its channel and rebinds the others.
    bool bind(const byte* address, u16 port);
    // An allocation is being obtained.
    bool isActive() const;
    // An Allocate, Refresh or ChannelBind answer with a consistent length, while not idle.
    bool isTurnResponse(const byte* packet, int len) const;
    // True when the packet was such an answer, whatever became of it. The socket and addresses
    // serve the log.
    bool iceTurnRecv(ISocket* socket, const byte* remoteAddress, u16 remotePort, u16 localPort,
                     const byte* localAddress, const byte* packet, int len);
    // Data for a peer: as ChannelData once allocated, queued while allocating. The caller
    // keeps its data.
    void stunSend(const byte* data, int len, const byte* address, u16 port);
    // Length of the first complete frame (STUN message or padded ChannelData) of a TCP
    // stream, 0 while incomplete.
    static int tcpFrameLength(const byte* buffer, int len);
    // The user's timer of this client expired.
    void TimerOnTimeout();

    TurnState State() const { return state.Get(); }
    const std::vector<TurnPeer>& Peers() const { return peers; }
    size_t PeerCapacity() const { return peerCapacity; }
    // The monotonic system clock unless a test sets its own.
    void SetClock(IIoMuxClock* c) { clock = c; }

    // Written by the channel.
    byte serverAddress[16] = {};
    u16 serverPort = 0;
    byte alternateServerAddress[16] = {};
    u16 alternateServerPort = 0;
    // Received by the RTP client; the channel copies it into the RTCP client.
    byte reservationToken[8] = {};
    // From the Allocate answer.
    byte relayedAddress[16] = {};
    u16 relayedPort = 0;
    byte mappedAddress[16] = {};
    u16 mappedPort = 0;
    // From ALTERNATE-SERVER of a 300 answer.
    byte alternateAddress[16] = {};
    u16 alternatePort = 0;

private:
    // What an answer carried, read into copies that count only once it is accepted.
    struct Answer;

    // UPostedCalls: the reports.
    void PostedCall(unsigned call) override;
    void FinalClose() override {}

    void Log(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));
    u64 Now() const;
    bool Slow() const;
    void NewTransaction();
    // The first Allocate, without credentials, under a new transaction.
    void SendFirstAllocate(const char* where);
    // A 437: the Allocate again from a new local port, while the user can give one.
    bool MoveLocalPort(const Answer& a);
    byte* BuildAllocate(bool credentials, int* len);
    byte* BuildRefresh(bool release, int* len);
    byte* BuildChannelBind(size_t entry, int* len);
    // Sends and frees msg: twice over UDP when twice, else once.
    void Send(byte* msg, int len, bool twice);
    void TimerStart(unsigned ms);
    void SendTimerRequests();
    void SendPendingBindings();
    void AllocationFailed();
    void clearAllocation();
    void ReportAllocated();
    void ReportFailed(int error, bool serverCode);

    static bool Acceptable(const Answer& a, bool ok, bool credentialed);
    void Adopt(Answer& a);
    void RecvAllocate(const byte* packet, int len);
    void AllocateSucceeded(Answer& a);
    void AllocateError(const Answer& a);
    void RecvRefresh(const byte* packet, int len);
    void RecvChannelBind(const byte* packet, int len);
    // Ends the cycle's wait once no peer waits for its binding.
    void BindingAnswered();

    u16 channelBind(const byte* address, u16 port);
    // Logged as sent from where.
    void SendChannelBind(size_t entry, bool twice, const char* where);
    void SendData(const byte* data, int len, const byte* address, u16 port);
    void SendQueued();

    static constexpr unsigned shortTick = 100;
    static constexpr unsigned refreshTick = 5000;

    IInstanceLog* log;
    IoMux* loop;
    TurnUser* user;
    void* context;
    IIoMuxClock* clock;
    byte transaction[16] = {};
    byte index;
    StateMachine<TurnState> state;
    u32 flags = 0;
    int retries = 0;
    // 300 answers followed in this allocation attempt.
    int redirects = 0;
    // New local ports taken after 437 answers in this allocation attempt.
    int portMoves = 0;
    std::vector<byte> queued;
    byte queuedAddress[16] = {};
    u16 queuedPort = 0;
    size_t peerCapacity = 4;
    std::vector<TurnPeer> peers;
    // Entry of the latest bind, for the log.
    size_t lastBound = 0;
    char* realm = nullptr;
    char* nonce = nullptr;
    bool tcp = false;
    std::vector<byte> frame;
    PostedCalls posts;
};
