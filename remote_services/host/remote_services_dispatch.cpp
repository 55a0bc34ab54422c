// Frames from the relay: the executors' messages and the link's own control messages.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "remote_services/frame/remote_frame.h"
#include "remote_services/host/local_dll_connection.h"
#include "remote_services/host/remote_services.h"
#include "remote_services/host/remote_services_service.h"
#include "remote_services/messages/media_messages.h"
#include "remote_services/messages/remote_envelope.h"
#include "remote_services/messages/remote_log_mask.h"
#include "remote_services/messages/session_messages.h"
#include "sdk/common/json/json.h"
#include "sdk/common/log/debug.h"

void RemoteServices::RemoteFrameReceived(u8 type, byte* frame, size_t size)
{
    if (type == REMOTE_FRAME_BINARY) {
        RecvRawDll(frame, size);
        return;
    }
    // The decoder rewrites the text and wants it terminated: the one copy of a JSON frame.
    size_t len = size - remoteFrameHeaderSize;
    char* text = (char*)malloc(len + 1);
    if (!text) return;
    memcpy(text, frame + remoteFrameHeaderSize, len);
    text[len] = 0;
    RecvDll(text, len + 1);
    free(text);
}

void RemoteServices::LocalDllConnected(LocalDllConnection* connection)
{
    InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::LocalDllConnected locallDll=%p,%p", (void*)this,
                      (void*)connection, (void*)localDllConn);
    if (connection->Refused()) {
        connection->CloseLater();
        return;
    }
    SendControl(remote_mt::hublioDllConnected);
}

void RemoteServices::LocalDllDisconnected(LocalDllConnection* connection)
{
    InstanceLogPrintf(this, remoteServicesLogFlag,
                      "RemoteServices(%p)::LocalDllDisconnected locallDll=%p,%p closing=%d citrix=%d", (void*)this,
                      (void*)connection, (void*)localDllConn, closing(), citrix);
    if (connection && connection->Refused()) {
        delete connection;
        return;
    }
    // Nobody may keep the connection once it is gone.
    ExecutorsServerGone();
    if (connection && connection == localDllConn)
        for (URemoteServicesHelper* h = users.first; h; h = h->next) h->user->RemoteServerDisconnected();
    if (connection == localDllConn) localDllConn = nullptr;
    delete connection;
    if (!closing()) return;
    // Stopping waits for the send of "hublioDllDisconnected"; without the connection it never
    // completes.
    ShutdownMainSocket();
    TryStop();
}

void RemoteServices::RecvDll(char* text, size_t len)
{
    InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::RecvDll len=%u citrix=%d localDll=%p", (void*)this,
                      (unsigned)len, citrix, (void*)localDllConn);
    RemoteLogMessage(this, remoteServicesLogFlag, "RemoteServices::RecvDll:", text, len ? len - 1 : 0);
    std::unique_ptr<json_io> json(new json_io(text));
    RemoteEnvelope e;
    if (!RemoteEnvelopeRead(json.get(), &e)) return;
    switch (e.iface) {
    case RemoteInterface::None:
        if (e.mt && !strcmp(e.mt, remote_mt::UserOptions)) {
            InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::Recv UserOptions", (void*)this);
            for (URemoteServicesHelper* h = users.first; h; h = h->next) h->user->Message(e.mt, json.get(), e.root);
        }
        return;
    case RemoteInterface::ISignalingRemote: {
        RemoteCallOf call;
        if (!e.mt || strcmp(e.mt, remote_mt::DeleteCall) || !RemoteRead(json.get(), e.root, &call)) return;
        for (IRemoteServicesUMedia* m = media.first; m;) {
            IRemoteServicesUMedia* next = m->next;
            if (m->CallId() == call.callId) m->Delete();
            m = next;
        }
        return;
    }
    case RemoteInterface::IMedia:
        DispatchMedia(e, json.get());
        return;
    case RemoteInterface::IAudioIo:
    case RemoteInterface::IAudioIoChannel:
        if (e.mt && audio) audio->Message(e.mt, json.get(), e.root);
        return;
    case RemoteInterface::IVideoIo:
    case RemoteInterface::IVideoIoChannel:
        if (e.mt && video) video->Message(e.mt, json.get(), e.root);
        return;
    case RemoteInterface::IRingerIo:
        if (e.mt && ringer) ringer->Message(e.mt, json.get(), e.root);
        return;
    case RemoteInterface::StaticVirtualChannel:
        if (e.mt) StaticVirtualChannel(e.mt);
        return;
    default:
        return;
    }
}

void RemoteServices::DispatchMedia(const RemoteEnvelope& e, json_io* json)
{
    if (!e.idPresent || !e.mt) return;
    for (IRemoteServicesUMedia* m = media.first; m; m = m->next) {
        if (m->Id() == e.id && m->CallId() == e.callId) {
            m->Message(e.mt, json, e.root);
            return;
        }
    }
    if (strcmp(e.mt, remote_mt::CreateMedia)) return;
    RemoteCreateMedia create;
    RemoteRead(json, e.root, &create);
    IRemoteServicesUMedia* m =
        remoteService->executors->CreateUMedia(this, localDllConn, e.id, e.callId, ToMediaType(create.mediaType), this);
    if (m) media.push_back(m);
}

void RemoteServices::StaticVirtualChannel(const char* mt)
{
    InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::RecvDll StaticVirtualChannel mt=%s localDllConn=%p",
                      (void*)this, mt, (void*)localDllConn);
    static const RemoteHandler<RemoteServices> handlers[] = {
        {remote_mt::hublioServerConnected, &RemoteServices::RelayServerConnected},
        {remote_mt::hublioServerDisconnected, &RemoteServices::RelayServerDisconnected},
        {remote_mt::ClosePlugin, &RemoteServices::RelayClosePlugin},
        {remote_mt::TimerOnTimeout, &RemoteServices::RelayTimerOnTimeout},
    };
    RemoteDispatch(handlers, this, mt, nullptr, json_io::NONE);
}

void RemoteServices::RelayServerConnected(const json_io*, u16)
{
    RemoteServerConnected();
}

void RemoteServices::RelayServerDisconnected(const json_io*, u16)
{
    RemoteServerDisconnected();
    if (localDllConn && !localDllConn->Closing()) localDllConn->CloseLater();
}

void RemoteServices::RelayClosePlugin(const json_io*, u16)
{
    // Why the program quits, whatever the log flags: a quit without a signal otherwise goes unexplained.
    if (theDebug) theDebug->Printf("ClosePlugin from the relay: the application quits");
    RemoteServerDisconnected();
    posts.Post(quit);
}

void RemoteServices::RelayTimerOnTimeout(const json_io*, u16)
{
    if (localDllConn) localDllConn->Send(remotePingAnswer, sizeof(remotePingAnswer));
}

void RemoteServices::RecvRawDll(const byte* frame, size_t size)
{
    RemoteBinaryFrame b;
    if (!RemoteBinaryFrameRead(frame, size, &b)) {
        InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::RecvRawDll len=%u shorter than its header",
                          (void*)this, (unsigned)size);
        return;
    }
    InstanceLogPrintf(this, remoteServicesLogFlag, "RemoteServices(%p)::RecvRawDll len=%u inf=%d msg=%d", (void*)this,
                      (unsigned)size, b.interfaceNumber, b.message);
    if (b.interfaceNumber != 1 || b.message != 0) return;
    for (IRemoteServicesUMedia* m = media.first; m; m = m->next)
        if (m->Type() == MediaType::Video) m->MediaIoRtpSend(b.payload, b.payloadLength, b.timestamp, true, false);
}
