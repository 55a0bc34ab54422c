#include "platform/camera_pattern/camera_pattern.h"

#include <vector>

namespace {

constexpr int blocks = cameraPatternCounterBits + cameraPatternCheckBits;
constexpr byte black = 16, white = 235;

u32 Check(u32 counter)
{
    return (counter ^ (counter >> 8) ^ 0xa5) & 0xff;
}

// Each block position has a shade of its own (neighbours at least 20 apart, the same again only
// twelve blocks on): in a band of look-alike blocks, the motion search of VP8's temporal denoiser
// took the last picture's band, shifted by whole blocks, for the new one and kept a macroblock of it.
int Shade(int block)
{
    return 4 * (block * 7 % 12);
}

u32 Word(u32 n)
{
    u32 counter = n & 0xffff;
    return counter | Check(counter) << cameraPatternCounterBits;
}

// The band: the middle eighth of the rows, the middle three quarters of the columns, in equal
// blocks.
struct Band {
    Band(int width, int height)
        : top(height / 2 - height / 16), bottom(height / 2 + height / 16 + 1), left(width / 8),
          span(width - 2 * (width / 8))
    {
    }
    // The block of column x, -1 outside.
    int BlockOf(int x) const
    {
        if (x < left || x >= left + span || span < blocks) return -1;
        return (int)((long)(x - left) * blocks / span);
    }
    int top, bottom, left, span;
};

}  // namespace

CameraPatternSample CameraPatternAt(int x, int y, int width, int height, u32 n)
{
    Band band(width, height);
    if (y >= band.top && y < band.bottom) {
        int b = band.BlockOf(x);
        if (b >= 0) return {(byte)((Word(n) >> b & 1) ? white - Shade(b) : black + Shade(b)), 128, 128};
    }
    // Diagonal stripes that move with the frame, a box crossing the picture, chroma that drifts.
    int v = (int)((x + 2 * y + 3 * (long)n) % 160) + 40;
    int boxX = (int)((n * 4) % (u32)(width > 0 ? width : 1));
    if (x >= boxX && x < boxX + width / 8 && y >= height / 6 && y < height / 6 + height / 8) v = 220;
    return {(byte)v, (byte)(96 + (x / 2 + n) % 64), (byte)(96 + (y / 2 + 2 * n) % 64)};
}

void CameraPatternRow(int y, int width, int height, u32 n, CameraPatternSample* row)
{
    const int boxX = (int)((n * 4) % (u32)(width > 0 ? width : 1));
    const bool boxRow = y >= height / 6 && y < height / 6 + height / 8;
    const byte cr = (byte)(96 + (y / 2 + 2 * n) % 64);
    int stripe = (int)((2 * y + 3 * (long)n) % 160);  // of column x: (x + 2y + 3n) % 160
    for (int x = 0; x < width; x++) {
        const bool box = boxRow && x >= boxX && x < boxX + width / 8;
        row[x] = {(byte)(box ? 220 : stripe + 40), (byte)(96 + (x / 2 + n) % 64), cr};
        if (++stripe == 160) stripe = 0;
    }
    Band band(width, height);
    if (y < band.top || y >= band.bottom) return;
    const u32 word = Word(n);
    for (int x = band.left; x < band.left + band.span && x < width; x++) {
        const int b = band.BlockOf(x);
        if (b >= 0) row[x] = {(byte)((word >> b & 1) ? white - Shade(b) : black + Shade(b)), 128, 128};
    }
}

bool CameraPatternBandRow(int y, int height)
{
    Band band(1, height);
    return y >= band.top && y < band.bottom;
}

void CameraPatternDrawI420(byte* y, int yPitch, byte* cb, byte* cr, int chromaPitch, int width, int height, u32 n)
{
    std::vector<CameraPatternSample> row((size_t)(width > 0 ? width : 0));
    for (int r = 0; r < height; r++) {
        CameraPatternRow(r, width, height, n, row.data());
        for (int c = 0; c < width; c++) y[(long)r * yPitch + c] = row[(size_t)c].y;
        if (r & 1) continue;
        for (int c = 0; c < width; c += 2) {
            cb[(long)(r / 2) * chromaPitch + c / 2] = row[(size_t)c].cb;
            cr[(long)(r / 2) * chromaPitch + c / 2] = row[(size_t)c].cr;
        }
    }
}

bool CameraPatternReadCounter(const byte* y, int pitch, int width, int height, u32* counter)
{
    Band band(width, height);
    if (band.span < blocks || band.bottom <= band.top) return false;
    // The middle half of each block over the middle rows of the band: small shifts from crops
    // and the ringing of lossy coding stay outside.
    int rows = (band.bottom - band.top) / 4 + 1;
    int r0 = (band.top + band.bottom) / 2 - rows / 2;
    u32 word = 0;
    for (int b = 0; b < blocks; b++) {
        long x0 = band.left + (long)band.span * b / blocks, x1 = band.left + (long)band.span * (b + 1) / blocks;
        long from = x0 + (x1 - x0) / 4, to = x1 - (x1 - x0) / 4;
        if (to <= from) to = from + 1;
        long sum = 0, count = 0;
        for (int r = r0; r < r0 + rows; r++)
            for (long c = from; c < to; c++, count++) sum += y[(long)r * pitch + c];
        if (sum > count * ((black + white) / 2)) word |= 1u << b;
    }
    u32 value = word & 0xffff;
    if (word >> cameraPatternCounterBits != Check(value)) return false;
    *counter = value;
    return true;
}
