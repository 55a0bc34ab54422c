#pragma once
// The changed blocks of one picture coded on several threads at once (their codings are
// independent), handed back in the blocks' order so that numbering and updates stay as with one.
#include <vector>

#include "appsharing/block_encoder.h"
#include "appsharing/block_records.h"

struct CodedBlock {
    bool wanted = false;  // in: code this block
    BlockEncodeResult result = BlockEncodeResult::Skipped;
    BlockEncoding coding;
};

// The threads a picture is coded on when the caller leaves it open: the machine's, at most 4.
u32 DefaultCodingThreads();

// Codes every wanted block of picture into coded (one entry per block, same order) on up to
// threads threads, the calling one among them. A block after a NoMemory one may stay uncoded
// (Skipped); the caller stops at the first NoMemory as a single thread would.
void CodeBlocks(IInstanceLog* log, const PicturePixels& picture, const std::vector<BlockRecord>& blocks, int jpegQuality,
                u32 threads, std::vector<CodedBlock>& coded);
