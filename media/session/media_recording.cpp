#include "media/session/media_recording.h"

#include <cstdlib>
#include <cstring>

#include "media/session/recording_capture.h"
#include "sdk/common/base/ms_clock.h"
#include "sdk/common/http/url.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/log/log_flags.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/text/str_dup.h"

namespace {

const u64 kRecordingLogFlag = LOG_FLAG_MEDIA;
const size_t kSendAbove = 10000;
const size_t kDropAbove = 100000;
const int kAllAuthMethods = 7;  // NTLM, Digest, Basic
const int kPut = 2;
const size_t kChunked = 4294967295u;
const char kSlow[] = "HTTP_WRITING_TO_SLOW";
// Reported when recording is asked for but no upload can be made (no URL or identifier, no
// providers, or a channel that records nothing).
const char kNoUpload[] = "HTTP_ADDRESS_INVALID";

void Wipe(char* text)
{
    if (!text) return;
    volatile char* p = text;
    while (*p) *p++ = 0;
    free(text);
}

void TakeIpv4(const byte* address, byte out[4])
{
    static const byte kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (address && !memcmp(address, kMapped, sizeof kMapped)) memcpy(out, address + 12, 4);
    else memset(out, 0, 4);
}

}  // namespace

#define LOG(...) InstanceLogPrintf(log, kRecordingLogFlag, __VA_ARGS__)

MediaRecording::MediaRecording(IoMux* loop, ISocketProvider* tcp, ISocketProvider* tls, const byte localAddr[16],
                               const char* url, const byte* guid, MediaType mediaType, IInstanceLog* log, bool recordOn,
                               const char* sipName, const char* username, const char* password)
    : loop(loop), tcp(tcp), tls(tls), log(log), state(recordingStates, RecordingState::Idle, {"MediaRecording", this, log, kRecordingLogFlag}),
      life(recorderStates, RecorderState::Open, {"MediaRecording", this, log, kRecordingLogFlag}),
      recordOn(recordOn), mediaType(mediaType), username(str_dup(username)), password(str_dup(password)),
      posts(loop, this, {"MediaRecording", this, log, kRecordingLogFlag})
{
    LOG("MediaRecording(%p)::MediaRecording iomux: %p tcpSocketProvider: %p tlsSocketProvider: %p url: %s "
        "recordOn: %d",
        (void*)this, (void*)loop, (void*)tcp, (void*)tls, UrlForLog(url).c_str(), recordOn);
    if (mediaType != MediaType::Audio) return;
    TakeIpv4(localAddr, call.localIp);
    char text[256];
    if (url && *url && guid && FormatRecordingUrl(text, sizeof text, url, guid, MsClock() / 1000, sipName)) {
        uploadUrl = text;
        resource = RecordingUrlPath(text);
    }
}

MediaRecording::~MediaRecording()
{
    LOG("MediaRecording(%p)::~MediaRecording", (void*)this);
    delete http;
    Wipe(username);
    Wipe(password);
}

void MediaRecording::Start(const byte remoteAddr[16], u16 coder, u16 mediaPt, u16 localDtmfPt, u16 remoteDtmfPt,
                           MediaRecordingUser* u)
{
    LOG("MediaRecording(%p)::Start media_type: %d media_pt: %u localDtmf_pt: %u remoteDtmfPt: %u recordOn: %d",
        (void*)this, ToInt(mediaType), mediaPt, localDtmfPt, remoteDtmfPt, recordOn);
    if (mediaType != MediaType::Audio) return;
    call.coder = coder;
    call.mediaPt = mediaPt;
    call.localDtmfPt = localDtmfPt;
    call.remoteDtmfPt = remoteDtmfPt;
    TakeIpv4(remoteAddr, call.remoteIp);
    user = u;
    if (recordOn && !closing() && !slowReported) StartUpload();
}

bool MediaRecording::StartUpload()
{
    LOG("MediaRecording(%p)::Start()", (void*)this);
    if (http) return true;
    if (uploadUrl.empty() || !loop || !tcp || !tls || !user) return false;
    http = IHTTPClient::Create(loop, tcp, tls, this, log, nullptr, nullptr);
    pending.resize(kCaptureFileHeaderSize);
    ByteWriter w(pending.data(), pending.size());
    WriteCaptureFileHeader(w);
    LOG("MediaRecording(%p)::Start http->Connect to url: %s", (void*)this, UrlForLog(uploadUrl.c_str()).c_str());
    bool credentials = username && *username && password && *password;
    http->Connect(uploadUrl.c_str(), credentials ? username : nullptr, credentials ? password : nullptr,
                  kAllAuthMethods);
    state.Move(RecordingState::Connecting);
    uploadUrl.clear();
    AppendSip(RecordingSip::Invite);
    AppendSip(RecordingSip::InviteOk);
    AppendSip(RecordingSip::Ack);
    Flush();
    return true;
}

void MediaRecording::AppendSip(RecordingSip message)
{
    char text[512];
    size_t n = FormatRecordingSip(message, call, text, sizeof text);
    if (!n) return;
    Append(RecordingSipFromCaller(message) ? Route::CallerSip : Route::CalleeSip, (const byte*)text, n, nullptr, 0);
}

void MediaRecording::Append(Route route, const byte* head, size_t headLen, const byte* body, size_t bodyLen)
{
    size_t payload = headLen + bodyLen;
    if (payload > kCaptureMaxPayload) return;
    // The recording's fixed routes, which a recording server reads: the caller's SIP and the
    // received RTP go from the local address to the remote one, the callee's SIP and the sent RTP
    // the other way.
    bool fromLocal = route == Route::CallerSip || route == Route::ReceivedRtp;
    bool sip = route == Route::CallerSip || route == Route::CalleeSip;
    u16 localPort = sip ? kRecordingCallerSipPort : kRecordingLocalRtpPort;
    u16 remotePort = sip ? kRecordingCalleeSipPort : kRecordingRemoteRtpPort;
    CaptureRoute r = fromLocal ? CaptureRoute{call.localIp, call.remoteIp, localPort, remotePort}
                               : CaptureRoute{call.remoteIp, call.localIp, remotePort, localPort};
    size_t at = pending.size();
    pending.resize(at + kCaptureRecordHeadSize + payload);
    ByteWriter w(pending.data() + at, pending.size() - at);
    WriteCaptureRecordHead(w, r, payload, MsClock());
    w.WriteBytes(head, headLen);
    w.WriteBytes(body, bodyLen);
    if (w.Failed()) pending.resize(at);
}

void MediaRecording::Record(Route route, const byte* head, size_t headLen, const byte* body, size_t bodyLen)
{
    if (closing() || !recordOn || !http) return;
    if (pending.size() > kDropAbove) {
        if (route == Route::ReceivedRtp && !slowReported) {
            slowReported = true;
            ReportStopped(kSlow);
        }
        return;
    }
    Append(route, head, headLen, body, bodyLen);
    Flush();
}

void MediaRecording::RtpSend(const byte* header, size_t headerLen, const byte* payload, size_t len)
{
    Record(Route::SentRtp, header, headerLen, payload, len);
}

void MediaRecording::RtpRecv(const byte* packet, size_t len)
{
    Record(Route::ReceivedRtp, packet, len, nullptr, 0);
}

void MediaRecording::Flush()
{
    if (pending.size() > kSendAbove && state.Is(RecordingState::Connected)) Send(false);
}

void MediaRecording::Send(bool last)
{
    state.Move(RecordingState::Sending);
    if (last) lastSent = true;
    // The client takes the bytes before it returns.
    std::vector<byte> out;
    out.swap(pending);
    http->Send(out.data(), out.size(), last);
}

void MediaRecording::ReportStopped(const char* error)
{
    if (user) user->RecordingStopped(error);
}

void MediaRecording::Recording(bool on)
{
    LOG("MediaRecording(%p)::Recording on: %d", (void*)this, on);
    recordOn = on;
    if (!on) {
        ReportStopped(nullptr);
        return;
    }
    if (http) {
        if (state.In(RecordingState::Connected, RecordingState::Sending) && user) user->RecordingStarted();
        return;
    }
    // Not started yet: Start begins the upload.
    if (!user) return;
    // Reported once already (an upload that failed): nothing new is started.
    if (slowReported) return;
    if (!StartUpload()) {
        slowReported = true;
        ReportStopped(kNoUpload);
    }
}

void MediaRecording::Close()
{
    LOG("MediaRecording(%p)::Close()", (void*)this);
    uploadUrl.clear();
    bool already = closing();
    life.Move(RecorderState::Closed);
    if (!http || already) return;
    // Nothing went out yet: the connection is given up rather than awaited, so that a server
    // that never answers does not hold the channel's close.
    if (state.Is(RecordingState::Connecting)) {
        http->Shutdown();
        return;
    }
    AppendSip(RecordingSip::Bye);
    AppendSip(RecordingSip::ByeOk);
    if (state.Is(RecordingState::Connected)) Send(pending.empty());
}

void MediaRecording::HTTPClientConnectComplete(IHTTPClient* client)
{
    LOG("MediaRecording(%p)::HTTPClientConnectComplete connected: %s", (void*)this,
        client->IsConnected() ? "true" : "false");
    client->SetRequestType(kPut, resource.c_str(), kChunked, "application/octet-stream");
    if (user && recordOn && !closing()) user->RecordingStarted();
    if (!state.Is(RecordingState::Connecting)) return;
    state.Move(RecordingState::Connected);
    if (closing()) client->Shutdown();
    else Flush();
}

void MediaRecording::HTTPClientSendResult(IHTTPClient*)
{
    LOG("MediaRecording(%p)::HTTPClientSendResult", (void*)this);
    if (state.Is(RecordingState::Sending)) state.Move(RecordingState::Connected);
    if (!closing()) {
        Flush();
        return;
    }
    // The body ends with one last chunk, sent once.
    if (lastSent) return;
    Send(pending.empty());
}

void MediaRecording::HTTPClientRequestComplete(IHTTPClient* client)
{
    LOG("MediaRecording(%p)::HTTPClientRequestComplete", (void*)this);
    if (closing()) client->Shutdown();
}

void MediaRecording::HTTPClientRecvResult(IHTTPClient*, byte*, size_t, bool) {}

void MediaRecording::HTTPClientRecvCanceled(IHTTPClient*, byte* buf)
{
    free(buf);
}

void MediaRecording::HTTPClientShutdown(IHTTPClient* client, int reason)
{
    LOG("MediaRecording(%p)::HTTPClientShutdown reason=%s recording_user=%p", (void*)this,
        HTTPShutdownReasonName(reason), (void*)user);
    // The client is gone before the user hears of it, so that a close from the user's callback
    // finds no upload to end.
    delete client;
    http = nullptr;
    pending.clear();
    pending.shrink_to_fit();
    // A connection given up at the close is no failure to report.
    bool abandoned = closing() && state.Is(RecordingState::Connecting);
    state.Move(RecordingState::Idle);
    bool report = reason != HTTP_SHUTDOWN_NORMAL && user && !slowReported && !abandoned;
    if (report) slowReported = true;
    if (user) {
        // The channel may delete this recorder on RecordingCloseComplete: it comes from a later pass.
        posts.Post(0);
    }
    if (report) ReportStopped(HTTPShutdownReasonName(reason));
}

void MediaRecording::PostedCall(unsigned)
{
    MediaRecordingUser* u = user;
    user = nullptr;
    if (u) u->RecordingCloseComplete();
}
