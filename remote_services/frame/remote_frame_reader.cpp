#include "remote_services/frame/remote_frame_reader.h"

#include <cstdlib>
#include <cstring>

#include "remote_services/frame/remote_frame.h"
#include "sdk/common/log/debug_assert.h"
#include "sdk/common/wire/byte_reader.h"

RemoteFrameReader::RemoteFrameReader()
    : buf((byte*)malloc(initialCapacity)), capacity(initialCapacity), held(0), tooLong(0)
{
    if (!buf) ASSERT("RemoteFrameReader out of memory");
}

RemoteFrameReader::~RemoteFrameReader()
{
    free(buf);
}

long RemoteFrameReader::PendingLength() const
{
    ByteReader r(buf, held);
    RemoteFrameHeader header;
    return RemoteFrameReadHeader(&r, &header) ? (long)header.length : -1;
}

bool RemoteFrameReader::Grow(size_t size)
{
    byte* bigger = (byte*)realloc(buf, size);
    if (!bigger) return false;
    buf = bigger;
    capacity = size;
    return true;
}

bool RemoteFrameReader::Received(size_t n, URemoteFrameReader* user)
{
    if (n > FreeSize()) ASSERT("RemoteFrameReader::Received beyond the free part");
    held += n;
    ByteReader r(buf, held);
    size_t start = 0;
    RemoteFrameHeader header;
    while (RemoteFrameReadHeader(&r, &header)) {
        if (header.length > remoteFrameMaxBody) {
            tooLong = header.length;
            held = 0;
            return false;
        }
        if (!r.Skip(header.length)) break;
        user->RemoteFrameReceived(header.type, buf + start, r.Position() - start);
        start = r.Position();
    }
    held -= start;
    if (held && start) memmove(buf, buf + start, held);
    // The incomplete frame must fit, header and body.
    long pending = PendingLength();
    size_t need = pending < 0 ? remoteFrameHeaderSize : remoteFrameHeaderSize + (size_t)pending;
    if (need > capacity && !Grow(need)) {
        held = 0;
        return false;
    }
    return true;
}

bool RemoteFramePieces::Start(const byte* data, size_t len)
{
    total = received = 0;
    ByteReader r(data, len);
    RemoteFrameHeader header;
    if (!RemoteFrameReadHeader(&r, &header) || header.length > remoteFrameMaxBody) return false;
    total = (u64)header.length + remoteFrameHeaderSize;
    return true;
}
