#pragma once
// The factory of the transport's media sessions.
#include "media/media.h"

class IVideoEndpointFactory;

class MediaProvider : public IMediaProvider {
public:
    explicit MediaProvider(IVideoEndpointFactory* video) : video(video) {}
    // The media type is learnt from Initialize.
    IMedia* CreateMedia(IoMux* iomux, UMedia* user, IInstanceLog* log, int mediaType) override;

private:
    IVideoEndpointFactory* const video;
};

// A new provider; the caller deletes it. Its sessions carry video only with a factory of video
// endpoints (which must outlive them); without one, video payloads are neither sent nor received.
IMediaProvider* CreateMediaProvider(IVideoEndpointFactory* video = nullptr);
