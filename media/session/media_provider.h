#pragma once
// The factory of the transport's media sessions.
#include "media/media.h"

class MediaProvider : public IMediaProvider {
public:
    // The media type is learnt from Initialize.
    IMedia* CreateMedia(IoMux* iomux, UMedia* user, IInstanceLog* log, int mediaType) override;
};

// A new provider; the caller deletes it.
IMediaProvider* CreateMediaProvider();
