#include "appsharing/screen_buffer.h"

#include "appsharing/screen_buffer_impl.h"
#include "appsharing/wire/block_grid.h"
#include "sdk/common/log/debug.h"

IScreenBuffer* IScreenBuffer::Create(void* owner)
{
    return new ScreenBuffer(owner);
}

ScreenBuffer::~ScreenBuffer()
{
    Debug::Instance()->Printf("ScreenBuffer(%p)::~ScreenBuffer b=%p", this, (void*)blocks);
    DeleteBlocks();
    delete lowQuality;
    while (sinks.first) delete sinks.first;
}

void ScreenBuffer::DeleteBlocks()
{
    for (ScreenBufferAppBlock*& block : blocks) {
        delete block;
        block = nullptr;
    }
}

void ScreenBuffer::AddImageUpdate(ImageUpdate* update)
{
    // Updates come from peers too: a malformed one never reaches the sinks.
    if (const char* why = ImageUpdateCheck(update, width, height)) {
        Debug::Instance()->Printf("ScreenBuffer(%p)::AddImageUpdate refused c=%u r=%u v=%u u=%u: %s", this, update->column,
                                  update->row, update->version, update->update, why);
        delete update;
        return;
    }
    u32 column = update->column;
    u32 row = update->row;
    u32 number = update->update;
    u32 version = update->version;
    ScreenBufferAppBlock*& slot = Slot(column, row);
    if (!slot) slot = new ScreenBufferAppBlock(column, row);
    if (!slot->AddImageUpdate(update)) {
        delete update;
        return;
    }
    for (ScreenSinkHelper* h = sinks.first; h;) {
        ScreenSinkHelper* next = h->next;
        if (number) h->sink->ImageUpdateAdded(column, row, number);
        else h->sink->ImageVersionAdded(column, row, version);
        h = next;
    }
}

void ScreenBuffer::Set(LowQualityImage* picture)
{
    Debug::Instance()->Printf("ScreenBuffer(%p)::Set LowQualityImage", this);
    delete lowQuality;
    lowQuality = picture;
    for (ScreenSinkHelper* h = sinks.first; h;) {
        ScreenSinkHelper* next = h->next;
        h->sink->LowQualityImageAdded();
        h = next;
    }
}

ImageUpdate* ScreenBuffer::GetImageUpdate(u32 column, u32 row)
{
    return GetImageUpdateVersion(column, row, 0);
}

ImageUpdate* ScreenBuffer::GetImageUpdateVersion(u32 column, u32 row, u32 update)
{
    if (column >= screenGridColumns || row >= screenGridRows) return nullptr;
    ScreenBufferAppBlock* slot = Slot(column, row);
    return slot ? slot->Find(update) : nullptr;
}

void ScreenBuffer::RegisterScreenSink(IScreenSink* sink)
{
    Debug::Instance()->Printf("ScreenBuffer(%p)::RegisterScreenSink sink=%p", this, (void*)sink);
    sinks.push_back(new ScreenSinkHelper(sink));
    if (width && height) sink->UpdateAppResolution(width, height);
    for (u32 column = 0; column < screenGridColumns; column++) {
        for (u32 row = 0; row < screenGridRows; row++) {
            ScreenBufferAppBlock* slot = Slot(column, row);
            // A block without a stored update has nothing a sink could fetch.
            if (!slot || !slot->Find(0)) continue;
            sink->ImageVersionAdded(column, row, slot->version);
            // Updates may arrive with gaps: announce only those the block holds.
            for (u32 k = 1; k <= slot->lastUpdate; k++)
                if (slot->Find(k)) sink->ImageUpdateAdded(column, row, k);
        }
    }
}

void ScreenBuffer::UnregisterScreenSink(IScreenSink* sink)
{
    Debug::Instance()->Printf("ScreenBuffer(%p)::UnregisterScreenSink sink=%p", this, (void*)sink);
    for (ScreenSinkHelper* h = sinks.first; h; h = h->next) {
        if (h->sink == sink) {
            delete h;
            return;
        }
    }
}

void ScreenBuffer::UpdateAppResolution(u32 newWidth, u32 newHeight)
{
    Debug::Instance()->Printf("ScreenBuffer(%p)::UpdateAppResolution (w=%d,h=%d) -> (w=%d,h=%d)", this, width, height,
                              newWidth, newHeight);
    for (ScreenSinkHelper* h = sinks.first; h;) {
        ScreenSinkHelper* next = h->next;
        h->sink->UpdateAppResolution(newWidth, newHeight);
        h = next;
    }
    DeleteBlocks();
    width = newWidth;
    height = newHeight;
}

void ScreenBuffer::Clear()
{
    for (ScreenBufferAppBlock* block : blocks) {
        if (block) block->DeleteUpdates();
    }
}
