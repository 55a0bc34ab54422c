#pragma once
// Which 16 x 16 blocks of an I420 picture (stride = width) changed against the previous one: one
// byte per block, row-major with (width + 15) / 16 bytes per row; 1 = changed.
#include "sdk/common/base/types.h"

void TranscodingSessionActiveMap(const byte* current, const byte* previous, int width, int height, byte* map);
