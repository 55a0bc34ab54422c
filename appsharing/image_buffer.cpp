#include "appsharing/image_buffer_factory.h"

#include <cstdlib>

#include "appsharing/image_buffer_impl.h"
#include "appsharing/screen_buffer.h"
#include "sdk/common/base/ms_clock.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/iomux.h"

IImageBuffer* CreateImageBuffer(IoMux* iomux, UImageBuffer* user, IInstanceLog* log, const ImageBufferConfig* config)
{
    return new ImageBuffer(iomux, user, log, config);
}

ShareApplication::~ShareApplication()
{
    free(name);
    free(description);
    free(icon);
    if (previousImage) CGImageRelease(previousImage);
}

ApplicationBitmap::~ApplicationBitmap()
{
    if (image) CGImageRelease(image);
    free(i420);
}

ImageBufferIoMuxEvent::~ImageBufferIoMuxEvent()
{
    delete update;
}

ImageBuffer::ImageBuffer(IoMux* iomux, UImageBuffer* user, IInstanceLog* log, const ImageBufferConfig* config)
    : taskContext(iomux), iomux(iomux), log(log), user(user), config(config), refreshTimer(iomux, this),
      state(imageBufferStates, ImageBufferState::Capturing, {"ImageBuffer", this, log, imageBufferLogFlag}),
      posts(iomux, this, {"ImageBuffer", this, log, imageBufferLogFlag})
{
    ImageBufferConfig defaults;
    const ImageBufferConfig* c = config ? config : &defaults;
    maxNumUpates = c->maxNumUpates;
    jepgQuality = c->jepgQuality;
    maxUpdateSum = c->maxUpdateSum;
    videoMode = c->videoMode;
    languageIndex = config ? c->languageIndex : 6;
}

ImageBuffer::~ImageBuffer()
{
    if (carbonHandler) RemoveEventHandler(carbonHandler);
    carbonHandler = nullptr;
    // Entries a close without unsubscribing left behind.
    while (pendingBitmaps.first) delete pendingBitmaps.first;
    while (workerEvents.first) delete workerEvents.first;
    while (applications.first) delete applications.first;
}

ShareApplication* ImageBuffer::FindApplication(u32 id)
{
    InstanceLogPrintf(log, imageBufferLogFlag, "ImageBuffer: FindApplication %d", id);
    for (ShareApplication* a = applications.first; a; a = a->next) {
        if (a->id == id) return a;
    }
    return nullptr;
}

bool ImageBuffer::TaskRunning(ShareApplication* app) const
{
    for (CaptureApplicationTask* t = captureTasks.first; t; t = t->vstd::listElement<CaptureApplicationTask>::next) {
        if (t->app == app) return true;
    }
    for (EncodeApplicationTask* t = encodeTasks.first; t; t = t->vstd::listElement<EncodeApplicationTask>::next) {
        if (t->app == app) return true;
    }
    return false;
}

void ImageBuffer::PostEvent(ImageBufferIoMuxEvent* event)
{
    // The loop's thread holds the lock while it runs posted calls, so the list is safe to take from there.
    iomux->Lock();
    workerEvents.push_back(event);
    posts.Post(workerEvent);
    iomux->Unlock();
}

void ImageBuffer::Capture(u32 id, IScreenBuffer* screenBuffer, int coder)
{
    if (ShuttingDown()) return;
    ShareApplication* app = FindApplication(id);
    if (!app || TaskRunning(app)) return;
    if (!app->sharing) {
        app->sharing = 1;
        app->screenBuffer = screenBuffer;
        InstanceLogPrintf(log, imageBufferLogFlag, "ImageBuffer::Capture start sharing %d Application", id);
    }
    CaptureApplicationTask* task = new CaptureApplicationTask(&taskContext, app, log);
    captureTasks.push_back(task);
    task->Start(this);
}

void ImageBuffer::Clean(u32 id)
{
    ShareApplication* app = FindApplication(id);
    if (!app) {
        InstanceLogPrintf(log, imageBufferLogFlag, "ImageBuffer(%p)::Clean appId=%d (%p) (c=%d,e=%d)", (void*)this, id, (void*)app,
                          captureTasks.first != nullptr, encodeTasks.first != nullptr);
        return;
    }
    app->screenBuffer = nullptr;
    app->hasPrevious = 0;
    if (TaskRunning(app)) {
        app->cleanPending = 1;
        return;
    }
    app->sharing = 0;
    app->cleanPending = 0;
    if (app->previousImage) CGImageRelease(app->previousImage);
    app->previousImage = nullptr;
    for (ApplicationBitmap* b = pendingBitmaps.first; b;) {
        ApplicationBitmap* next = b->next;
        if (b->id == id) {
            delete b;
            pendingCount--;
        }
        b = next;
    }
}

bool ImageBuffer::GetWindowPosition(u32 id, i16* x, i16* y, i32* width, i32* height, i32* aspectRatio)
{
    ShareApplication* app = FindApplication(id);
    if (!app) return false;
    *aspectRatio = (i32)app->aspectRatio;
    if (app->displayId != noDisplay) {
        CGRect display = CGDisplayBounds(app->displayId);
        *x = 0;
        *y = 0;
        *width = (i32)display.size.width;
        *height = (i32)display.size.height;
        return true;
    }
    if (app->minimized || app->overlapped) return false;
    std::vector<CGWindowInfo> info = CGWindowListCopyWindowInfo(kCGWindowListOptionIncludingWindow, app->windowNumber);
    if (info.empty()) return false;
    *x = (i16)info[0].bounds.origin.x;
    *y = (i16)info[0].bounds.origin.y;
    *width = (i32)info[0].bounds.size.width;
    *height = (i32)info[0].bounds.size.height;
    return true;
}

void ImageBuffer::CloseImageBuffer()
{
    InstanceLogPrintf(log, imageBufferLogFlag, "ImageBuffer(%p)::CloseImageBuffer(%s) %d,%d", (void*)this, state.Name(),
                      captureTasks.first != nullptr, encodeTasks.first != nullptr);
    if (state.Is(ImageBufferState::Closed)) return;
    state.Move(ImageBufferState::Closing);
    // The close waits for the running tasks (CloseReady) and for every posted call.
    posts.Request();
}

void ImageBuffer::PostedCall(unsigned call)
{
    if (call == unsubscribeDone) UnsubscribeDone();
    else WorkerEvent();
}

void ImageBuffer::UnsubscribeDone()
{
    while (ShareApplication* a = applications.first) {
        user->Remove(a->id);
        RemoveEntry(a);
    }
    nextId = 0;
    InstanceLogPrintf(log, imageBufferLogFlag, "ImageBuffer: Unsubscribe applications done");
}

void ImageBuffer::WorkerEvent()
{
    // The loop's thread holds the loop's lock here.
    ImageBufferIoMuxEvent* e = workerEvents.first;
    e->remove();
    ShareApplication* app = FindApplication(e->id);
    if (app && app->screenBuffer && e->type == ImageBufferIoMuxEvent::IMAGE_UPDATE) {
        app->screenBuffer->AddImageUpdate(e->update);
        e->update = nullptr;
    }
    if (app && app->screenBuffer && e->type == ImageBufferIoMuxEvent::NEW_RESOLUTION)
        app->screenBuffer->UpdateAppResolution(e->width, e->height);
    delete e;
}

void ImageBuffer::FinalClose()
{
    InstanceLogPrintf(log, imageBufferLogFlag, "ImageBuffer(%p)::FinalClose", (void*)this);
    state.Move(ImageBufferState::Closed);
    // The user deletes this buffer here.
    user->CloseComplete();
}

void ImageBuffer::RemoveEntry(ShareApplication* app)
{
    for (ApplicationBitmap* b = pendingBitmaps.first; b;) {
        ApplicationBitmap* next = b->next;
        if (b->id == app->id) {
            delete b;
            pendingCount--;
        }
        b = next;
    }
    if (TaskRunning(app)) {
        // The running task still reads the entry: it goes with the task's completion.
        app->remove();
        app->deletePending = 1;
        return;
    }
    delete app;
}

bool ImageBuffer::SettleEntry(ShareApplication* app)
{
    if (app->deletePending) {
        delete app;
        return false;
    }
    if (app->cleanPending) {
        Clean(app->id);
        return false;
    }
    return true;
}

void ImageBuffer::StartEncode(ShareApplication* app, ApplicationBitmap* bitmap)
{
    EncodeApplicationTask* task =
        new EncodeApplicationTask(&taskContext, iomux, this, app, bitmap, maxNumUpates, jepgQuality, maxUpdateSum, log);
    encodeTasks.push_back(task);
    task->Start(this);
}

void ImageBuffer::VideoSample(ShareApplication* app, ApplicationBitmap* bitmap)
{
    u64 now = MsClock() * 90;
    u32 timestamp = (u32)now;
    u32 duration = lastVideoTimestamp ? (u32)(timestamp - (u32)lastVideoTimestamp) : 9000;
    lastVideoTimestamp = timestamp;
    if (bitmap->i420) user->ImageBufferSample(app->id, bitmap->i420, bitmap->i420Size, bitmap->width, bitmap->height, timestamp, duration);
}

void ImageBuffer::TaskComplete(ITask* task)
{
    InstanceLogPrintf(log, imageBufferLogFlag, "ImageBuffer(%p)::TaskComplete c=%d e=%d state=%s", (void*)this,
                      captureTasks.first != nullptr, encodeTasks.first != nullptr, state.Name());
    if (CaptureApplicationTask* capture = dynamic_cast<CaptureApplicationTask*>(task)) {
        capture->vstd::listElement<CaptureApplicationTask>::remove();
        ShareApplication* app = capture->app;
        ApplicationBitmap* bitmap = capture->bitmap;
        capture->bitmap = nullptr;
        // What the worker saw, taken over on this thread (GetWindowPosition reads it here).
        app->minimized = capture->minimized;
        app->overlapped = capture->overlapped;
        if (bitmap) app->aspectRatio = bitmap->aspectRatio;
        delete capture;
        bool live = SettleEntry(app);
        if (ShuttingDown()) {
            delete bitmap;
            posts.Request();
        }
        else if (!live) {
            delete bitmap;
        }
        else if (bitmap && app->screenBuffer) {
            if (TaskRunning(app)) {
                pendingBitmaps.push_back(bitmap);
                pendingCount++;
            }
            else {
                StartEncode(app, bitmap);
            }
        }
        else if (bitmap) {
            VideoSample(app, bitmap);
            delete bitmap;
        }
    }
    else {
        EncodeApplicationTask* encode = static_cast<EncodeApplicationTask*>(task);
        encode->vstd::listElement<EncodeApplicationTask>::remove();
        ShareApplication* app = encode->app;
        delete encode;
        bool live = SettleEntry(app);
        if (ShuttingDown()) {
            posts.Request();
        }
        else if (live) {
            // The next capture of this entry that waited for its encoder (one encoding per
            // entry at a time).
            for (ApplicationBitmap* b = pendingBitmaps.first; b; b = b->next) {
                if (b->id != app->id) continue;
                b->remove();
                pendingCount--;
                StartEncode(app, b);
                break;
            }
        }
    }
    if (!subscribed && !AnyTaskRunning()) posts.Post(unsubscribeDone);
}
