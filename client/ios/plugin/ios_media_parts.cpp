#include "client/ios/plugin/ios_media_parts.h"

#include "client/ios/video_channel/ios_video_io_channel.h"
#include "video/io/video_io.h"

IVideoIoChannel* IosMediaParts::CreateVideoChannel(IoMux* mux, IVideoIo* io, UMediaIoChannel* user, IInstanceLog* log)
{
    return io ? IosVideoIoChannel::Create(mux, static_cast<VideoIo*>(io), user, log) : nullptr;
}
