#pragma once
// The screen buffer's block slots and sink records (see screen_buffer.h).
#include "appsharing/screen_buffer.h"
#include "sdk/common/log/instance_log.h"

class ImageUpdateBlock : public vstd::listElement<ImageUpdateBlock> {
public:
    explicit ImageUpdateBlock(ImageUpdate* update) : update(update) {}
    ~ImageUpdateBlock() override { delete update; }
    ImageUpdate* update;
};

// One block of the grid: its stored updates in arrival order, the current version and the last
// update number stored.
class ScreenBufferAppBlock {
public:
    ScreenBufferAppBlock(u32 column, u32 row) : column(column), row(row) {}
    ~ScreenBufferAppBlock() { DeleteUpdates(); }

    // True when the update was stored (then the slot owns it).
    bool AddImageUpdate(ImageUpdate* update);
    ImageUpdate* Find(u32 updateNumber) const;
    void DeleteUpdates();

    vstd::list<ImageUpdateBlock> updates;
    u32 column;
    u32 row;
    byte version = 0;
    byte lastUpdate = 0;
};

class ScreenSinkHelper : public vstd::listElement<ScreenSinkHelper> {
public:
    explicit ScreenSinkHelper(IScreenSink* sink) : sink(sink) {}
    IScreenSink* sink;
};

class ScreenBuffer : public IScreenBuffer {
public:
    explicit ScreenBuffer(void* owner) : owner(owner) {}
    ~ScreenBuffer() override;

    void AddImageUpdate(ImageUpdate* update) override;
    void Set(LowQualityImage* picture) override;
    ImageUpdate* GetImageUpdate(u32 column, u32 row) override;
    LowQualityImage* GetLowQualityImage() override { return lowQuality; }
    ImageUpdate* GetImageUpdateVersion(u32 column, u32 row, u32 update) override;
    void RegisterScreenSink(IScreenSink* sink) override;
    void UnregisterScreenSink(IScreenSink* sink) override;
    void UpdateAppResolution(u32 width, u32 height) override;
    void Clear() override;

    void* owner;

private:
    ScreenBufferAppBlock*& Slot(u32 column, u32 row) { return blocks[column * screenGridRows + row]; }
    void DeleteBlocks();

    vstd::list<ScreenSinkHelper> sinks;
    ScreenBufferAppBlock* blocks[screenGridColumns * screenGridRows] = {};
    u32 width = 0;
    u32 height = 0;
    LowQualityImage* lowQuality = nullptr;
};
