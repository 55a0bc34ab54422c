#pragma once
// The sharing stream of one media connection: the messages of the sharing data channel enter and
// leave here. It sends for the tile senders and remote-control sessions of what this side
// shares, maps the peer's session bytes to the service-wide ids the web client sees, checks the
// viewer's pointer and keyboard input against the control token before the injector runs it,
// feeds the relay and sends clipboard chunks. JRFB2 takes the remote-control variant's
// receive path. Every received message is checked against its layout first; a malformed one is
// dropped with a log line. Event-loop thread only.
#include <deque>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "appsharing/remote_control/remote_control.h"
#include "appsharing/screen_sink.h"
#include "appsharing/service/app_sharing_service.h"
#include "appsharing/variant/remote_control_variant.h"
#include "media/media_names.h"
#include "sdk/common/loop/posted_calls.h"
#include "sdk/common/loop/timer.h"
#include "sdk/common/state/state_machine.h"

// One local tile sender on the channel.
struct SinkSession {
    u32 appId = 0;
    u8 sessionId = 0;
    bool closing = false;
    bool created = false;
    std::unique_ptr<IScreenSink> sink;
    IScreenBuffer* screenBuffer = nullptr;
};

// One statistics line: messages, bytes since the last line and in all, the milliseconds of
// both and the two rates in kbit/s.
struct TrafficReport {
    int count, bytes, totalBytes, ms, totalMs, kbps, totalKbps;
};

// Messages counted for the statistics lines.
struct SharingTraffic {
    static constexpr unsigned overhead = 55;  // bytes per message on top of its length
    static constexpr unsigned reportEvery = 512;
    unsigned count = 0;
    u64 total = 0, sinceReport = 0;
    u64 start = 0, lastReport = 0;
    // True when a statistics line is due: report holds it, and the next interval starts.
    bool Count(size_t len, u64 now, TrafficReport* report);
};

// Open: Open was called (the channel then stays on the service's list until it is deleted).
// Closing waits for the injector's close; Closed has answered MediaIoCloseComplete, or the
// channel is being deleted. Only Made and Open send and receive.
enum class SharingChannelState { Made, Open, Closing, Closed, Count };

constexpr StateTable<SharingChannelState> sharingChannelStates = {
    {SharingChannelState::Made, "Made",
     {SharingChannelState::Open, SharingChannelState::Closing, SharingChannelState::Closed}},
    {SharingChannelState::Open, "Open", {SharingChannelState::Closing, SharingChannelState::Closed}},
    {SharingChannelState::Closing, "Closing", {SharingChannelState::Closed}},
    {SharingChannelState::Closed, "Closed", {}},
};

class AppSharingIoChannel final : public IAppSharingIoChannel,
                                  public SharingChannel,
                                  public URemoteControlVariant,
                                  public URemoteControl,
                                  public UTimer,
                                  private UPostedCalls {
public:
    static constexpr unsigned deleteMs = 50;
    static constexpr unsigned clipboardMs = 100;
    static constexpr int noId = -1;

    AppSharingIoChannel(IoMux* iomux, AppSharingService* service, UMediaIoChannel* user, IInstanceLog* log, const char* displayName,
                        MediaIoSettings* settings, IRemoteControl* injector);
    ~AppSharingIoChannel() override;

    // IAppSharingIoChannel
    void Initialize(const void* context, const char* channelId, int coder) override;
    void Open() override;
    void RtpRecv(const u8*, size_t, u32, int, bool) override {}
    void SctpRecv(const u8* data, size_t len) override;
    void SctpRecvAck(unsigned tag) override;
    void Close() override;
    // SharingChannel
    const char* ChannelId() override { return channelId.c_str(); }
    int Coder() override { return coder; }
    void CreateScreenSink(u32 appId, u8 sessionId, const char* name, const char* description, IScreenBuffer* screenBuffer,
                          unsigned bitrate, unsigned waitingMsForAck, const char* sender) override;
    void RemoveScreenSink(IScreenBuffer* screenBuffer) override;
    void CreateRemoteControlSession(u32 appId, u8 sessionId, const char* name, const char* description, const char* sender) override;
    void RemoveRemoteControlSession(u32 appId) override;
    void MousePosition(int x, int y, int cursorType, u32 appId) override;
    void UpdateResolution(u32 width, u32 height, u32 appId) override;
    void SendClipboardUpdate(const byte* data, size_t len) override;
    void SignalingMessage(byte* msg, size_t len) override;
    bool UsesSessionId(u8 id) override;
    // IRelayChannel
    const void* RelayContext() override { return context; }
    const char* RelayRemoteParticipant() override { return remoteParticipant ? remoteParticipant->c_str() : nullptr; }
    void RelaySend(const byte* data, size_t len, u32 tag) override { SctpSend(data, len, tag); }
    UScreenSink* RelaySinkUser() override { return this; }
    void RelayMarkForwarding(u8 forwardingId, bool registered) override;
    // UScreenSink
    void SctpSend(const byte* data, size_t len, u32 tag) override;
    void ForwardToConference(const byte* data, size_t len) override;
    void RepairArea(u32 appId, int x, int y, int width, int height) override;
    void NewPicture(u32 appId) override;
    // URemoteControlVariant
    void VariantContainerTap(const byte* data, size_t len) override;
    const char* VariantLocalName() override { return displayName.c_str(); }
    bool VariantWindowPosition(u8 sessionId, SharedWindow* window) override;
    void VariantForceCapture(u8 sessionId) override;
    bool VariantSharing() override;
    void VariantClipboard(const byte* data, size_t len) override;
    void VariantClipboardAck(u8 idFlags, u8 index) override;
    void VariantRemoteControlSharing(bool on) override;
    // URemoteControl
    void RemoteControlCloseComplete() override;
    // UTimer
    void TimerOnTimeout(ITimer* timer) override;

    // For tests.
    SinkSession* Sink(u8 sessionId);
    bool ControlGranted() const { return tokenSet; }
    int LocalIdOf(u8 peerByte) const { return sessionMap[peerByte]; }
    size_t QueuedClipboardChunks() const { return clipboardChunks.size(); }
    RemoteControlVariant& Variant() { return variant; }

private:
    struct InfoRecord {
        u8 sessionId;
        u8 sequence;
    };

    // Answers what phone load lets through; drops the rest.
    void PhoneLoadAnswer(const byte* msg, size_t len);
    void ContainerTap(byte* msg, size_t len);
    // False for a duplicate info message (not for the relay).
    bool Info(const byte* msg, size_t len);
    void MouseMove(const byte* msg, size_t len);
    void SendToSessions(u32 appId, const std::vector<byte>& message, int times);
    void SendDelete(u8 sessionId);
    void SendChunk(const std::vector<byte>& chunk);
    // Frees the local id of a peer's session byte once the session has ended.
    void ForgetPeerSession(u8 peerByte);
    // Neither closing nor closed: messages still go in and out.
    bool Live() const { return state.In(SharingChannelState::Made, SharingChannelState::Open); }
    // UPostedCalls: nothing is posted but the close, which waits for the injector's.
    void PostedCall(unsigned) override {}
    bool CloseReady() override { return !injector; }
    void FinalClose() override;

    IoMux* iomux;
    AppSharingService* service;
    UMediaIoChannel* user;
    IInstanceLog* log;
    MediaIoSettings* settings;
    IRemoteControl* injector;
    RemoteControlVariant variant;
    ITimer deleteTimer;
    ITimer clipboardTimer;
    unsigned clipboardCounter = 1;
    u8 lastForwardedInfo = 255;
    std::optional<std::string> remoteParticipant;
    std::string channelId;
    const void* context = nullptr;
    int containerType = 5;
    int coder = CODEC_JRFB;
    // On the service's channel list: from Open until the channel is deleted.
    bool joined = false;
    std::string displayName;
    SharingTraffic sent, received;
    // The control token of the viewer the web client granted control; tokenSet false: none.
    u32 controlToken = 0;
    bool tokenSet = false;
    std::list<SinkSession> sinks;
    std::vector<InfoRecord> infoRecords;
    std::deque<std::vector<byte>> clipboardChunks;
    // 0-255: the local id of a peer's session byte; 256-511: the peer's byte of a local id;
    // 512-639: 1 for a forwarding id the relay registered here.
    int sessionMap[768];
    int lastX = 0, lastY = 0, lastCursor = 0;
    StateMachine<SharingChannelState> state;
    PostedCalls posts;
};

// The channel of a media connection on the service.
IAppSharingIoChannel* CreateAppSharingIoChannel(IoMux* iomux, IAppSharingIo* service, UMediaIoChannel* user, IInstanceLog* log,
                                                const char* displayName, MediaIoSettings* settings);
