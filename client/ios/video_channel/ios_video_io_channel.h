#pragma once
// The platform's video channel: the video service's VideoIoChannel, which also tells the
// application when the first channel of the process is made (onVideoStart_:) and when the last
// one goes (onVideoEnd_:). Made and destroyed on the core thread only.
#include "video/io/video_io_channel.h"

class IosVideoIoChannel final : public VideoIoChannel {
public:
    static IosVideoIoChannel* Create(IoMux* mux, VideoIo* videoIo, UMediaIoChannel* user, IInstanceLog* log);
    ~IosVideoIoChannel() override;

private:
    IosVideoIoChannel(IoMux* mux, VideoIo* videoIo, UMediaIoChannel* user, IInstanceLog* log);
};
