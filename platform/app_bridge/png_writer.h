#pragma once
// A PNG file of an RGBA picture (8 bits per sample, rows top down), its image data in stored
// (uncompressed) deflate blocks: icons are small, and every decoder reads them.
#include <cstdint>
#include <vector>

std::vector<uint8_t> PngEncodeRgba(const uint8_t* rgba, uint32_t width, uint32_t height);
