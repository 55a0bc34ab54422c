#include "media/media.h"

int MediaAvailableCoders(UMedia* user, int mediaType)
{
    switch (mediaType) {
    case MEDIA_TYPE_AUDIO: return user->AvailableAudioCoders();
    case MEDIA_TYPE_VIDEO:
    case MEDIA_TYPE_VIDEO2: return user->AvailableVideoCoders();
    case MEDIA_TYPE_APPSHARING: return user->AvailableAppSharingCoders();
    }
    return 0;
}

int MediaAvailableCoder(UMedia* user, int mediaType, int index)
{
    switch (mediaType) {
    case MEDIA_TYPE_AUDIO: return user->AvailableAudioCoder(index);
    case MEDIA_TYPE_VIDEO:
    case MEDIA_TYPE_VIDEO2: return user->AvailableVideoCoder(index);
    case MEDIA_TYPE_APPSHARING: return user->AvailableAppSharingCoder(index);
    }
    return 0;
}
