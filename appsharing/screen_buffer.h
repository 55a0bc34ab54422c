#pragma once
// The current picture of one shared application, as block updates on the 30 x 17 grid, with the
// picture size and an optional low-quality whole picture. Per block only the updates of the
// block's current version are kept. Registered sinks hear of each version, update, size and
// low-quality picture; one that registers late is told of everything stored.
// Event-loop thread only.
#include "appsharing/screen_sink.h"
#include "appsharing/wire/image_update.h"
#include "sdk/common/loop/vstd_list.h"

// A whole picture of low quality, as the sharer sent it: a kind byte and the data (malloc'ed,
// owned by whoever holds the record).
struct LowQualityImage {
    LowQualityImage() = default;
    LowQualityImage(const LowQualityImage&) = delete;
    LowQualityImage& operator=(const LowQualityImage&) = delete;
    ~LowQualityImage() { free(data); }

    byte kind = 0;
    byte* data = nullptr;
    u32 size = 0;
};

class IScreenBuffer {
public:
    // owner: not used by the buffer, kept for its creator.
    static IScreenBuffer* Create(void* owner);
    virtual ~IScreenBuffer() {}
    // Takes the update: stored and announced, or freed.
    virtual void AddImageUpdate(ImageUpdate* update) = 0;
    // Takes the picture, replacing the stored one.
    virtual void Set(LowQualityImage* picture) = 0;
    virtual int Reserved() { return 0; }
    // The complete block of the block's current version, or null.
    virtual ImageUpdate* GetImageUpdate(u32 column, u32 row) = 0;
    virtual LowQualityImage* GetLowQualityImage() = 0;
    // Update number update of the block's current version (0: the complete block), or null.
    virtual ImageUpdate* GetImageUpdateVersion(u32 column, u32 row, u32 update) = 0;
    // Sinks are never owned; a new one is told of everything stored.
    virtual void RegisterScreenSink(IScreenSink* sink) = 0;
    virtual void UnregisterScreenSink(IScreenSink* sink) = 0;
    // Tells the sinks, then drops every block (also when the size is unchanged).
    virtual void UpdateAppResolution(u32 width, u32 height) = 0;
    // Drops every stored update; the blocks keep their version and update numbers.
    virtual void Clear() = 0;
};
