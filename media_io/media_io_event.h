#pragma once
// Hands a media session's feedback event to the media I/O channel of its stream, in the form
// IMediaIoChannel::EventRecv takes.
#include "media_io/media_io_channel.h"

// event: 0 full intra request, 1 picture loss, 2 key-frame sequences, 3 negative
// acknowledgement (data packs the NACK item: PID high, BLP low), others are not the channel's.
void MediaIoEventRecv(IMediaIoChannel* channel, unsigned event, void* data);
