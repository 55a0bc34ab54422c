#pragma once
// Walks the NAL units of an H.264 Annex B byte stream: each unit runs from behind its start code
// (00 00 01) to the next start code or the end; a zero byte right before a start code belongs to
// it, so four-byte start codes work too. Bytes before the first start code are skipped.
#include <cstddef>

#include "sdk/common/base/types.h"

class AnnexBSplitter {
public:
    AnnexBSplitter(const byte* data, size_t len);
    // The next unit (possibly empty); false at the end.
    bool Next(const byte** unit, size_t* len);

private:
    // Offset of the next 00 00 01 at or after from, or len when there is none.
    size_t FindStartCode(size_t from) const;

    const byte* const data;
    const size_t len;
    size_t pos;  // start of the next unit, len when done
};
