#include "appsharing/wire/image_update.h"

#include <cstring>

ImageUpdate* ImageUpdateCopy(const ImageUpdate* update)
{
    byte* data = nullptr;
    if (update->size) {
        data = (byte*)malloc(update->size);
        if (!data) return nullptr;
        memcpy(data, update->data, update->size);
    }
    ImageUpdate* copy = new ImageUpdate;
    copy->column = update->column;
    copy->row = update->row;
    copy->x = update->x;
    copy->y = update->y;
    copy->width = update->width;
    copy->height = update->height;
    copy->version = update->version;
    copy->update = update->update;
    copy->coder = update->coder;
    copy->data = data;
    copy->size = update->size;
    return copy;
}
