#include "appsharing/picture_encoder.h"

#include <cstdlib>

#include "appsharing/block_coding_workers.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/log/log_flags.h"

namespace {

constexpr u64 logFlag = LOG_FLAG_SHARING;

u32 ClampUpdates(u32 maxNumUpdates)
{
    if (maxNumUpdates < 2) return 1;
    return maxNumUpdates > 255 ? 255 : maxNumUpdates;
}

ImageBufferAppBlock* RecordOf(std::vector<ImageBufferAppBlock>& records, const BlockRecord& b, u32 columns)
{
    size_t index = (size_t)b.row * columns + b.column;
    if (index >= records.size()) return nullptr;
    ImageBufferAppBlock* r = &records[index];
    return r->column == b.column && r->row == b.row ? r : nullptr;
}

}  // namespace

void EncodePicture(IInstanceLog* log, const PicturePixels& picture, const PicturePixels* previous,
                   std::vector<ImageBufferAppBlock>& records, bool first, const PictureEncoderParams& params, UPictureEncoder* user)
{
    InstanceLogPrintf(log, logFlag, "ImageBuffer(%p)::EncodeApplicationBitmap (%p)", (void*)user, (const void*)picture.pixels);
    BlockGrid grid(picture.width, picture.height);
    std::vector<BlockRecord> blocks;
    bool sameFormat = previous && previous->bitmapInfo == picture.bitmapInfo && previous->width == picture.width &&
                      previous->height == picture.height && previous->bitsPerPixel == picture.bitsPerPixel &&
                      previous->stride == picture.stride;
    if (!sameFormat) {
        if (previous) InstanceLogPrintf(log, logFlag, "EncodeApplicationTask::bitmapsDiffer bitmaps differ");
        user->PictureSize(picture.width, picture.height);
        records = NewBlockRecords(grid);
        blocks = AllBlocks(grid);
    }
    else {
        blocks = CompareBlocks(picture, previous->pixels, records, ClampUpdates(params.maxNumUpdates), params.maxUpdateSum);
    }
    if (blocks.empty()) {
        InstanceLogPrintf(log, logFlag, "ImageBuffer(%p)::EncodeApplicationBitmap No diff blocks for %p available", (void*)user,
                          (const void*)picture.pixels);
        return;
    }
    EncodeDiffBlock(log, picture, blocks, records, first, params.jpegQuality, user, params.codingThreads);
}

void EncodeDiffBlock(IInstanceLog* log, const PicturePixels& picture, const std::vector<BlockRecord>& blocks,
                     std::vector<ImageBufferAppBlock>& records, bool first, int jpegQuality, UPictureEncoder* user,
                     u32 codingThreads)
{
    u64 changed = 0;
    for (const BlockRecord& b : blocks) changed += (u64)b.width * b.height;
    u64 limit = (u64)picture.width * picture.height * 80 / 100;
    if (!first && changed > limit) {
        InstanceLogPrintf(log, logFlag,
                          "ImageBuffer(%p)::EncodeDiffBlock too many changes! Send a poor quality image changed=%d>%d blocks=%d "
                          "width=%d height=%d",
                          (void*)user, (int)changed, (int)limit, (int)blocks.size(), picture.width, picture.height);
    }
    u32 columns = BlockGrid(picture.width, picture.height).Columns();
    std::vector<CodedBlock> coded(blocks.size());
    for (size_t i = 0; i < blocks.size(); i++) coded[i].wanted = RecordOf(records, blocks[i], columns) != nullptr;
    CodeBlocks(log, picture, blocks, jpegQuality, codingThreads ? codingThreads : DefaultCodingThreads(), coded);
    size_t i = 0;
    for (; i < blocks.size(); i++) {
        const BlockRecord& b = blocks[i];
        ImageBufferAppBlock* r = RecordOf(records, b, columns);
        if (!r) continue;
        const BlockEncoding& coding = coded[i].coding;
        BlockEncodeResult result = coded[i].result;
        if (result == BlockEncodeResult::NoMemory) break;
        if (result != BlockEncodeResult::Ok) continue;
        ImageUpdate* u = new ImageUpdate;
        u->column = b.column;
        u->row = b.row;
        u->x = (i32)(b.x - b.blockX);
        u->y = (i32)(b.y - b.blockY);
        u->width = (i32)b.width;
        u->height = (i32)b.height;
        u->coder = coding.coder;
        u->data = coding.data;
        u->size = coding.size;
        bool full = b.x == b.blockX && b.y == b.blockY && b.width == b.fullWidth && b.height == b.fullHeight;
        if (r->updateCounter > 0 && !full) {
            u->version = r->version;
            u->update = r->updateCounter;
            r->partialBytes += coding.size;
            r->updateCounter++;
        }
        else if (r->updateCounter > 0) {
            r->version++;
            r->partialBytes = 0;
            u->version = r->version;
            u->update = 0;
            r->updateCounter = 1;
        }
        else {
            if (!full) {
                InstanceLogPrintf(log, logFlag, "Version without right coordinates!!! v=%d,u=%d %d,%d %d,%d %d,%d", r->version,
                                  r->updateCounter, b.x, b.y, b.width, b.height, b.fullWidth, b.fullHeight);
            }
            u->version = r->version;
            u->update = 0;
            r->updateCounter = 1;
        }
        user->PictureUpdate(u);
    }
    // What was coded after a block without memory goes nowhere, as if never coded.
    for (; i < blocks.size(); i++) free(coded[i].coding.data);
}
