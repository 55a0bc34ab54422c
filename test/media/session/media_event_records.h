#pragma once
// Frees the record of a media event as its receiver must; the error's text, "" for the others.
#include <cstdlib>
#include <string>

#include "media/media_config.h"

inline std::string TakeMediaEvent(unsigned type, void* data)
{
    std::string text;
    if (type == CHANNEL_MEDIA_STATISTICS) delete (MediaStatistics*)data;
    if (type == CHANNEL_MEDIA_ERROR || type == CHANNEL_MEDIA_NO_ENCRYPTION) {
        MediaChannelError* e = (MediaChannelError*)data;
        text = e->errorText ? e->errorText : "";
        free(e->errorText);
        free(e->src);
        delete e;
    }
    return text;
}
