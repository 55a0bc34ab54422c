#pragma once
// The receiving side of block updates: paints an update's rectangle into a picture of 32-bit
// pixels (B, G, R, A in memory) of width x height. Updates come from peers: every position,
// size and coded picture is checked against the grid of that picture and refused with a log
// line when it does not fit; nothing is written then.
#include "appsharing/wire/image_update.h"

class IInstanceLog;
class IScreenBuffer;

bool DecodeImageUpdate(IInstanceLog* log, const ImageUpdate* update, u32* pixels, u32 width, u32 height);

// Paints every stored update of the buffer (per block the complete block, then updates 1, 2, ...
// in order) into pixels; returns the number of updates painted, or -1 when one was refused.
int RenderScreenBuffer(IInstanceLog* log, IScreenBuffer* buffer, u32* pixels, u32 width, u32 height);
