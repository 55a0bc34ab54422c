#pragma once
// One captured picture against the previous one of the same entry: the changed blocks, each
// narrowed to its changed rectangle, coded (block_encoder.h) and numbered as versions and
// updates per block. Runs on the encode task's worker thread; results go to the user.
#include "appsharing/block_records.h"

class IInstanceLog;

class UPictureEncoder {
public:
    virtual ~UPictureEncoder() {}
    // A new grid: the screen buffer starts again at this size. Comes before its updates.
    virtual void PictureSize(u32 width, u32 height) = 0;
    // Takes the update.
    virtual void PictureUpdate(ImageUpdate* update) = 0;
};

struct PictureEncoderParams {
    u32 maxNumUpdates = 1;  // below 2 is 1; beyond 255 is 255 (update numbers are bytes)
    int jpegQuality = 75;
    u32 maxUpdateSum = 0;
    u32 codingThreads = 0;  // threads a picture's blocks are coded on; 0 is DefaultCodingThreads()
};

// Encodes picture. previous is the entry's previous picture (null: none yet); a previous one of
// another size or format starts a new grid, as does none. records are the entry's block
// records, first tells that no encoding has run since the entry was shared.
void EncodePicture(IInstanceLog* log, const PicturePixels& picture, const PicturePixels* previous,
                   std::vector<ImageBufferAppBlock>& records, bool first, const PictureEncoderParams& params, UPictureEncoder* user);

// Codes (on codingThreads threads, 0 the default) and numbers the blocks, one update each to the
// user, in order.
void EncodeDiffBlock(IInstanceLog* log, const PicturePixels& picture, const std::vector<BlockRecord>& blocks,
                     std::vector<ImageBufferAppBlock>& records, bool first, int jpegQuality, UPictureEncoder* user,
                     u32 codingThreads = 0);
