#include "citrix_driver/citrix_virtual_channel.h"

#include <cstdio>
#include <cstring>

#include "citrix_driver/citrix_virtual_channel_helper.h"
#include "citrix_driver/driver_state.h"
#include "citrix_driver/driver_trace.h"
#include "citrix_driver/hublio_plugin_app.h"
#include "platform/citrix_vc/citrix_vc.h"
#include "remote_services/frame/control_messages.h"
#include "remote_services/frame/remote_frame.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/socket/udsocket_provider.h"
#include "sdk/common/wire/byte_writer.h"

namespace {

constexpr size_t driverMessageSize = 512;
// The loop's own request to end the link before the channel goes.
constexpr int MSG_TEARDOWN = 100;

// The session's control texts stand behind the 5 header bytes; each needs room for its
// terminating byte as well, so a text cut off at the end of the data is data, not control.
bool ControlTextAt(const byte* data, size_t len, const char* text)
{
    size_t n = strlen(text);
    return len >= remoteFrameHeaderSize + n + 1 && memcmp(data + remoteFrameHeaderSize, text, n) == 0;
}

}  // namespace

CitrixVirtualChannel::CitrixVirtualChannel(u16 channel, const char* path)
    : channel(channel), socketPath(path), sessionBuffer(nullptr), sessionCapacity(relayReceiveSize),
      mainBuffer(nullptr), iomux(nullptr), provider(nullptr), mainSocket(nullptr), mainStarted(false), helperSocket(nullptr),
      helper(nullptr), connected(false), bound(false), pingTimer(nullptr), bindTimer(nullptr), connectTimer(nullptr),
      pingSent(false), bindInterval(relayRetryStartMs), connectInterval(relayRetryStartMs), serverAnnounced(false),
      state(relayStates, RelayState::Open, {"CitrixVirtualChannel", this, nullptr, 0}), mtu(0), posts(nullptr)
{
    NewSessionBuffer();
    mainBuffer = static_cast<byte*>(VdMemAllocate(relayReceiveSize));
}

CitrixVirtualChannel::~CitrixVirtualChannel()
{
    // The loop has stopped (StopLoop) and its thread was joined: nothing runs on it any more.
    delete pingTimer;
    delete bindTimer;
    delete connectTimer;
    while (RemoteServicesMessage* m = outgoing.first) delete m;
    while (RemoteServicesMessage* m = inbox.first) delete m;
    DeleteRemoteServers();
    DeleteLocalServers();
    delete posts;
    delete provider;
    delete iomux;
    VdMemFree(sessionBuffer);
    VdMemFree(mainBuffer);
}

void CitrixVirtualChannel::CreateLoop()
{
    // The loop lives in the client's process: the process's signals stay the client's.
    iomux = IoMux::Create(false, 0, false);
    posts = new PostedCalls(iomux, this, {"CitrixVirtualChannel", this, nullptr, 0});
    provider = new UDSocketProvider();
    mainSocket = provider->CreateSocket(iomux, this, this, false, nullptr);
    pingTimer = new ITimer(iomux, this);
    bindTimer = new ITimer(iomux, this);
    connectTimer = new ITimer(iomux, this);
}

void CitrixVirtualChannel::RunIoMux()
{
    iomux->Run();
}

void CitrixVirtualChannel::NewSessionBuffer()
{
    sessionBuffer = static_cast<byte*>(VdMemAllocate(sessionCapacity));
}

void CitrixVirtualChannel::PostSessionData(int type, const byte* data, size_t len)
{
    // The buffer grows to the largest arrival; the message takes it and a new one is made.
    if (len > sessionCapacity) {
        VdMemFree(sessionBuffer);
        sessionCapacity = len;
        NewSessionBuffer();
    }
    memcpy(sessionBuffer, data, len);
    PostFromClient(new RemoteServicesMessage(type, sessionBuffer, len, false));
    NewSessionBuffer();
}

void CitrixVirtualChannel::PostFromLoop(RemoteServicesMessage* msg)
{
    inbox.push_back(msg);
    posts->Post(postedMessage);
}

void CitrixVirtualChannel::PostFromClient(RemoteServicesMessage* msg)
{
    iomux->Lock();
    PostFromLoop(msg);
    iomux->Unlock();
}

void CitrixVirtualChannel::PostedCall(unsigned call)
{
    RemoteServicesMessage* msg = nullptr;
    if (call == postedMessage) {
        msg = inbox.first;
        msg->remove();
    }
    IoExec(msg);
}

void CitrixVirtualChannel::MoveTo(RelayState to, const char* caller)
{
    if (!state.Is(to))
        DriverTrace("CitrixVirtualChannel(%p)::%s state %s -> %s\n", (void*)this, caller, state.Name(),
                    relayStates.Name(to));
    state.Move(to, caller);
}

void CitrixVirtualChannel::QueueForSession(RemoteServicesMessage* msg)
{
    std::lock_guard<std::mutex> g(queueMutex);
    outgoing.push_back(msg);
}

int CitrixVirtualChannel::QueuedForSession()
{
    std::lock_guard<std::mutex> g(queueMutex);
    int n = 0;
    for (RemoteServicesMessage* m = outgoing.first; m; m = m->next) n++;
    return n;
}

RemoteServicesMessage* CitrixVirtualChannel::DriverMessage(const char* mt, int value)
{
    byte* buf = static_cast<byte*>(VdMemAllocate(driverMessageSize));
    char* json = reinterpret_cast<char*>(buf + remoteFrameHeaderSize);
    size_t room = driverMessageSize - remoteFrameHeaderSize;
    int n = value < 0 ? snprintf(json, room, "{\"inf\":\"%s\",\"mt\":\"%s\"}", remoteControlInterface, mt)
                      : snprintf(json, room, "{\"inf\":\"%s\",\"mt\":\"%s\",\"value\":%d}", remoteControlInterface, mt,
                                 value);
    ByteWriter w(buf, remoteFrameHeaderSize);
    RemoteFrameWriteHeader(&w, (u32)n, REMOTE_FRAME_JSON);
    return new RemoteServicesMessage(MSG_FRAME, buf, remoteFrameHeaderSize + (size_t)n, false);
}

void CitrixVirtualChannel::QueueDriverMessage(const char* mt)
{
    if (MaySendToSession()) QueueForSession(DriverMessage(mt));
}

void CitrixVirtualChannel::SendMtu(u16 maxDataSize)
{
    mtu = maxDataSize;
    if (channel != 0) QueueForSession(DriverMessage(remote_mt::MTU, maxDataSize));
}

void CitrixVirtualChannel::ArrivalFromSession(const byte* data, size_t len)
{
    if (len > 7) DriverTrace("ICADataArrival bytes %02x %02x %02x\n", data[5], data[6], data[7]);
    if ((len > 4 && data[4] != REMOTE_FRAME_JSON) || rawFrame.Following()) {
        if (!rawFrame.Following() && !rawFrame.Start(data, len)) {
            // No length to follow the pieces by: the data cannot be forwarded as a frame.
            DriverTrace("ICADataArrival raw message with a bad header dropped dataLength=%zu\n", len);
            pingTimer->StartLocked(relayPingMs);
            return;
        }
        rawFrame.Piece(len);
        DriverTrace("ICADataArrival data received raw message totalLength=%llu rawOffset=%llu dataLength=%zu\n",
                    (unsigned long long)rawFrame.Total(), (unsigned long long)rawFrame.Received(), len);
        PostSessionData(MSG_RAW_PIECE, data, len);
    }
    else if (ControlTextAt(data, len, remote_mt::hublioServerConnected) ||
             ControlTextAt(data, len, remote_mt::hublioServerDisconnected)) {
        byte* copy = static_cast<byte*>(VdMemAllocate(len));
        memcpy(copy, data, len);
        PostFromClient(new RemoteServicesMessage(MSG_CONTROL, copy, len, false));
        if (ControlTextAt(data, len, remote_mt::hublioServerConnected)) SendMtu(DriverMaxDataSize());
    }
    else if (ControlTextAt(data, len, remote_mt::TimerOnTimeout)) {
        DriverTrace("ICADataArrival ping back received!\n");
        pingSent = false;
    }
    else if (len) {
        PostSessionData(MSG_FRAME, data, len);
    }
    DriverTrace("ICADataArrival StartPingTimer\n");
    pingTimer->StartLocked(relayPingMs);
}

void CitrixVirtualChannel::IoExec(void* data)
{
    RemoteServicesMessage* msg = static_cast<RemoteServicesMessage*>(data);
    if (msg) {
        DriverTrace("CitrixVirtualChannel(%p)::IoExec msg=%p(%d) len=%zu sockets=%p,%d %p,%d closing=%d\n", (void*)this,
                    (void*)msg, msg->type, msg->length, (void*)mainSocket, connected ? 1 : 0, (void*)helperSocket,
                    bound ? 1 : 0, Closing() ? 1 : 0);
        const char* path = reinterpret_cast<const char*>(msg->buffer);
        switch (msg->type) {
        case MSG_CONNECT_SOCKET:
            DriverTrace("CitrixVirtualChannel(%p)::IoExec CONNECT_SOCKET to %s\n", (void*)this, path);
            if (!Stopping()) MainConnect(path);
            break;
        case MSG_BIND_SOCKET:
            if (!Stopping()) MainBind(path);
            break;
        case MSG_SHUTDOWN:
            if (helperSocket) helperSocket->Shutdown();
            else if (mainSocket && (connected || bound)) mainSocket->Shutdown();
            break;
        case MSG_CONTROL:
            if (ControlTextAt(msg->buffer, msg->length, remote_mt::hublioServerConnected)) ConnectToHublioPlugin();
            else if (ControlTextAt(msg->buffer, msg->length, remote_mt::hublioServerDisconnected))
                DisconnectToHublioPlugin();
            break;
        case MSG_FRAME:
        case MSG_RAW_PIECE:
            SendToPlugin(msg);
            break;
        case MSG_TEARDOWN:
            MoveTo(RelayState::Stopping);
            pingTimer->Cancel();
            bindTimer->Cancel();
            connectTimer->Cancel();
            if (helper && !helper->socket) {
                delete helper;
                helper = nullptr;
            }
            if (helperSocket) helperSocket->Shutdown();
            // A socket that never started reports no shutdown: it goes at once.
            if (mainSocket && !mainStarted) {
                delete mainSocket;
                mainSocket = nullptr;
            }
            if (mainSocket) mainSocket->Shutdown();
            // The loop ends once the sockets are gone and nothing is left posted.
            posts->Request();
            break;
        }
        delete msg;
    }
    DriverTrace("CitrixVirtualChannel(%p)::IoExec execCnt:%d\n", (void*)this, (int)posts->Pending());
}

void CitrixVirtualChannel::SendToPlugin(RemoteServicesMessage* msg)
{
    if (helperSocket) helperSocket->Send(msg->buffer, msg->length);
    else if (mainSocket && connected) mainSocket->Send(msg->buffer, msg->length);
    // Undeliverable; the last of them during a close ends the hand-shake.
    else if (Closing() && posts->Pending() == 0) CloseDone();
}

void CitrixVirtualChannel::ReceivedFromPlugin(ISocket* socket, byte*& buffer, size_t len)
{
    DriverTrace("CitrixVirtualChannel(%p)::SocketRecvResult socket=%p len=%zu closing=%d\n", (void*)this,
                (void*)socket, len, Closing() ? 1 : 0);
    if (!Closing()) {
        QueueForSession(new RemoteServicesMessage(MSG_FRAME, buffer, len, false));
        buffer = static_cast<byte*>(VdMemAllocate(relayReceiveSize));
    }
    socket->Recv(buffer, relayReceiveSize, true);
}

void CitrixVirtualChannel::SocketRecvResult(ISocket* socket, void* buf, size_t len)
{
    if (MainSocketCallback(socket, "SocketRecvResult")) ReceivedFromPlugin(socket, mainBuffer, len);
}

void CitrixVirtualChannel::TimerOnTimeout(ITimer* timer)
{
    if (Stopping()) return;
    if (timer == pingTimer) {
        DriverTrace("CitrixVirtualChannel(%p)::TimerOnTimeout hOpenChannel=%d server=%s pingSent=%d\n", (void*)this,
                    channel, serverPath.c_str(), pingSent.load() ? 1 : 0);
        if (pingSent) {
            PostServerMessage(remote_mt::hublioServerDisconnected);
            pingSent = false;
            serverAnnounced = false;
            return;
        }
        QueueDriverMessage(remote_mt::TimerOnTimeout);
        pingSent = true;
        pingTimer->Start(relayPingMs);
        return;
    }
    if (timer == bindTimer) {
        DriverTrace("CitrixVirtualChannel(%p)::TimerOnTimeout Bind to Pipe=%s\n", (void*)this, socketPath.c_str());
        if (!connected && !bound) MainBind(socketPath.c_str());
        if (bindInterval < relayRetryMaxMs) bindInterval *= 2;
        return;
    }
    if (timer == connectTimer) {
        DriverTrace("CitrixVirtualChannel(%p)::TimerOnTimeout Connect to Pipe=%s closing=%d execCnt=%d\n", (void*)this,
                    socketPath.c_str(), Closing() ? 1 : 0, (int)posts->Pending());
        if (Closing()) {
            if (posts->Pending() > 0) connectTimer->Start(1000);
            else CloseDone();
            return;
        }
        connectInterval = connectInterval < relayRetryMaxMs ? connectInterval * 2 : relayRetryStartMs;
        if (IsHublioPluginRunning()) {
            if (!connected && !bound) MainConnect(socketPath.c_str());
        }
        else connectTimer->Start(connectInterval);
    }
}

void CitrixVirtualChannel::CloseDone()
{
    std::lock_guard<std::mutex> g(closeMutex);
    MoveTo(RelayState::Closed);
    closeCondition.notify_all();
    connectTimer->Cancel();
}

void CitrixVirtualChannel::SendResultWhileClosing()
{
    if (!Closing()) return;
    DriverTrace("CitrixVirtualChannel(%p)::SocketSendResult execCnt:%d\n", (void*)this, (int)posts->Pending());
    if (posts->Pending() == 0) connectTimer->Start(3000);
}

bool CitrixVirtualChannel::ShutdownWhileClosing()
{
    if (!Closing() || posts->Pending() != 0) return false;
    CloseDone();
    return true;
}

void CitrixVirtualChannel::TerminateHublioPlugin()
{
    RemoteServicesMessage* msg = DriverMessage(remote_mt::ClosePlugin);
    iomux->Lock();
    // The link's fields belong to the loop: read under its lock.
    DriverTrace("TerminateHublioPlugin waiting connected=%d bound=%d\n", connected ? 1 : 0, bound ? 1 : 0);
    PostFromLoop(msg);
    MoveTo(RelayState::Closing);
    unsigned count = posts->Pending();
    // Taken before the loop goes on, so that the end of the hand-shake cannot pass unseen.
    std::unique_lock<std::mutex> g(closeMutex);
    iomux->Unlock();
    DriverTrace("TerminateHublioPlugin waiting count=%u\n", count);
    closeCondition.wait(g, [this] { return state.Is(RelayState::Closed); });
    DriverTrace("TerminateHublioPlugin done\n");
}

void CitrixVirtualChannel::FinalClose()
{
    iomux->Shutdown();
}

void CitrixVirtualChannel::StopLoop()
{
    PostFromClient(new RemoteServicesMessage(MSG_TEARDOWN, nullptr, 0, true));
}
