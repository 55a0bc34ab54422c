#pragma once
// The factory of the transport's media sessions.
#include "media/media.h"
#include "media/media_endpoint.h"

class MediaProvider : public IMediaProvider {
public:
    explicit MediaProvider(MediaEndpointFactories endpoints) : endpoints(endpoints) {}
    // The media type is learnt from Initialize.
    IMedia* CreateMedia(IoMux* iomux, UMedia* user, IInstanceLog* log, int mediaType) override;

private:
    const MediaEndpointFactories endpoints;
};

// A new provider; the caller deletes it. Its sessions carry video and sharing only with a factory
// of that kind's endpoints (which must outlive them); without one, that kind's payloads are
// neither sent nor received.
IMediaProvider* CreateMediaProvider(MediaEndpointFactories endpoints = {});
