#pragma once
// The relay of one virtual channel: the session's frames go to hublioPlugin over the "citrix"
// socket, hublioPlugin's bytes go back to the session in chunks of at most 8192 bytes, and the
// relay tells each side when the other comes and goes.
//
// Threads: ArrivalFromSession, SendMtu, WriteHeadForSession, TerminateHublioPlugin, StopLoop and
// Wake run on the client's threads; everything else on the channel's event loop. They meet in
// the posted messages (the inbox and the posted calls, under the loop lock), the outgoing queue
// (queueMutex), the ping timer (started under the loop lock) and the close hand-shake (closeMutex,
// closeCondition).
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "citrix_driver/remote_services_message.h"
#include "remote_services/frame/remote_frame_reader.h"
#include "remote_services/frame/remote_service_dll.h"
#include "sdk/common/base/types.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/io_exec.h"
#include "sdk/common/loop/posted_calls.h"
#include "sdk/common/loop/timer.h"
#include "sdk/common/loop/vstd_list.h"
#include "sdk/common/socket/socket.h"
#include "sdk/common/state/state_machine.h"

class IoMux;
class CitrixVirtualChannelHelper;

constexpr size_t relayReceiveSize = 8192;
constexpr unsigned relayPingMs = 30000;
constexpr unsigned relayRetryStartMs = 1000;
constexpr unsigned relayRetryMaxMs = 32000;

// Closing: the client's close hand-shake ("ClosePlugin" posted) is under way. Closed: it ended.
// Stopping: the loop shuts the sockets down and then ends.
enum class RelayState { Open, Closing, Closed, Stopping, Count };

constexpr StateTable<RelayState> relayStates = {
    {RelayState::Open, "Open", {RelayState::Closing, RelayState::Stopping}},
    {RelayState::Closing, "Closing", {RelayState::Closed}},
    {RelayState::Closed, "Closed", {RelayState::Stopping}},
    {RelayState::Stopping, "Stopping", {}},
};

class CitrixVirtualChannel : public USocket,
                             public IInstanceLog,
                             public UIoExec,
                             public UTimer,
                             public vstd::listElement<CitrixVirtualChannel>,
                             private UPostedCalls {
public:
    CitrixVirtualChannel(u16 channel, const char* socketPath);
    ~CitrixVirtualChannel() override;

    // Creates the loop (holding its lock on this thread until RunIoMux), the socket provider,
    // the first main socket and the timers.
    void CreateLoop();
    // The body of the RunIoMux thread.
    void RunIoMux();
    IoMux* Loop() const { return iomux; }

    // Client's thread.
    void ArrivalFromSession(const byte* data, size_t len);
    void SendMtu(u16 maxDataSize);
    // DriverPoll's part: under the queue mutex, hands the head message to write and unlinks it
    // when write returns 0. 21 when nothing is queued, else write's result.
    template <class Write> int WriteHeadForSession(Write write);
    // The close hand-shake: posts "ClosePlugin" and waits until it was delivered or cannot be.
    void TerminateHublioPlugin();
    // After the hand-shake: shuts every socket down on the loop, stops it and waits for Run to
    // return (the caller joins the thread).
    void StopLoop();
    // An empty post: the loop takes a pass.
    void Wake() { posts->PostLocked(postedWake); }

    u16 Channel() const { return channel; }
    const ISocket* Socket() const { return mainSocket; }
    int QueuedForSession();

    // Lookups in the driver's list of channels; null when no channel matches.
    static CitrixVirtualChannel* FindByChannel(u16 number);
    static CitrixVirtualChannel* FindBySocket(const ISocket* socket);

    // The two pipe lists, entries {server, pipe}; the driver itself never fills them.
    vstd::list<RemoteServiceDll>* RemoteServers() { return &remoteServers; }
    vstd::list<RemoteServiceDll>* LocalServers() { return &localServers; }
    void DeleteRemoteServers();
    void DeleteLocalServers();
    // Writes the first list as {"dlls":[{"server":s,"pipe":p},...]} and traces it; returns the
    // text, empty when the list is empty or the text could not be written.
    std::string WriteRemoteServers();

    // USocket of the main socket.
    void SocketConnectComplete(ISocket* socket) override;
    void SocketBindResult(ISocket* socket, const char* localAddr, u16 localPort) override;
    void SocketListenResult(ISocket* socket, const char* remoteAddr, u16 remotePort) override;
    void SocketShutdown(ISocket* socket, shutdownReason reason) override;
    void SocketSendResult(ISocket* socket) override;
    void SocketRecvResult(ISocket* socket, void* buf, size_t len) override;
    void SocketRecvCanceled(ISocket* socket, void* buf) override {}

    // Executes one posted message (or, for null, only counts the pass).
    void IoExec(void* data) override;
    const char* GetAppName() override { return "CitrixVirtualChannel"; }
    const char* GetAppDomain() override { return ""; }
    void TimerOnTimeout(ITimer* timer) override;

private:
    friend class CitrixVirtualChannelHelper;

    enum : unsigned { postedWake, postedMessage };

    // UPostedCalls: a posted message runs through IoExec; the close of the posted calls is the
    // end of the loop once the sockets are gone.
    void PostedCall(unsigned call) override;
    bool CloseReady() override { return !mainSocket && !helperSocket; }
    void FinalClose() override;

    // The close hand-shake has begun (also once it ended): data from hublioPlugin is dropped.
    bool Closing() const { return state.In(RelayState::Closing, RelayState::Closed); }
    bool Stopping() const { return state.Is(RelayState::Stopping); }
    // Every move of the life cycle goes through here and is traced.
    void MoveTo(RelayState to, const char* caller = __builtin_FUNCTION());

    // Posting towards the loop: from the loop itself or from another thread.
    void PostFromLoop(RemoteServicesMessage* msg);
    void PostFromClient(RemoteServicesMessage* msg);
    void QueueForSession(RemoteServicesMessage* msg);
    // A type-0 frame of the interface "StaticVirtualChannel" in a 512-byte buffer.
    static RemoteServicesMessage* DriverMessage(const char* mt, int value = -1);
    // The channel-number rule for messages to the session.
    bool MaySendToSession() const { return channel != 0 || serverPath.empty(); }
    void QueueDriverMessage(const char* mt);
    void NewSessionBuffer();
    void PostSessionData(int type, const byte* data, size_t len);

    // Link to hublioPlugin (loop thread).
    // The main socket's callbacks act only when the driver's list finds this channel by the
    // socket: a socket that belongs to no channel (or to another) leaves the link alone.
    bool MainSocketCallback(ISocket* socket, const char* callback);
    ISocket* MainSocket();
    void MainConnect(const char* path);
    void MainBind(const char* path);
    void ConnectToHublioPlugin();
    void DisconnectToHublioPlugin();
    void ConnectToHublioServer();
    void DisconnectToHublioServer();
    void HelperSocketShutdown();
    void AnnounceServer(ISocket* socket);
    void PostServerMessage(const char* mt);
    void SendToPlugin(RemoteServicesMessage* msg);
    void ReceivedFromPlugin(ISocket* socket, byte*& buffer, size_t len);
    void SendResultWhileClosing();
    bool ShutdownWhileClosing();
    void CloseDone();

    u16 channel;
    std::string socketPath;
    std::string serverPath;  // set once the session side announced itself

    std::mutex queueMutex;
    vstd::list<RemoteServicesMessage> outgoing;

    // Client's thread: the session receive buffer and the binary frame being forwarded.
    byte* sessionBuffer;
    size_t sessionCapacity;
    RemoteFramePieces rawFrame;

    byte* mainBuffer;
    IoMux* iomux;
    ISocketProvider* provider;
    ISocket* mainSocket;
    bool mainStarted;  // Connect or Bind was called on it: it will report its shutdown
    ISocket* helperSocket;
    CitrixVirtualChannelHelper* helper;
    bool connected;
    bool bound;

    ITimer* pingTimer;
    ITimer* bindTimer;
    ITimer* connectTimer;
    std::atomic<bool> pingSent;
    unsigned bindInterval;
    unsigned connectInterval;
    bool serverAnnounced;

    // Moved on the loop's thread or under its lock; the closing thread reads it under
    // closeMutex, which the move to Closed holds too.
    StateMachine<RelayState> state;
    std::mutex closeMutex;
    std::condition_variable closeCondition;
    u16 mtu;

    vstd::list<RemoteServiceDll> remoteServers;
    vstd::list<RemoteServiceDll> localServers;

    // Messages posted to the loop, in posting order, one posted call each (under the loop lock).
    vstd::list<RemoteServicesMessage> inbox;
    PostedCalls* posts;  // made with the loop
};

template <class Write> int CitrixVirtualChannel::WriteHeadForSession(Write write)
{
    RemoteServicesMessage* head;
    {
        std::unique_lock<std::mutex> g(queueMutex);
        head = outgoing.first;
        if (!head) return 21;
        int rc = write(head->buffer, head->length);
        if (rc != 0) return rc;  // stays queued for the next poll
        head->remove();
    }
    delete head;
    return 0;
}
