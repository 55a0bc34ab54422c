#pragma once
// The program's capture engine (ImageBuffer); the services that use it are handed this factory.
#include "media_io/image_buffer_if.h"

// config may be null (defaults, English).
IImageBuffer* CreateImageBuffer(IoMux* iomux, UImageBuffer* user, IInstanceLog* log, const ImageBufferConfig* config);
