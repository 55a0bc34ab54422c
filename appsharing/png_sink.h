#pragma once
// libpng's write function for a memory sink: a PNG that outgrows the picture buffer fails (a
// libpng error) instead of writing past it.
#include <png.h>

void PngSinkWrite(png_structp png, png_bytep data, png_size_t length);
