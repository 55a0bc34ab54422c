#include "media_io/media_io_event.h"

void MediaIoEventRecv(IMediaIoChannel* channel, unsigned event, void* data)
{
    if (!channel || event > 3) return;
    if (event != 3) {
        channel->EventRecv((int)event, data);
        return;
    }
    // The encoders read the RTCP item itself, big-endian.
    u32 word = (u32)(uintptr_t)data;
    byte item[4] = {(byte)(word >> 24), (byte)(word >> 16), (byte)(word >> 8), (byte)word};
    channel->EventRecv((int)event, item);
}
