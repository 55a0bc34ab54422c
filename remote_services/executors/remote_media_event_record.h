#pragma once
// The record a media event comes with, owned from the callback on: the error of an error or
// no-encryption event, the statistics of a statistics event. Other events come without one of
// ours; whatever they carry is left alone.
#include <cstdlib>
#include <memory>

#include "media/media_config.h"

class RemoteMediaEventRecord {
public:
    RemoteMediaEventRecord(unsigned type, void* data)
    {
        if (!data) return;
        if (type == CHANNEL_MEDIA_STATISTICS) statistics.reset(static_cast<MediaStatistics*>(data));
        else if (type == CHANNEL_MEDIA_ERROR || type == CHANNEL_MEDIA_NO_ENCRYPTION)
            error.reset(static_cast<MediaChannelError*>(data));
    }

    const MediaChannelError* Error() const { return error.get(); }

private:
    struct FreeError {
        void operator()(MediaChannelError* e) const
        {
            free(e->errorText);
            free(e->src);
            delete e;
        }
    };

    std::unique_ptr<MediaChannelError, FreeError> error;
    std::unique_ptr<MediaStatistics> statistics;
};
