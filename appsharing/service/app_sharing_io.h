#pragma once
// The application-sharing service: the list of what can be shared (from the capture engine,
// while the web client subscribes), the shared applications with their capture timers and
// screen buffers, the channels of every conference with the tile senders or remote-control
// sessions of the shares, the web client's containers, and the conference relay.
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "media_io/image_buffer_if.h"
#include "appsharing/screen_buffer.h"
#include "appsharing/service/app_sharing_service.h"
#include "sdk/common/loop/timer.h"

// What the capture engine offers.
struct ApplicationEntry {
    u32 appId = 0;
    u64 handle = 0;
    std::string name, description, hwId, icon, thumbnail;
    bool isDesktop = false;
};

// An offered entry, or a share with its session, capture timer and picture.
struct SharingApplication : ApplicationEntry {
    u8 sessionId = 0;               // 0 for an offered entry
    const void* context = nullptr;  // the web client's session of a share
    int coder = 0;
    std::unique_ptr<ITimer> captureTimer;
    std::unique_ptr<IScreenBuffer> screenBuffer;  // JRFB only
};

struct ContainerBinding {
    const void* context;
    void* container;
    int type;
    std::string channelId;
};

class AppSharingIo final : public AppSharingService, public UImageBuffer, public UTimer {
public:
    using EngineFactory = std::function<IImageBuffer*(IoMux*, UImageBuffer*, IInstanceLog*, const ImageBufferConfig*)>;
    static constexpr unsigned firstCaptureMs = 500;

    // makeEngine: makes the capture engine (the real one when empty).
    AppSharingIo(IoMux* iomux, IInstanceLog* log, MediaIoSettings* settings, EngineFactory makeEngine = {});
    ~AppSharingIo() override;

    // IDeviceIo
    void SubscribeApplications() override;
    void UnsubscribeApplications() override;
    void ShareApplication(void* context, unsigned appId) override;
    void UnshareApplication(void* context, unsigned appId) override;
    void UnshareAllApplications(void* context) override;
    // IAppSharingIo
    void Initialize(UAppSharingIo* user, UDeviceIo* deviceUser) override;
    void Close() override;
    void AddRemoteContainer(void* context, void* container, const char* channelId, int type) override;
    void RemoveRemoteContainer(void* container, int type) override;
    void SignalingMessage(void* container, const void* data, size_t length) override;
    // AppSharingService
    void AddChannel(SharingChannel* channel) override;
    void RemoveChannel(SharingChannel* channel) override;
    void SetParticipantName(const char* name) override;
    void CheckRemoteContainers(const void* context, const char* channelId, int type) override;
    void SctpRecv(SharingChannel* channel, const byte* data, size_t len) override;
    void ForceCapture(u8 sessionId) override;
    bool GetWindowPosition(u8 sessionId, SharedWindow* window) override;
    void RxClipboardUpdate(const byte* data, size_t len) override;
    void ForwardSctpAck(SharingChannel* channel, u32 tag) override;
    void Conference(SharingChannel* channel, const byte* msg, size_t len) override;
    int NextSessionId() override;
    bool Sharing() override { return !shared.empty(); }
    void RepairArea(u32 appId, int x, int y, int width, int height) override;
    void NewPicture(u32 appId) override;
    void BeforeRemoteMouseMove() override;
    const SharingSettings& Settings() override { return sharingSettings; }
    MediaIoSettings* SettingsRecord() override { return settings; }
    // UImageBuffer
    void Add(u32 id, const char* name, const char* description, const char* hardwareId, const char* icon, const char* thumbnail,
             u64 handle, bool isDesktop) override;
    void Remove(u32 id) override;
    void CloseComplete() override;
    // UTimer: the capture timers.
    void TimerOnTimeout(ITimer* timer) override;

    // What the capture side reports of a shared application, to every channel.
    void PointerMoved(int x, int y, int cursorType, u32 appId);
    void ResolutionChanged(u32 width, u32 height, u32 appId);
    // The local clipboard changed: sent on every channel while nothing is shared.
    void ClipboardChanged(const byte* data, size_t len);

    // For tests.
    IImageBuffer* Engine() const { return engine; }
    SharingApplication* Shared(u32 appId);
    size_t Channels() const { return channels.size(); }
    ConferenceRelay& Relay() { return relay; }
    const std::string& ParticipantName() const { return participantName; }

private:
    SharingApplication* Offered(u32 appId);
    SharingApplication* SharedBySession(u8 sessionId);
    bool SessionIdInUse(u8 id);
    // The tile sender or remote-control session of the share on channel.
    void StartSending(SharingApplication* app, SharingChannel* channel);
    void StopSending(SharingApplication* app, SharingChannel* channel);
    void Capture(SharingApplication* app, unsigned restartMs);
    void Unshare(std::list<std::unique_ptr<SharingApplication>>::iterator it);
    void Reset();
    // Reports the close to the user; the service is gone afterwards.
    void CloseDone();

    IoMux* iomux;
    IInstanceLog* log;
    MediaIoSettings* settings;
    SharingSettings sharingSettings;
    EngineFactory engineFactory;
    ImageBufferConfig engineConfig;
    UAppSharingIo* user = nullptr;
    UDeviceIo* deviceUser = nullptr;
    std::list<SharingChannel*> channels;
    std::string participantName;
    bool hasParticipantName = false;
    u8 sessionCounter = 0;
    std::list<ContainerBinding> containers;
    std::list<std::unique_ptr<SharingApplication>> offered;
    std::list<std::unique_ptr<SharingApplication>> shared;
    ConferenceRelay relay;
    bool closing = false;
    bool subscribed = false;
    IImageBuffer* engine = nullptr;
};
