#include "media/media.h"

int MediaAvailableCoders(UMedia* user, MediaType type)
{
    switch (type) {
    case MediaType::Audio: return user->AvailableAudioCoders();
    case MediaType::Video:
    case MediaType::Video2: return user->AvailableVideoCoders();
    case MediaType::AppSharing: return user->AvailableAppSharingCoders();
    }
    return 0;
}

int MediaAvailableCoder(UMedia* user, MediaType type, int index)
{
    switch (type) {
    case MediaType::Audio: return user->AvailableAudioCoder(index);
    case MediaType::Video:
    case MediaType::Video2: return user->AvailableVideoCoder(index);
    case MediaType::AppSharing: return user->AvailableAppSharingCoder(index);
    }
    return 0;
}
