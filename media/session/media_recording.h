#pragma once
// The call recorder every media channel embeds: an audio channel records its plain RTP packets
// as a pcap capture, framed by a synthetic SIP dialogue, and streams the capture while the call
// runs to an HTTP or HTTPS server as the body of one chunked PUT. Packets are gathered and sent
// in pieces of more than 10000 bytes with one send outstanding; beyond 100000 pending bytes
// they are dropped. An upload that fails, or cannot keep up, is reported to the user once.
//
//   Idle --StartUpload--> Connecting --connected--> Connected <--> Sending
//     ^                        |                        |             |
//     +------------------------+---- client shut down --+-------------+
//
// Close appends the BYE, sends what is pending and ends the body with the last chunk; the
// client is shut down when the response arrives, and RecordingCloseComplete follows from a
// later loop pass (the channel may delete the recorder there). A close while the connection is
// still being made gives it up at once, uploads nothing and reports no failure.
#include <string>
#include <vector>

#include "media/media_type.h"
#include "media/session/recording_sip.h"
#include "sdk/common/base/types.h"
#include "sdk/common/http/http_client.h"
#include "sdk/common/loop/posted_calls.h"
#include "sdk/common/state/state_machine.h"

class IInstanceLog;
class IoMux;
class ISocketProvider;

class MediaRecordingUser {
public:
    // error null: stopped on request; else the name of the failure.
    virtual void RecordingStopped(const char* error) = 0;
    virtual void RecordingStarted() = 0;
    virtual void RecordingCloseComplete() = 0;

protected:
    ~MediaRecordingUser() = default;
};

enum class RecordingState { Idle, Connecting, Connected, Sending, Count };

constexpr StateTable<RecordingState> recordingStates = {
    {RecordingState::Idle, "Idle", {RecordingState::Connecting}},
    {RecordingState::Connecting, "Connecting", {RecordingState::Connected, RecordingState::Idle}},
    {RecordingState::Connected, "Connected", {RecordingState::Sending, RecordingState::Idle}},
    {RecordingState::Sending, "Sending", {RecordingState::Connected, RecordingState::Idle}},
};

// Close ends the capture for good.
enum class RecorderState { Open, Closed, Count };

constexpr StateTable<RecorderState> recorderStates = {
    {RecorderState::Open, "Open", {RecorderState::Closed}},
    {RecorderState::Closed, "Closed", {}},
};

class MediaRecording final : private UHTTPClient, private UPostedCalls {
public:
    // localAddr and the remote address of Start are 16-byte addresses; only IPv4-mapped ones
    // give their IPv4 address to the capture. guid is the 16-byte recording identifier or null.
    MediaRecording(IoMux* loop, ISocketProvider* tcp, ISocketProvider* tls, const byte localAddr[16], const char* url,
                   const byte* guid, MediaType mediaType, IInstanceLog* log, bool recordOn, const char* sipName,
                   const char* username, const char* password);
    // Wipes the credentials.
    ~MediaRecording();
    MediaRecording(const MediaRecording&) = delete;
    MediaRecording& operator=(const MediaRecording&) = delete;

    // Media started with a known remote address: an audio channel records from here on when
    // recording is on.
    void Start(const byte remoteAddr[16], u16 coder, u16 mediaPt, u16 localDtmfPt, u16 remoteDtmfPt,
               MediaRecordingUser* user);
    // Plain RTP packets sent (header and payload apart) and received.
    void RtpSend(const byte* header, size_t headerLen, const byte* payload, size_t len);
    void RtpRecv(const byte* packet, size_t len);
    // On: records, starting the upload when there is none (RecordingStarted once connected; a
    // recording that cannot be made is reported stopped with its reason). Off: stops recording
    // packets (RecordingStopped without error); the upload stays open.
    void Recording(bool on);
    // Ends the capture; nothing is recorded afterwards.
    void Close();
    // The channel waits at its close until the upload is gone.
    bool UploadExists() const { return http || posts.Pending(); }
    bool RecordOn() const { return recordOn; }

private:
    // UHTTPClient
    void HTTPClientConnectComplete(IHTTPClient* client) override;
    void HTTPClientShutdown(IHTTPClient* client, int reason) override;
    void HTTPClientSendResult(IHTTPClient* client) override;
    void HTTPClientRecvResult(IHTTPClient* client, byte* buf, size_t len, bool transferComplete) override;
    void HTTPClientRecvCanceled(IHTTPClient* client, byte* buf) override;
    void HTTPClientRequestComplete(IHTTPClient* client) override;
    // UPostedCalls: the upload's close complete, from a later pass.
    void PostedCall(unsigned call) override;
    void FinalClose() override {}
    bool closing() const { return life.Is(RecorderState::Closed); }

    // False when there is no upload and none can be made.
    bool StartUpload();
    void AppendSip(RecordingSip message);
    enum class Route { CallerSip, CalleeSip, SentRtp, ReceivedRtp };
    // Appends one record of a payload in two parts (the second may be empty).
    void Append(Route route, const byte* head, size_t headLen, const byte* body, size_t bodyLen);
    // A plain RTP packet to record, unless recording is off or too much is pending.
    void Record(Route route, const byte* head, size_t headLen, const byte* body, size_t bodyLen);
    void Flush();
    // Hands the pending bytes (or, with last, the last chunk) to the client.
    void Send(bool last);
    void ReportStopped(const char* error);

    IoMux* loop;
    ISocketProvider* tcp;
    ISocketProvider* tls;
    IInstanceLog* log;
    MediaRecordingUser* user = nullptr;
    RecordingCall call{};
    bool slowReported = false;
    std::string uploadUrl;
    std::string resource;
    std::vector<byte> pending;
    StateMachine<RecordingState> state;
    StateMachine<RecorderState> life;
    bool lastSent = false;
    bool recordOn;
    MediaType mediaType;
    char* username = nullptr;
    char* password = nullptr;
    IHTTPClient* http = nullptr;
    PostedCalls posts;
};
