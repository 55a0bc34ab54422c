#pragma once
// The media service's parts on this platform: the program's, with the platform's video channels.
#include "services/media/app_client_media_parts.h"

class IosMediaParts : public AppClientMediaParts {
public:
    // io is the video service CreateVideoIo made.
    IVideoIoChannel* CreateVideoChannel(IoMux* mux, IVideoIo* io, UMediaIoChannel* user, IInstanceLog* log) override;
};
