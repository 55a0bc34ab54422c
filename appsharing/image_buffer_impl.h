#pragma once
// The image buffer's entries, captures, tasks and events (see image_buffer.h).
#include <vector>

#include "appsharing/block_records.h"
#include "appsharing/picture_encoder.h"
#include "appsharing/wire/image_update.h"
#include "media_io/image_buffer_if.h"
#include "platform/core_graphics/carbon_events.h"
#include "platform/core_graphics/core_graphics.h"
#include "sdk/common/log/log_flags.h"
#include "sdk/common/loop/posted_calls.h"
#include "sdk/common/loop/stask.h"
#include "sdk/common/loop/stask_threads.h"
#include "sdk/common/loop/timer.h"
#include "sdk/common/loop/vstd_list.h"
#include "sdk/common/state/state_machine.h"

constexpr u32 noDisplay = 0xffffffff;
constexpr u32 noWindow = 0xffffffff;
constexpr u64 imageBufferLogFlag = LOG_FLAG_SHARING;

// One shareable window or display.
class ShareApplication : public vstd::listElement<ShareApplication> {
public:
    ~ShareApplication() override;

    u32 displayId = noDisplay;
    u32 windowNumber = noWindow;
    u32 id = 0;
    char* name = nullptr;
    char* description = nullptr;
    CGImageRef previousImage = nullptr;
    u32 previousWidth = 0;
    u32 previousHeight = 0;
    byte minimized = 0;
    byte overlapped = 0;
    byte sharing = 0;
    byte hasPrevious = 0;
    u32 aspectRatio = 100;
    char* icon = nullptr;
    u32 iconLength = 0;
    byte cleanPending = 0;
    byte deletePending = 0;
    byte seen = 1;
    byte videoMode = 0;
    std::vector<ImageBufferAppBlock> blocks;
    IScreenBuffer* screenBuffer = nullptr;
};

// One capture: the picture, owned until it becomes the entry's previous image.
class ApplicationBitmap : public vstd::listElement<ApplicationBitmap> {
public:
    ~ApplicationBitmap() override;

    CGImageRef image = nullptr;
    u32 stride = 0;  // pixels
    u32 width = 0;
    u32 height = 0;
    u32 id = 0;
    u32 aspectRatio = 100;
    byte* i420 = nullptr;
    u32 i420Size = 0;
};



// One result of a worker for the event-loop thread.
class ImageBufferIoMuxEvent : public vstd::listElement<ImageBufferIoMuxEvent> {
public:
    enum : u32 {
        IMAGE_UPDATE = 8,
        NEW_RESOLUTION = 13,
    };
    ImageBufferIoMuxEvent(u32 type, u32 id, u32 width, u32 height, ImageUpdate* update)
        : type(type), id(id), width(width), height(height), update(update)
    {
    }
    ~ImageBufferIoMuxEvent() override;

    u32 type;
    u32 id;
    u32 width;
    u32 height;
    ImageUpdate* update;
};

class ImageBuffer;

class CaptureApplicationTask : public STask, public vstd::listElement<CaptureApplicationTask> {
public:
    CaptureApplicationTask(STaskContext* context, ShareApplication* app, IInstanceLog* log);
    ~CaptureApplicationTask() override;
    void SStart() override;

    IInstanceLog* log;
    ShareApplication* app;
    ApplicationBitmap* bitmap = nullptr;
    // The entry's flags as this capture found them; the completion hands them to the entry.
    byte minimized;
    byte overlapped;

private:
    ApplicationBitmap* CaptureApplicationBitmap();
    bool IsWindowOverlapped();
};

class EncodeApplicationTask : public STask, public vstd::listElement<EncodeApplicationTask>, public UPictureEncoder {
public:
    EncodeApplicationTask(STaskContext* context, IoMux* iomux, ImageBuffer* buffer, ShareApplication* app, ApplicationBitmap* bitmap,
                          i32 maxNumUpates, i32 jepgQuality, i32 maxUpdateSum, IInstanceLog* log);
    ~EncodeApplicationTask() override;
    void SStart() override;
    void PictureSize(u32 width, u32 height) override;
    void PictureUpdate(ImageUpdate* update) override;

    IInstanceLog* log;
    IoMux* iomux;
    ImageBuffer* buffer;
    ApplicationBitmap* bitmap;
    ShareApplication* app;
    i32 maxNumUpates;
    i32 jepgQuality;
    i32 maxUpdateSum;
};

// Closing waits for the running tasks and the posted calls; Closed has answered CloseComplete.
enum class ImageBufferState { Capturing, Closing, Closed, Count };

constexpr StateTable<ImageBufferState> imageBufferStates = {
    {ImageBufferState::Capturing, "Capturing", {ImageBufferState::Closing}},
    {ImageBufferState::Closing, "Closing", {ImageBufferState::Closed}},
    {ImageBufferState::Closed, "Closed", {}},
};

class ImageBuffer : public IImageBuffer, private UPostedCalls, public UTask, public UTimer {
public:
    ImageBuffer(IoMux* iomux, UImageBuffer* user, IInstanceLog* log, const ImageBufferConfig* config);
    ~ImageBuffer() override;

    void Capture(u32 id, IScreenBuffer* screenBuffer, int coder) override;
    void Clean(u32 id) override;
    bool GetWindowPosition(u32 id, i16* x, i16* y, i32* width, i32* height, i32* aspectRatio) override;
    void SubscribeApplications() override;
    void UnsubscribeApplications() override;
    void CloseImageBuffer() override;

    void TaskComplete(ITask* task) override;
    void TaskFailed(ITask* task) override { TaskComplete(task); }
    void TimerOnTimeout(ITimer* timer) override;

    // Workers: hands an event to the loop thread.
    void PostEvent(ImageBufferIoMuxEvent* event);
    bool ShuttingDown() const { return !state.Is(ImageBufferState::Capturing); }
    bool AnyTaskRunning() const { return captureTasks.first || encodeTasks.first; }
    // A posted call waits to run (loop thread).
    bool CallsPending() const { return posts.Pending() != 0; }

    STaskContext taskContext;
    IoMux* iomux;
    IInstanceLog* log;
    UImageBuffer* user;
    const ImageBufferConfig* config;
    vstd::list<ShareApplication> applications;
    vstd::list<ApplicationBitmap> pendingBitmaps;
    u32 pendingCount = 0;
    vstd::list<CaptureApplicationTask> captureTasks;
    vstd::list<EncodeApplicationTask> encodeTasks;
    i32 maxNumUpates;
    i32 jepgQuality;
    i32 maxUpdateSum;
    byte videoMode;
    int languageIndex;
    ITimer refreshTimer;
    EventHandlerRef carbonHandler = nullptr;
    bool subscribed = false;
    u32 nextId = 0;
    u64 lastVideoTimestamp = 0;
    // The workers' events not yet taken up; the loop's lock guards the list.
    vstd::list<ImageBufferIoMuxEvent> workerEvents;
    StateMachine<ImageBufferState> state;
    PostedCalls posts;

private:
    ShareApplication* FindApplication(u32 id);
    bool TaskRunning(ShareApplication* app) const;
    void StartEncode(ShareApplication* app, ApplicationBitmap* bitmap);
    void VideoSample(ShareApplication* app, ApplicationBitmap* bitmap);
    // Handles a deferred delete or clean of the entry of a finished task; false when the entry
    // is gone or no longer shared.
    bool SettleEntry(ShareApplication* app);
    // The posted calls: every entry left after the unsubscribe, and a worker's event.
    enum : unsigned { unsubscribeDone, workerEvent };
    void PostedCall(unsigned call) override;
    void UnsubscribeDone();
    void WorkerEvent();
    bool CloseReady() override { return !AnyTaskRunning(); }
    void FinalClose() override;
    void RemoveEntry(ShareApplication* app);

    void AddDesktopsToWindowList();
    void AddApplicationToWindowList(const CGWindowInfo& window);
    void RefreshApplicationList();
    static OSStatus CarbonHandler(EventHandlerCallRef call, EventRef event, void* userData);
};
