#pragma once
// What a screen buffer tells the tile senders registered with it, and what their channel tells
// a tile sender.
#include <cstddef>

#include "sdk/common/base/types.h"

class IScreenSink {
public:
    virtual ~IScreenSink() {}
    // A new version of a block: its complete block (update 0) is stored.
    virtual void ImageVersionAdded(u32 column, u32 row, u32 version) = 0;
    virtual void LowQualityImageAdded() = 0;
    // A partial update (1 or more) of the block's current version is stored.
    virtual void ImageUpdateAdded(u32 column, u32 row, u32 update) = 0;
    // The picture's size; every stored block is dropped after it.
    virtual void UpdateAppResolution(u32 width, u32 height) = 0;
    // A message of the receiver for this session.
    virtual void Recv(const byte* data, size_t len) {}
    // The transport's delivery acknowledgement of a message sent with tag.
    virtual void SctpRecvAck(u32 tag) {}
    // Sends nothing more; the owner deletes the sink next.
    virtual void Stop() {}
};
