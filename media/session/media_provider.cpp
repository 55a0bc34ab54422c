#include "media/session/media_provider.h"

#include "media/session/media_session.h"

IMedia* MediaProvider::CreateMedia(IoMux* iomux, UMedia* user, IInstanceLog* log, int mediaType)
{
    return new Media(iomux, user, log, endpoints);
}

IMediaProvider* CreateMediaProvider(MediaEndpointFactories endpoints)
{
    return new MediaProvider(endpoints);
}
