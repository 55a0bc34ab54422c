#pragma once
// One connection of the relay driver to an instance: accepted on the instance's listening socket
// (with a socket of its own), or made by the instance's own connect (then it sends and receives
// on the instance's main socket). A connection accepted while another one serves is refused:
// closed as soon as its accept completes. A closed connection is deleted by its instance from a
// posted call, never inside its own socket callback; deleted, it drops what it still has posted.
//
//   Open --Close/SocketShutdown--> Closing --(posted)--> deleted by RemoteServices::LocalDllDisconnected
#include "remote_services/frame/remote_frame_reader.h"
#include "remote_services/remote_services_if.h"
#include "sdk/common/loop/posted_calls.h"
#include "sdk/common/loop/vstd_list.h"
#include "sdk/common/socket/socket.h"
#include "sdk/common/state/state_machine.h"

class RemoteServices;

enum class DllConnectionState { Open, Closing, Count };

constexpr StateTable<DllConnectionState> dllConnectionStates = {
    {DllConnectionState::Open, "Open", {DllConnectionState::Closing}},
    {DllConnectionState::Closing, "Closing", {}},
};

class LocalDllConnection : public USocket,
                           public URemoteServicesConnection,
                           private UPostedCalls,
                           public vstd::listElement<LocalDllConnection> {
public:
    LocalDllConnection(RemoteServices* owner, bool refused);
    ~LocalDllConnection() override;

    void SocketAcceptComplete(ISocket* socket) override;
    void SocketShutdown(ISocket* socket, shutdownReason reason) override;
    void SocketSendResult(ISocket* socket) override;
    void SocketRecvResult(ISocket* socket, void* buf, size_t len) override;
    void SocketRecvCanceled(ISocket* socket, void* buf) override {}

    void Send(const void* frame, size_t len) override;
    void Close();
    // Close from a later pass: the caller is in the middle of the connection's own frames.
    void CloseLater();

    bool Closing() const { return state.Is(DllConnectionState::Closing); }
    bool Refused() const { return refused; }

private:
    enum : unsigned { reportClosed, closeCall };
    void PostedCall(unsigned call) override;
    void FinalClose() override {}
    void ArmReceive();

    RemoteServices* owner;
    ISocket* socket;
    RemoteFrameReader reader;
    StateMachine<DllConnectionState> state;
    bool refused;
    PostedCalls posts;
};
