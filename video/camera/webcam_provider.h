#pragma once
// The core's side of the cameras: one provider per user (the video device service), one Webcam
// per camera the user interface reported. Requests go to the user interface through
// UWebcamRequests; its answers come back through the Notify entry points, which serve every live
// provider. Core thread.
#include <deque>

#include "sdk/common/loop/posted_calls.h"
#include "sdk/common/loop/vstd_list.h"
#include "sdk/common/state/state_machine.h"
#include "video/camera/webcam.h"

// The user interface's side, as the core asks it (the UI bridge). Contexts are "%p" texts that
// come back unchanged.
class UWebcamRequests {
public:
    virtual void DetectWebcams(const char* context) = 0;
    virtual void StartWebcam(const char* id, const char* context, int width, int height, bool hdVideo) = 0;
    virtual void StopWebcam(const char* id) = 0;
    virtual void WebcamFullIntraRequest(const char* id) = 0;

protected:
    ~UWebcamRequests() = default;
};

// Set by the client before the first provider runs; null drops every request.
void WebcamProviderSetRequests(UWebcamRequests* requests);

class WebcamProvider;

class Webcam : public IWebcam, public vstd::listElement<Webcam> {
public:
    Webcam(IInstanceLog* log, UWebcam* sampleUser, WebcamProvider* provider, u64 context, const char* deviceId,
           const char* name, bool facingFront, unsigned type);
    ~Webcam() override;

    std::unique_ptr<VideoFormat> Start(unsigned width, unsigned height, bool hd) override;
    void Stop() override;
    void Close() override;
    const char* GetDeviceId() override { return deviceId; }
    unsigned GetCapabilities() override { return facingFront << 16; }
    const char* GetName() override { return name; }
    void FullIntraRequest() override;
    bool IsLocal() override { return true; }
    void BlankOut() override {}
    void* GetPreviewHandle() override { return nullptr; }
    u64 GetContext() override { return context; }

    IInstanceLog* const log;
    UWebcam* const sampleUser;
    WebcamProvider* const provider;
    char* const deviceId;
    const unsigned facingFront;
    const unsigned type;
    bool closing = false;
    char* const name;
    const u64 context;
    VideoFormat format{};
};

struct WebcamActive : vstd::listElement<WebcamActive> {
    explicit WebcamActive(Webcam* webcam) : webcam(webcam) {}
    Webcam* webcam;
};

// Closing waits for the cameras' closes; Closed has answered WebcamProviderCloseResult.
enum class WebcamProviderState { Serving, Closing, Closed, Count };

constexpr StateTable<WebcamProviderState> webcamProviderStates = {
    {WebcamProviderState::Serving, "Serving", {WebcamProviderState::Closing}},
    {WebcamProviderState::Closing, "Closing", {WebcamProviderState::Closed}},
    {WebcamProviderState::Closed, "Closed", {}},
};

class WebcamProvider : public IWebcamProvider, public vstd::listElement<WebcamProvider>, private UPostedCalls {
public:
    WebcamProvider(IoMux* iomux, UWebcamProvider* user, UWebcam* sampleUser, IInstanceLog* log);
    ~WebcamProvider() override;

    void QueryDevices(void* context) override;
    void Close() override;

    // The user interface's answers (events 6, 7, 8, 9 and 11), for every provider.
    static void NotifyWebcamAdded(const char* deviceId, bool facingFront, unsigned type, const char* context,
                                  const char* name);
    static void NotifyWebcamRemoved(const char* deviceId);
    static void NotifyQueryResult(const char* context);
    static void NotifyWebcamFailed(const char* deviceId, const char* context);
    static void NotifyWebcamSample(const char* deviceId, u32 timestamp, u32 length, const byte* data, int width,
                                   int height, int stride, int format);

    // The context text as the user interface hands it back: hexadecimal digits, anything else
    // skipped; 0 for null or empty.
    static u64 ParseContext(const char* text);
    // What a picture of that size is sent as (the sample's description).
    static VideoFormat SampleFormat(int width, int height, int stride, u32 length, int format);

private:
    friend class Webcam;
    void WebcamAdded(const char* deviceId, bool facingFront, unsigned type, u64 context, const char* name);
    void WebcamRemoved(const char* deviceId);
    void WebcamFailed(const char* deviceId, u64 context);
    void WebcamSample(const char* deviceId, u32 timestamp, u32 length, const byte* data, const VideoFormat* format);
    WebcamActive* Find(const char* deviceId);
    void PostClose(Webcam* webcam);
    bool Closing() const { return !state.Is(WebcamProviderState::Serving); }
    // UPostedCalls: the one posted call is a camera's close; the provider's close waits for them.
    enum : unsigned { cameraClosed };
    void PostedCall(unsigned call) override;
    bool CloseReady() override { return !webcams.first; }
    void FinalClose() override;

    UWebcamProvider* const user;
    UWebcam* const sampleUser;
    IInstanceLog* const log;
    vstd::list<WebcamActive> webcams;
    bool requeryPending = false;
    void* requeryContext = nullptr;
    // The cameras whose close is posted, in the order of the posts.
    std::deque<Webcam*> closedCameras;
    StateMachine<WebcamProviderState> state;
    PostedCalls posts;
};
