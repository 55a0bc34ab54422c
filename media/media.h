#pragma once
// The contract between the media transport and its users: one media session (IMedia), the
// callbacks of its owner (UMedia) and the factory (IMediaProvider). Every call happens on the
// thread of the session's event loop; results come back later through UMedia.
#include "media/media_config.h"
#include "sdk/common/base/types.h"
#include "sdk/common/loop/vstd_list.h"

class IInstanceLog;
class IMedia;
class IoMux;
class ISocketContext;
class ISocketProvider;
class UMedia;

class IMediaProvider {
public:
    virtual ~IMediaProvider() {}
    // The caller deletes the session only after UMedia::MediaCloseComplete.
    virtual IMedia* CreateMedia(IoMux* iomux, UMedia* user, IInstanceLog* log, int mediaType) = 0;
};

class IMedia {
public:
    virtual ~IMedia() {}
    // Answered once with UMedia::MediaInitializeComplete. Texts are copied; providers, socket
    // context and assignments are borrowed for the life of the session; recordingGuid is 16
    // bytes or null.
    virtual void Initialize(ISocketProvider* udp, ISocketProvider* tcp, ISocketContext* socketContext, u16 minPort,
                            u16 maxPort, const char* stunServers, const char* turnServers, const char* turnUsername,
                            const char* turnPassword, int mediaType, bool stunSlow, bool turnOnly, bool iceNoHost,
                            bool rtpOverTcp, int dropMediaTx, int dropMediaRx, const char* hostPbx,
                            bool noVpnAddresses, vstd::list<CodecAssignments>* codecAssignments, bool rtcpMux,
                            ISocketProvider* tlsProvider, const char* excludeInterfaces, const char* recordingUrl,
                            const byte* recordingGuid, bool recordOn, bool recordRtpStream,
                            const char* currentUserSip, const char* recordingUsername,
                            const char* recordingPassword) = 0;
    // remote (may be null) belongs to the session from here on. Answered once with
    // UMedia::MediaConnectResult.
    virtual void Connect(MediaConfig* remote, u8 iceRole, int dtlsRole) = 0;
    virtual void RtpSend(const byte* data, int len, u32 timestamp, int reserved, int info, bool flag) = 0;
    virtual void RtpForward(const byte* data, int len, u32 timestamp, i16 sequenceGap, bool marker) = 0;
    virtual void RtcpSend(const byte* packet, int len) = 0;
    virtual void SendFullIntraRequest(bool repeat) = 0;
    virtual void RtpDtmf(char digit, u8 payloadType) = 0;
    virtual void RecordingOn(bool on) = 0;
    virtual void RequestKeyFrame() = 0;
    virtual void SctpSend(const byte* data, int len, unsigned number) = 0;
    virtual void Reserved() = 0;
    // Answered with UMedia::MediaCloseComplete.
    virtual void Close() = 0;
    virtual bool IsClosed() = 0;
    virtual void RewriteIceCredentials(const char* usr, const char* pwd) = 0;
    virtual void CleanSrtpKeys() = 0;
};

class UMedia {
public:
    // local belongs to the user.
    virtual void MediaInitializeComplete(IMedia* media, MediaConfig* local) = 0;
    // Null when connected, else a connect-result text.
    virtual void MediaConnectResult(IMedia* media, const char* error) = 0;
    // The three values of the endpoint, passed through unchanged.
    virtual void MediaRtpSendResult(IMedia* media, unsigned value1, unsigned value2, unsigned value3) = 0;
    virtual void MediaEndpointEvent(IMedia* media, uintptr_t value1, uintptr_t value2, uintptr_t value3,
                                    uintptr_t value4) = 0;
    // data is valid during the call only.
    virtual void MediaRtpRecvResult(IMedia* media, const byte* data, int len, u32 timestamp, i16 sequenceDifference,
                                    bool marker) = 0;
    virtual void MediaSctpRecvResult(IMedia* media, const byte* data, int len) = 0;
    virtual void MediaSctpRecvAck(IMedia* media, unsigned number) = 0;
    virtual void MediaCloseComplete(IMedia* media) = 0;
    // Records of types 4, 5 and 6 belong to the user.
    virtual void MediaEventReceived(IMedia* media, unsigned type, void* data) = 0;
    virtual void MediaRtpRecv(IMedia* media, const char* srcAddr, u16 srcPort, u32 ssrc, u16 payloadType) = 0;
    virtual void MediaRtpDtmfNearStart(IMedia* media, char digit) = 0;
    virtual void MediaRtpDtmfNear(IMedia* media, char digit) = 0;
    virtual int AvailableAudioCoder(int index) = 0;
    virtual int AvailableVideoCoder(int index) = 0;
    virtual int AvailableAppSharingCoder(int index) = 0;
    virtual int AvailableAudioCoders() = 0;
    virtual int AvailableVideoCoders() = 0;
    virtual int AvailableAppSharingCoders() = 0;
    virtual void RecordingStopped(IMedia* media, const char* error) = 0;
    virtual void RecordingStarted(IMedia* media) = 0;

protected:
    ~UMedia() = default;
};

// The coder callbacks of the media type: audio, video for both video kinds, application
// sharing; other values offer nothing (count 0, coder 0).
int MediaAvailableCoders(UMedia* user, MediaType type);
int MediaAvailableCoder(UMedia* user, MediaType type, int index);
