#pragma once
// The picture messages: IMAGE_UPDATE (one tile of a block), LOW_QUALITY_PICTURE and the
// remote-control variant's RCP_IMAGE_BLOCKS. Coded picture bytes are not copied: a read
// message points into the received bytes, which must outlive it.
#include <vector>

#include "appsharing/wire/image_update.h"
#include "appsharing/wire/sharing_codec.h"

// IMAGE_UPDATE (6). A read update lies inside the grid and inside the largest block (the last
// column and row take the picture's remainder, up to 255 pixels), and a solid colour
// carries exactly its 4-byte pixel.
struct ImageUpdateMessage {
    static constexpr size_t headerSize = 11;
    u8 session = 0;
    u8 column = 0;
    u8 row = 0;
    u8 version = 0;
    u8 update = 0;
    u8 x = 0;  // tile inside the block
    u8 y = 0;
    u8 width = 0;
    u8 height = 0;
    u8 encoding = 0;
    const byte* data = nullptr;
    size_t dataSize = 0;

    static bool Read(ByteReader& r, ImageUpdateMessage* m);
    size_t Size() const { return headerSize + dataSize; }
    bool Write(ByteWriter& w) const;
};

// The screen buffer's form of a received tile (null when out of memory), and the message of a
// tile that the capture side coded (pointing at its data); false when the tile cannot travel.
ImageUpdate* ImageUpdateFromMessage(const ImageUpdateMessage& m);
bool MessageFromImageUpdate(u8 session, const ImageUpdate& u, ImageUpdateMessage* m);

// LOW_QUALITY_PICTURE (12): a kind byte, then the picture bytes. A relay forwards a received one
// with kind 1 and the whole received message as its picture.
struct LowQualityPictureMessage {
    u8 session = 0;
    u8 kind = 0;
    const byte* data = nullptr;
    size_t dataSize = 0;

    static bool Read(ByteReader& r, LowQualityPictureMessage* m);
    size_t Size() const { return 3 + dataSize; }
    bool Write(ByteWriter& w) const;
};

// One block record of RCP_IMAGE_BLOCKS. Bytes 13 to 16 are carried unchanged.
struct RcpImageBlock {
    u8 session = 0;
    u16 sequence = 0;
    u16 x = 0;
    u16 y = 0;
    u16 width = 0;
    u16 height = 0;
    u8 encoding = 0;
    u8 subType = 0;
    u8 flags = 0;
    u16 value = 0;
    const byte* data = nullptr;  // solid colour: the 4-byte pixel
    size_t dataSize = 0;
    bool operator==(const RcpImageBlock& o) const;
};

// RCP_IMAGE_BLOCKS (64 one block, 65 several): records back to back, all of one type and one
// session, each checked against the bytes left before its data is taken.
struct RcpImageBlocksMessage {
    static constexpr size_t maxPacked = 1199;  // a message of several blocks stays within this
    std::vector<RcpImageBlock> blocks;

    static bool Read(ByteReader& r, RcpImageBlocksMessage* m);
    size_t Size() const;
    bool Write(ByteWriter& w) const;  // type 64 for one block, 65 for several
};

// The blocks of one session packed into messages in order: as many as stay within 1,199 bytes
// per message, a block too large for that alone in its own.
std::vector<std::vector<byte>> PackRcpImageBlocks(const std::vector<RcpImageBlock>& blocks);
