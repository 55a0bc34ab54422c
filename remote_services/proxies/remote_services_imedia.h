#pragma once
// The media proxy of the in-session role: an IMedia whose calls become "IMedia" messages to the
// remote client, addressed by (id, callId), and whose "UMedia" messages from the client become
// the calls on its UMedia user. RTP does not cross the link: the proxy's RTP calls do nothing.
//
// Close writes "Close" and completes by itself from a later loop pass (MediaCloseComplete, after
// which the user deletes the proxy); the client's own "MediaCloseComplete" is not waited for.
#include "media/media.h"
#include "remote_services/remote_services_if.h"
#include "sdk/common/loop/posted_calls.h"

class RemoteMessage;

class RemoteServicesIMedia : public IMedia,
                             public IRemoteServicesConnection,
                             private UPostedCalls,
                             public vstd::listElement<RemoteServicesIMedia> {
public:
    // owner: the instance; log: where the proxy's lines go.
    RemoteServicesIMedia(IoMux* iomux, URemoteServicesMedia* owner, UMedia* user, int id, int callId,
                         IInstanceLog* log);
    ~RemoteServicesIMedia() override;

    // IMedia
    void Initialize(ISocketProvider* udp, ISocketProvider* tcp, ISocketContext* socketContext, u16 minPort,
                    u16 maxPort, const char* stunServers, const char* turnServers, const char* turnUsername,
                    const char* turnPassword, int mediaType, bool stunSlow, bool turnOnly, bool iceNoHost,
                    bool rtpOverTcp, int dropMediaTx, int dropMediaRx, const char* hostPbx, bool noVpnAddresses,
                    vstd::list<CodecAssignments>* codecAssignments, bool rtcpMux, ISocketProvider* tlsProvider,
                    const char* excludeInterfaces, const char* recordingUrl, const byte* recordingGuid, bool recordOn,
                    bool recordRtpStream, const char* currentUserSip, const char* recordingUsername,
                    const char* recordingPassword) override;
    void Connect(MediaConfig* remote, u8 iceRole, int dtlsRole) override;
    void RtpSend(const byte*, int, u32, int, int, bool) override {}
    void RtpForward(const byte*, int, u32, i16, bool) override {}
    void RtcpSend(const byte*, int) override {}
    void SendFullIntraRequest(bool) override {}
    void RtpDtmf(char digit, u8 payloadType) override;
    void RecordingOn(bool on) override;
    void RequestKeyFrame() override {}
    void SctpSend(const byte*, int, unsigned) override {}
    void Reserved() override {}
    void Close() override;
    bool IsClosed() override { return closed; }
    void RewriteIceCredentials(const char* usr, const char* pwd) override;
    void CleanSrtpKeys() override;

    // IRemoteServicesConnection: the "UMedia" messages and the remote client's presence.
    void Message(const char* mt, json_io* msg, u16 base) override;
    void RemoteClientConnected(URemoteServicesConnection* c) override { connection = c; }
    void RemoteClientDisconnected() override { connection = nullptr; }
    void RemoteClientMtu(int mtu) override { pieceSize = mtu; }

    int GetCallId() const { return callId; }
    int GetId() const { return id; }
    // -1 until Initialize.
    MediaType Type() const { return mediaType; }
    const void* CallUser() const { return RemoteCallUser(user); }
    int PieceSize() const { return pieceSize; }

private:
    void PostedCall(unsigned) override {}
    void FinalClose() override;
    // The client's reports.
    void PeerInitializeComplete(const json_io* msg, u16 base);
    void PeerConnectResult(const json_io* msg, u16 base);
    void PeerEvent(const json_io* msg, u16 base);
    void PeerRecordingStopped(const json_io* msg, u16 base);
    void PeerRecordingStarted(const json_io* msg, u16 base);
    // "id" and "callId", first after "inf" and "mt".
    void AddIds(RemoteMessage* m) const;
    void Send(RemoteMessage* m, const char* title);

    URemoteServicesConnection* connection;
    URemoteServicesMedia* const owner;
    UMedia* const user;
    IInstanceLog* const log;
    MediaType mediaType;
    bool closed;
    const int id;
    const int callId;
    int pieceSize;
    PostedCalls posts;
};
