#pragma once
// The part that the stream sockets (TCP, Unix-domain) share: posted events, listen and accept,
// the send queue, receiving into the lent buffer, readiness handling and the final close. Each
// kind passes its own texts and the few places where its behaviour differs.
#include <sys/socket.h>

#include "sdk/common/loop/io_context.h"
#include "sdk/common/loop/posted_calls.h"
#include "sdk/common/loop/timer.h"
#include "sdk/common/socket/socket.h"
#include "sdk/common/socket/socket_log.h"
#include "sdk/common/socket/socket_send_queue.h"
#include "sdk/common/socket/socket_state.h"

struct StreamSocketKind {
    const char* name;  // the class name that starts its log lines
    u64 logFlag;

    // Assertions.
    const char* listenState;
    const char* acceptServer;
    const char* acceptState;
    const char* sendServer;
    const char* recvServer;
    const char* recvBusy;
    const char* recvNull;

    // Lines of the kind's own shape.
    SocketLine shutdown;
    SocketLine sendPartial;  // (written, requested, rest)
    SocketLine sendAgain;

    // Operation lines ("<op> ..." after the class name and ids).
    const char* sendFailed;   // (errno, text, fd)
    const char* queueFailed;  // (errno, text)
    const char* queueSent;    // (written, chunk length); null: not logged
    const char* recvFailed;   // (errno, text)
    const char* listenFailed;
    const char* acceptFailed;
    const char* notifyFlags;  // (error flag, hang-up flag) on every readiness; null: not logged

    // Connect and accept results name the local address; the peer's address is reported.
    bool ipAddresses;
    // Error conditions of the descriptor go to the global log.
    bool conditionToDebug;
    // Data sent while connecting waits in the queue.
    bool queueWhileConnecting;
    // A partly filled buffer with the error or hang-up flag set ends the connection; so does a
    // Recv that finds no data but one of the flags.
    bool strictFlags;
    // A failure in a posted receive or accept closes at once (otherwise the readiness handling
    // closes when it meets the condition again).
    bool closeOnEventFailure;
};

class StreamSocket : public ISocket, public UIoContext, public UPostedCalls, public UTimer {
public:
    StreamSocket(const StreamSocketKind& kind, IoMux* loop, USocket* user, IInstanceLog* log);

    void Listen() override;
    void Accept(USocket* remoteUser) override;
    void Shutdown() override;
    void Send(const void* buf, size_t len) override;
    void Recv(void* buf, size_t len, bool recvPartial) override;

    // Called after the descriptor is registered (false, false), after every recv() into a lent
    // buffer and every accept() (true, false) and after every send() (false, true).
    virtual void SocketActivity(bool recv, bool send) {}

    void IoContextNotify(bool readable, bool writable) override;
    void PostedCall(unsigned event) override;
    bool CloseReady() override;
    void AnswerOperations() override;
    void FinalClose() override;
    // The end of a pause in accepting.
    void TimerOnTimeout(ITimer* timer) override;

protected:
    enum Event {
        EVENT_SEND_RESULT = 1,
        EVENT_RECEIVE = 2,
        EVENT_BIND_RESULT = 3,
        EVENT_ACCEPT = 5,
        EVENT_RECV_ZERO = 6,
    };

    // The new socket of an accepted connection, made by the kind's provider.
    virtual StreamSocket* NewAcceptedSocket(USocket* remoteUser) = 0;
    // A connection that accept() gave: false refuses it (closed by the caller). text and port
    // receive the peer's address where the kind reports one.
    virtual bool TakeConnection(int connection, const sockaddr_storage* peer, char* text, unsigned size, u16* port) = 0;
    // The bound address as reported by SocketBindResult.
    virtual void BoundAddress(char* text, unsigned size, u16* port) = 0;
    // The error or hang-up flag is set after the readiness handling; err is SO_ERROR.
    virtual void ConditionSeen(int err) = 0;
    // shutdown() and close of the descriptor.
    virtual void CloseDescriptor();

    SocketLogger Logger() const { return {log, kind.logFlag, kind.name, this, user}; }
    StateLog States() const { return {kind.name, this, log, kind.logFlag}; }
    // Bound, listening or holding a connection for Accept.
    bool Server() const;
    // The descriptor asks the loop for one report at a time: readable while a buffer is lent or
    // nothing waits unread (so a peer's close is seen), writable while a connect or queued data
    // waits. A socket waiting for its user thus lets the loop sleep.
    void RegisterDescriptor(int descriptor);
    void WantRead();
    void WantWrite();
    // Data waits for a buffer while the descriptor reports an error or hang-up on every pass:
    // it leaves the loop until the next Recv.
    void WaitForBuffer();
    bool DoAccept();
    // accept() failed for want of descriptors or memory, or for a connection that went wrong:
    // the listener stays, stops asking for readability for a moment and tries again.
    void PauseAccepting(int err);
    // Out of descriptors: the spare one makes room to accept the waiting connection and close
    // it, so that its client hears the refusal instead of waiting. False when there was no
    // spare or accept() failed for another reason.
    bool RefuseForWantOfDescriptors(int err);
    void OpenSpare();
    bool ReceiveData();
    bool SendQueuedData();
    void Post(Event event) { posts.Post(event); }

    const StreamSocketKind& kind;
    IoMux* loop;
    IInstanceLog* log;
    USocket* user;
    PostedCalls posts;
    StateMachine<SocketState> state;
    SocketSendQueue queue;
    byte* recvBuf;
    size_t recvLen;
    size_t recvd;
    bool recvPartial;
    shutdownReason reason;
    int acceptedFd;
    bool parked;  // left the loop by WaitForBuffer
    ITimer acceptPause;
    bool acceptFailing;  // logged once until an accept succeeds again
    int spareFd;  // a listener's reserve descriptor, given up only to refuse a connection
};
