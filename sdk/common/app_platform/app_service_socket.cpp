#include "sdk/common/app_platform/app_service_socket.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "sdk/common/app_platform/app_log.h"
#include "sdk/common/base/build_number.h"
#include "sdk/common/json/json.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/text/str_dup.h"

namespace {

constexpr StateTable<PlatformLinkState> linkStates = {
    {PlatformLinkState::NoPlatform, "NoPlatform", {PlatformLinkState::Complete}},
    {PlatformLinkState::Connecting, "Connecting", {PlatformLinkState::Connected, PlatformLinkState::Lost}},
    {PlatformLinkState::Connected, "Connected", {PlatformLinkState::CloseSent, PlatformLinkState::Lost}},
    {PlatformLinkState::CloseSent, "CloseSent", {PlatformLinkState::Lost}},
    {PlatformLinkState::Lost, "Lost", {PlatformLinkState::Complete}},
    {PlatformLinkState::Complete, "Complete", {}},
};

constexpr StateTable<PlatformReadState> readStates = {
    {PlatformReadState::Idle, "Idle", {PlatformReadState::Header}},
    {PlatformReadState::Header, "Header", {PlatformReadState::Body, PlatformReadState::Idle}},
    {PlatformReadState::Body, "Body", {PlatformReadState::Header, PlatformReadState::Idle}},
};

// The release label and build label sent when the service names no version of its own.
constexpr const char* releaseLabel = "hublio";
constexpr const char* buildLabel = "hublio " HUBLIO_BUILD_NUMBER;

// Room for the service's own messages (its init and status lines).
constexpr size_t sendRoom = 64 * 1024;

}

AppServiceSocket::AppServiceSocket(IoMux* mux, ISocketProvider* localSocketProvider, UAppServiceSocket* user,
                                   const char* appServiceID, const char* socketPath)
    : mux(mux), localSocketProvider(localSocketProvider), user(user), appServiceID(str_dup(appServiceID)),
      link(linkStates, socketPath && localSocketProvider ? PlatformLinkState::Connecting : PlatformLinkState::NoPlatform,
           {"AppServiceSocket", this, this, appLogFlag}),
      read(readStates, PlatformReadState::Idle, {"AppServiceSocket", this, this, appLogFlag})
{
    logFlags = appInitialLogFlags;
    mux->AddShutdownHandler(this);
    if (link.Is(PlatformLinkState::Connecting)) {
        socket = localSocketProvider->CreateSocket(mux, this, this, false, nullptr);
        socket->Connect(socketPath, nullptr);
    }
}

AppServiceSocket::~AppServiceSocket()
{
    // Deleted before the shutdown completed (a service given up at once): the loop must not call
    // it any more.
    if (!link.Is(PlatformLinkState::Complete)) mux->ShutdownComplete(this);
    delete socket;
    free(body);
    free(appServiceID);
}

void AppServiceSocket::Shutdown()
{
    shutdownRequested = true;
    TryClose();
}

void AppServiceSocket::ShutdownTimeout()
{
    InstanceLogPrintf(this, appLogFlag, "AppServiceSocket::ShutdownTimeout %s %s %s %d %d %d", GetAppName(), link.Name(),
                      read.Name(), socket ? 1 : 0, stopped ? 1 : 0, shutdownRequested ? 1 : 0);
    if (!stopped) user->ShutdownTimeout();
}

void AppServiceSocket::ServiceStopped()
{
    stopped = true;
    if (shutdownRequested) TryClose();
}

void AppServiceSocket::TryClose()
{
    if (!stopped) {
        user->Shutdown();
        return;
    }
    switch (link.Get()) {
    case PlatformLinkState::Connected: {
        link.Move(PlatformLinkState::CloseSent);
        char text[1024];
        json_io msg(text);
        u16 root = msg.add_object(json_io::NONE, nullptr);
        msg.add_string(root, "mt", "AppServiceCloseComplete");
        msg.add_string(root, "appServiceID", appServiceID);
        SendMessage(msg);
        break;
    }
    case PlatformLinkState::Connecting:
        // Nothing was said yet: the connect is given up.
        socket->Shutdown();
        break;
    case PlatformLinkState::NoPlatform:
    case PlatformLinkState::Lost:
        link.Move(PlatformLinkState::Complete);
        mux->ShutdownComplete(this);
        break;
    default:
        break;
    }
}

void AppServiceSocket::SendMessage(json_io& msg)
{
    if (!socket || !link.In(PlatformLinkState::Connected, PlatformLinkState::CloseSent)) return;
    std::vector<char> out(sendRoom);
    msg.text = out.data();
    int len = msg.encode((unsigned)out.size());
    if (len < 0) {
        InstanceLogPrintf(this, appLogFlag, "AppServiceSocket::SendMessage message too long, not sent");
        return;
    }
    byte head[appPlatformHeaderSize];
    AppPlatformWriteHeader(head, (u32)len);
    socket->Send(head, sizeof(head));
    socket->Send(out.data(), (size_t)len);
}

void AppServiceSocket::SocketConnectComplete(ISocket* s)
{
    link.Move(PlatformLinkState::Connected);
    SendInit();
    RecvHeader();
}

void AppServiceSocket::SendInit()
{
    const char* id = nullptr;
    const char* build = nullptr;
    const char* label = nullptr;
    user->GetVersion(&id, &build, &label);
    if (!id && !build && !label) {
        id = releaseLabel;
        build = HUBLIO_BUILD_NUMBER;
        label = buildLabel;
    }
    vstd::list<AppServiceApp> apps;
    user->GetApps(&apps);

    char text[1024];
    json_io msg(text);
    u16 root = msg.add_object(json_io::NONE, nullptr);
    msg.add_string(root, "mt", "AppServiceInitConnection");
    msg.add_string(root, "appServiceID", appServiceID);
    u16 version = msg.add_object(root, "version");
    msg.add_string(version, "id", id);
    msg.add_string(version, "build", build);
    msg.add_string(version, "label", label);
    u16 list = msg.add_array(root, "apps");
    for (AppServiceApp* app = apps.first; app; app = app->next) {
        u16 item = msg.add_object(list, nullptr);
        msg.add_string(item, "name", app->name);
        if (app->wsOnly) msg.add_bool(item, "wsOnly", true);
    }
    SendMessage(msg);
    DeleteListElements(&apps);
}

void AppServiceSocket::RecvHeader()
{
    read.Move(PlatformReadState::Header);
    socket->Recv(header, sizeof(header), false);
}

void AppServiceSocket::SocketRecvResult(ISocket* s, void* buf, size_t len)
{
    if (read.Is(PlatformReadState::Header) && buf == header && len == sizeof(header)) HeaderReceived();
    else if (read.Is(PlatformReadState::Body) && buf == body && len == bodyLength) BodyReceived();
    else Drop();
}

void AppServiceSocket::SocketRecvCanceled(ISocket* s, void* buf)
{
    if (buf == body) {
        free(body);
        body = nullptr;
    }
    read.Move(PlatformReadState::Idle);
}

void AppServiceSocket::HeaderReceived()
{
    if (!AppPlatformReadHeader(header, &bodyLength)) {
        InstanceLogPrintf(this, appLogFlag, "AppServiceSocket::HeaderReceived body length %u above %u, link dropped",
                          (unsigned)bodyLength, (unsigned)appPlatformMaxBody);
        Drop();
        return;
    }
    if (bodyLength == 0) {
        // An empty body is no message.
        RecvHeader();
        return;
    }
    body = (char*)malloc(bodyLength + 1);
    read.Move(PlatformReadState::Body);
    socket->Recv(body, bodyLength, false);
}

void AppServiceSocket::BodyReceived()
{
    char* text = body;
    body = nullptr;
    text[bodyLength] = 0;
    bool more = Message(text, bodyLength);
    free(text);
    if (!socket) return;
    if (more) RecvHeader();
    else read.Move(PlatformReadState::Idle);
}

void AppServiceSocket::Drop()
{
    read.Move(PlatformReadState::Idle);
    if (socket) socket->Shutdown();
}

void AppServiceSocket::SocketShutdown(ISocket* s, shutdownReason reason)
{
    InstanceLogPrintf(this, appLogFlag, "AppServiceSocket::SocketShutdown reason %u", (unsigned)reason);
    delete socket;
    socket = nullptr;
    free(body);
    body = nullptr;
    read.Move(PlatformReadState::Idle);
    link.Move(PlatformLinkState::Lost);
    // Losing the platform shuts the core down; a shutdown under way goes on.
    if (shutdownRequested) TryClose();
    else mux->Shutdown();
}
