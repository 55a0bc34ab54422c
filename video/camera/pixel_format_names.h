#pragma once
// The names of the CoreVideo pixel-format constants, for the capture's log lines.
#include "platform/video_toolbox/video_toolbox.h"

// "?" for a format without a published name.
const char* CameraPixelFormatName(OSType format);
