#pragma once
// The video proxy of the in-session role: an IVideoIo whose camera, sharing and channel calls
// become "IVideoIo" and "IVideoIoChannel" messages to the peer, which mirrors the peer's cameras
// and shareable desktops ("UVideoIo" messages) into the local IVideoIo, and which sends the
// sharing video the local service encodes for the session as raw frames (interface 1, message
// 0), cut into pieces of the largest size the client takes. While the remote client is absent
// nothing is sent; when it goes, its cameras leave the local service.
//
// A channel is announced to the peer by the (id, callId) of its call's video media: a channel
// made before its media proxy has an id waits for SetUMediaIoChannel.
#include <vector>

#include "remote_services/proxies/remote_device_mirror.h"
#include "remote_services/proxies/remote_proxy_channel.h"
#include "remote_services/remote_services_proxy_if.h"
#include "sdk/common/loop/posted_calls.h"

class IoMux;
class RemoteMessage;

// One channel of the proxy: its calls become messages naming it by id and callId; it carries no
// video (the peer ties its own channel to its own media). Its close completes from a later loop
// pass.
// One close, one completion: a closed channel stays closed.
enum class ProxyChannelState { Open, Closed, Count };

constexpr StateTable<ProxyChannelState> proxyChannelStates = {
    {ProxyChannelState::Open, "Open", {ProxyChannelState::Closed}},
    {ProxyChannelState::Closed, "Closed", {}},
};

class RemoteServicesIVideoIoChannel : public IVideoIoChannel,
                                      public RemoteProxyChannel,
                                      private UPostedCalls,
                                      public vstd::listElement<RemoteServicesIVideoIoChannel> {
public:
    RemoteServicesIVideoIoChannel(IoMux* loop, UMediaIoChannel* user, URemoteServicesConnection* connection, int id,
                                  int callId, IInstanceLog* log)
        : RemoteProxyChannel(user, connection, id, callId, log),
          state(proxyChannelStates, ProxyChannelState::Open, {"RemoteServicesIVideoIoChannel", this, log, remoteServicesLogFlag}),
          posts(loop, this, {"RemoteServicesIVideoIoChannel", this, log, remoteServicesLogFlag})
    {
    }

    void Open() override;
    void RtpRecv(const u8*, size_t, u32, int, bool) override {}
    // Also leaves the proxy's list: only the user deletes the channel, after
    // MediaIoCloseComplete. A closed channel sends nothing more.
    void Close() override;
    void Initialize(const void* context, const char* channelId, int coder, int connType, bool flag) override;

private:
    void PostedCall(unsigned) override {}
    // MediaIoCloseComplete: the user may delete the channel there.
    void FinalClose() override;

    StateMachine<ProxyChannelState> state;
    PostedCalls posts;
};

class RemoteServicesIVideoIo : public IRemoteServicesIVideoIo, private UPostedCalls {
public:
    RemoteServicesIVideoIo(IoMux* loop, IVideoIo* local, URemoteServicesMedia* owner, IInstanceLog* log);
    ~RemoteServicesIVideoIo() override;

    // IDeviceIo
    void QueryDevices(void* context) override;
    void StopDevice(void* context, const char* deviceId) override;
    const char* GetDeviceIo(const char* app) override { return local->GetDeviceIo(app); }
    void SubscribeApplications() override;
    void RemoteShareApplication() override;
    void RemoteUnshareApplication() override;

    // IVideoIo
    IVideoIoChannel* CreateChannel(UMediaIoChannel* user) override;
    // Only the UVideoIo user is kept.
    void Initialize(UVideoIo* user, UDeviceIo*, UAppSharingIo*) override { videoIoUser = user; }
    // The id asked for: the peer picks the camera.
    const char* StartVideoDevice(const void* context, void* reportContext, const char* deviceId, int width,
                                 int height, int deviceMode) override;
    void StartLocalVideoEncoder(const void*, const char*, int, bool) override {}
    void StartRemoteVideoEncoder(const void*, const char*, int) override {}
    void StopLocalVideoEncoder(const void*, const char*, int) override {}
    // Closes every channel; CloseVideoIoComplete follows from a later loop pass.
    void Close() override;

    // URemoteMediaAppSharing: the local service's sharing video and sharing calls.
    void EncodeResult(IMediaEncoder* encoder, const void* data, int len, u32 timestamp, u32 duration) override;
    void ShareApplication(unsigned id) override;
    void UnshareApplication(unsigned id) override;
    // The device service's forms of the two do nothing here.
    void ShareApplication(void*, unsigned) override {}
    void UnshareApplication(void*, unsigned) override {}

    // The video media proxy of a call has its id (user: RemoteCallUser of the call's owner):
    // the first of the user's channels still without one takes it and is announced.
    void SetUMediaIoChannel(const void* user, int id) override;

    // "UVideoIo" messages, and the remote client's presence and piece size.
    void Message(const char* mt, json_io* msg, u16 base) override;
    void RemoteClientConnected(URemoteServicesConnection* connection) override;
    void RemoteClientDisconnected() override;
    void RemoteClientMtu(int mtu) override;

    const RemoteDeviceMirror& Devices() const { return devices; }

private:
    void PostedCall(unsigned) override {}
    void FinalClose() override;
    void AnnounceChannel(RemoteServicesIVideoIoChannel* channel);
    void Send(RemoteMessage* m, const char* title);
    void SendIdMessage(const char* mt, unsigned id);
    // The peer's camera failures and shareable desktops.
    void PeerDeviceFailed(const json_io* msg, u16 base);
    void PeerAddApplication(const json_io* msg, u16 base);
    void PeerRemoveApplication(const json_io* msg, u16 base);

    IVideoIo* const local;
    URemoteServicesMedia* const owner;
    IInstanceLog* const log;
    IoMux* const loop;
    URemoteServicesConnection* connection;
    UVideoIo* videoIoUser;
    // The largest piece of a raw frame the client takes.
    int pieceSize;
    // The binary header and the start of the payload of a raw frame's first piece (kept: no
    // allocation per frame).
    std::vector<byte> firstPiece;
    RemoteDeviceMirror devices;
    vstd::list<RemoteServicesIVideoIoChannel> channels;
    PostedCalls posts;
};
