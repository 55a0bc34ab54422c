#pragma once
// The connection of a service to its app platform: a Unix-domain stream socket carrying
// length-framed JSON messages, and the service's part in the orderly shutdown of the loop.
//
// Connection:  NoPlatform (no socket path) ------------------------------------> Complete
//              Connecting -> Connected -> CloseSent -> Lost (socket gone) -> Complete
// A lost connection shuts the whole loop down; the shutdown completes once the service has
// stopped its instances and the platform has closed the socket after "AppServiceCloseComplete".
#include <cstddef>

#include "sdk/common/app_platform/app_platform_frame.h"
#include "sdk/common/app_platform/app_service_args.h"
#include "sdk/common/base/types.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/io_handlers.h"
#include "sdk/common/socket/socket.h"
#include "sdk/common/state/state_machine.h"

class IoMux;
class json_io;

// What the platform asks of the service, in the order of the service's operations.
class UAppServiceSocket {
public:
    virtual void Shutdown() = 0;
    virtual void ShutdownTimeout() = 0;
    virtual void AppStart(AppStartArgs* args) = 0;
    virtual void SetCertificate(const char* cert) = 0;
    virtual void GetApps(vstd::list<AppServiceApp>* apps) = 0;
    virtual void AppStop(const char* appName, const char* appDomain) = 0;
    virtual void AppSetLogFlags(const char* appName, const char* appDomain, u64 flags) = 0;
    virtual void SetPlatformDns(const char* dns) = 0;
    virtual void SetPlatformTz(const char* tz) = 0;
    virtual void GetPlugins(vstd::list<AppInstancePlugin>* plugins) = 0;
    virtual void AppDomain(const char* appName, const char* appDomain, const char* domain, const char* pwd) = 0;
    virtual void GetVersion(const char** id, const char** build, const char** label) = 0;

protected:
    ~UAppServiceSocket() = default;
};

enum class PlatformLinkState { NoPlatform, Connecting, Connected, CloseSent, Lost, Complete, Count };

// What the next completed receive holds.
enum class PlatformReadState { Idle, Header, Body, Count };

class AppServiceSocket : public IShutdownHandler, public USocket, public IInstanceLog {
public:
    // With a socket path the connect starts at once; registers with the loop's shutdown.
    AppServiceSocket(IoMux* mux, ISocketProvider* localSocketProvider, UAppServiceSocket* user, const char* appServiceID,
                     const char* socketPath);
    ~AppServiceSocket();

    // IShutdownHandler
    void Shutdown() override;
    void ShutdownTimeout() override;

    // The service has stopped its last instance after a shutdown began.
    void ServiceStopped();
    bool Connected() const { return link.Is(PlatformLinkState::Connected); }
    // One message as a header and a body; nothing while not connected.
    void SendMessage(json_io& msg);

    // USocket
    void SocketConnectComplete(ISocket* socket) override;
    void SocketShutdown(ISocket* socket, shutdownReason reason) override;
    void SocketRecvResult(ISocket* socket, void* buf, size_t len) override;
    void SocketRecvCanceled(ISocket* socket, void* buf) override;

    const char* GetAppName() override { return appServiceID ? appServiceID : ""; }
    const char* GetAppDomain() override { return ""; }

private:
    void TryClose();
    void SendInit();
    void RecvHeader();
    void HeaderReceived();
    void BodyReceived();
    // One message of the platform; false when no further message is read.
    bool Message(char* body, size_t len);
    void StartInstance(json_io& msg, u16 base, bool start);
    void Drop();

    IoMux* mux;
    ISocketProvider* localSocketProvider;
    ISocket* socket = nullptr;
    UAppServiceSocket* user;
    bool stopped = false;
    bool shutdownRequested = false;
    char* appServiceID;
    StateMachine<PlatformLinkState> link;
    StateMachine<PlatformReadState> read;
    byte header[appPlatformHeaderSize];
    char* body = nullptr;
    u32 bodyLength = 0;
};
