#include "appsharing/screen_buffer_impl.h"
#include "sdk/common/log/debug.h"

ImageUpdate* ScreenBufferAppBlock::Find(u32 updateNumber) const
{
    if (!updates.first) return nullptr;
    if (updateNumber == 0) return updates.first->update;
    for (ImageUpdateBlock* b = updates.first; b; b = b->next) {
        if (b->update->update == updateNumber) return b->update;
    }
    return nullptr;
}

void ScreenBufferAppBlock::DeleteUpdates()
{
    while (updates.first) delete updates.first;
}

bool ScreenBufferAppBlock::AddImageUpdate(ImageUpdate* u)
{
    // Per block only the current version's updates are kept: another version replaces them,
    // whether it is the next one, 0 after 255 (version numbers are bytes) or a sender's restart.
    if (u->version != version) {
        DeleteUpdates();
    }
    else if (u->version == version) {
        if (updates.first && u->update == lastUpdate) {
            ImageUpdate* stored = Find(u->update);
            if (!stored) return false;
            if (stored->width == u->width && stored->height == u->height && stored->x == u->x && stored->y == u->y) return false;
            Debug::Instance()->Printf("ScreenBufferAppBlock(%p)::AddImageUpdate version/update already available but different "
                                      "dimensions (%d,%d) v=%d u=%d dim=%d,%d pos=%d,%d  dim=%d,%d pos=%d,%d",
                                      this, column, row, u->version, u->update, stored->width, stored->height, stored->x,
                                      stored->y, u->width, u->height, u->x, u->y);
            return false;
        }
        if (u->update < lastUpdate) return false;
    }
    version = (byte)u->version;
    lastUpdate = (byte)u->update;
    updates.push_back(new ImageUpdateBlock(u));
    return true;
}
