#pragma once
// CLIPBOARD_UPDATE: a clipboard text of at most 65,536 bytes in chunks of 1,184 bytes, one
// message each, answered chunk by chunk with CLIPBOARD_UPDATE_ACK.
#include <vector>

#include "appsharing/wire/sharing_codec.h"

struct ClipboardChunk {
    static constexpr size_t headerSize = 16;
    static constexpr size_t maxData = 1184;
    static constexpr size_t maxClipboard = 65536;
    u8 clipboardId = 0;  // 6 bits
    bool first = false;
    bool last = false;
    u8 index = 0;
    u32 total = 0;
    u32 offset = 0;
    const byte* data = nullptr;  // points into the read message or the clipboard written
    u32 dataSize = 0;

    // Refused: a chunk length past the message, a chunk of more than 1,184 bytes, a total of
    // more than 65,536 bytes, a chunk that does not lie inside the total. Bytes behind the
    // chunk are ignored.
    static bool Read(ByteReader& r, ClipboardChunk* m);
    size_t Size() const { return headerSize + dataSize; }
    bool Write(ByteWriter& w) const;
};

// The chunk messages of a clipboard with the id from the channel's counter (its low 6 bits);
// none for a clipboard of more than 65,536 bytes.
std::vector<std::vector<byte>> ClipboardChunks(const byte* data, size_t length, unsigned counter);

// CLIPBOARD_UPDATE_ACK (19): bytes 1 and 2 of the chunk (byte 1 inverted in bit 7) and its index.
struct ClipboardUpdateAck {
    u8 session = 0;
    u8 idFlags = 0;
    u8 index = 0;

    static bool Read(ByteReader& r, ClipboardUpdateAck* m);
    size_t Size() const { return 4; }
    bool Write(ByteWriter& w) const;
};
// The answer to a chunk message (of at least 4 bytes).
ClipboardUpdateAck AnswerClipboardChunk(const byte* chunk);
