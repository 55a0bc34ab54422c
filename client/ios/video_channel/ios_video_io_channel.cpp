#include "client/ios/video_channel/ios_video_io_channel.h"

#include "platform/app_bridge/ios_bridge.h"

namespace {

// Channels alive in the process; the core thread alone changes it.
int channels = 0;

}  // namespace

IosVideoIoChannel* IosVideoIoChannel::Create(IoMux* mux, VideoIo* videoIo, UMediaIoChannel* user, IInstanceLog* log)
{
    return new IosVideoIoChannel(mux, videoIo, user, log);
}

IosVideoIoChannel::IosVideoIoChannel(IoMux* mux, VideoIo* videoIo, UMediaIoChannel* user, IInstanceLog* log)
    : VideoIoChannel(mux, videoIo, user, log)
{
    if (channels == 0) ios_video_start();
    channels++;
}

IosVideoIoChannel::~IosVideoIoChannel()
{
    if (channels-- == 1) ios_video_end();
}
