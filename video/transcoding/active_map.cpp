#include "video/transcoding/active_map.h"

#include <cstring>

namespace {

// Any byte different in the rows x cols area at offset (stride apart)?
bool Differs(const byte* a, const byte* b, int stride, int rows, int cols)
{
    for (int r = 0; r < rows; r++) {
        if (memcmp(a + (size_t)r * (size_t)stride, b + (size_t)r * (size_t)stride, (size_t)cols) != 0) return true;
    }
    return false;
}

int Min(int a, int b)
{
    return a < b ? a : b;
}

} // namespace

void TranscodingSessionActiveMap(const byte* current, const byte* previous, int width, int height, byte* map)
{
    int cols = (width + 15) / 16;
    int rows = (height + 15) / 16;
    memset(map, 0, (size_t)cols * (size_t)rows);
    int cw = width / 2;
    int ch = height / 2;
    size_t cb = (size_t)width * (size_t)height;
    size_t cr = cb + (size_t)cw * (size_t)ch;
    for (int by = 0; by < rows; by++) {
        for (int bx = 0; bx < cols; bx++) {
            int x = bx * 16;
            int y = by * 16;
            size_t at = (size_t)y * (size_t)width + (size_t)x;
            bool changed = Differs(current + at, previous + at, width, Min(16, height - y), Min(16, width - x));
            int cx = x / 2;
            int cy = y / 2;
            int ccols = Min(8, cw - cx);
            int crows = Min(8, ch - cy);
            if (!changed && ccols > 0 && crows > 0) {
                size_t cat = (size_t)cy * (size_t)cw + (size_t)cx;
                changed = Differs(current + cb + cat, previous + cb + cat, cw, crows, ccols) ||
                          Differs(current + cr + cat, previous + cr + cat, cw, crows, ccols);
            }
            if (changed) map[(size_t)by * (size_t)cols + (size_t)bx] = 1;
        }
    }
}
