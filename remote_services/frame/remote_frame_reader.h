#pragma once
// Reads the link's frames from a receive stream: RemoteFrameReader gathers whole frames;
// RemoteFramePieces follows a frame that is passed on piece by piece without being gathered.
//
// RemoteFrameReader cuts frames out of a receive stream. The owner arms its socket's partial receive for the free
// part of the buffer and reports each receive; every frame completed by it is handed on at once,
// in order, from the buffer itself (no copy), and the bytes of an incomplete frame move to the
// start of the buffer. The buffer starts at 8192 bytes and grows to hold the incomplete frame;
// a body longer than remoteFrameMaxBody is refused, so a peer cannot make it grow without end.
#include <cstddef>

#include "sdk/common/base/types.h"

class URemoteFrameReader {
public:
    // One complete frame, header included; frame is valid during the call only. The receiver
    // must not delete the reader from here.
    virtual void RemoteFrameReceived(u8 type, byte* frame, size_t size) = 0;

protected:
    ~URemoteFrameReader() = default;
};

class RemoteFrameReader {
public:
    static constexpr size_t initialCapacity = 8192;

    RemoteFrameReader();
    ~RemoteFrameReader();
    RemoteFrameReader(const RemoteFrameReader&) = delete;
    RemoteFrameReader& operator=(const RemoteFrameReader&) = delete;

    // Where the next receive goes: behind the bytes held, up to the capacity (never empty).
    byte* Free() const { return buf + held; }
    size_t FreeSize() const { return capacity - held; }

    // n bytes arrived at Free(). Hands on every frame they complete. False when the link must
    // end: a frame announces a body beyond the limit (TooLong() tells its length), or the buffer
    // cannot grow; the bytes held are dropped then and nothing more is handed on.
    bool Received(size_t n, URemoteFrameReader* user);

    // The bytes of the incomplete frame held, and its body length (-1 while its header is not
    // complete).
    size_t Held() const { return held; }
    long PendingLength() const;
    size_t Capacity() const { return capacity; }
    u32 TooLong() const { return tooLong; }

private:
    bool Grow(size_t size);

    byte* buf;
    size_t capacity;
    size_t held;
    u32 tooLong;
};

// Follows one frame whose pieces are passed on as they arrive (the relay driver's binary frames
// from the session): the first piece's header gives the frame's size, and the frame ends when
// the pieces reach it (a piece that runs past the end still ends it). The same header check and
// body limit as RemoteFrameReader apply.
class RemoteFramePieces {
public:
    // Within a frame: the pieces so far have not reached its size.
    bool Following() const { return received < total; }
    // Starts a frame at its first piece; false when the piece holds no complete header or the
    // header announces a body beyond remoteFrameMaxBody (nothing is followed then).
    bool Start(const byte* data, size_t len);
    // A piece of the frame, the first one included, arrived.
    void Piece(size_t len) { received += len; }
    // The frame's size, header included, and the bytes of it received; kept after its end
    // until the next Start.
    u64 Total() const { return total; }
    u64 Received() const { return received; }

private:
    u64 total = 0;
    u64 received = 0;
};
