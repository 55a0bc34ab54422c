#pragma once
// The capture engine as the sharing and the video services use it: the list of things that can be
// shared (ordinary application windows on screen and every active display, offered as a
// "desktop"), kept current while subscribed; a shared entry is captured and encoded on worker
// tasks into block updates for its screen buffer, or in video mode into I420 frames for the user.
// Application sharing makes it (appsharing/image_buffer_factory.h). Event-loop thread only.
#include "sdk/common/base/types.h"

class IoMux;
class IInstanceLog;
class IScreenBuffer;

class UImageBuffer {
public:
    virtual ~UImageBuffer() {}
    virtual void Add(u32 id, const char* name, const char* description, const char* hardwareId, const char* icon,
                     const char* thumbnail, u64 handle, bool isDesktop) = 0;
    // New texts of an entry added before.
    virtual void Update(u32 id, const char* name, const char* description, const char* hardwareId, const char* icon,
                        const char* thumbnail) {}
    virtual void Remove(u32 id) = 0;
    virtual void ResetApplications() {}
    virtual void MousePosition() {}
    virtual void UpdateResolution() {}
    // The creator deletes the buffer now.
    virtual void CloseComplete() = 0;
    virtual void ClipboardUpdate() {}
    // One I420 frame of a shared entry in video mode; data valid during the call.
    virtual void ImageBufferSample(u32 id, const byte* data, u32 length, u32 width, u32 height, u32 timestamp, u32 duration) {}
};

// What the creator configures; the buffer only reads it.
struct ImageBufferConfig {
    i32 maxNumUpates = 10;
    i32 jepgQuality = 75;
    i32 maxUpdateSum = 65536;
    byte videoMode = 0;
    int languageIndex = 6;
    // The user-interface text of row in the language column (the shell's table); the desktop
    // entries take their names from it. Null gives empty names.
    const char* (*localizedText)(int row, int column) = nullptr;
};

class IImageBuffer {
public:
    virtual ~IImageBuffer() {}
    // One capture of entry id into screenBuffer (coder unused).
    virtual void Capture(u32 id, IScreenBuffer* screenBuffer, int coder) = 0;
    virtual int Reserved() { return 0; }
    virtual bool RepairArea(u32 id, int x, int y, int width, int height) { return true; }
    virtual void Clean(u32 id) = 0;
    // The top-left corner and size of the entry on the desktop, in points, and its picture's
    // aspect ratio; false while minimized or overlapped.
    virtual bool GetWindowPosition(u32 id, i16* x, i16* y, i32* width, i32* height, i32* aspectRatio) = 0;
    virtual void RequestNewPicture(u32 id) {}
    virtual void SubscribeApplications() = 0;
    virtual void UnsubscribeApplications() = 0;
    virtual void CloseImageBuffer() = 0;
    virtual void Hook11() {}
    virtual void ClipboardData(const void* data, u32 length, bool flag) {}
    virtual void Created() {}
    virtual void BeforeRemoteMouseMove() {}
};
