#include "video/io/video_mix.h"

#include <cstring>

#include "sdk/common/base/types.h"

namespace {

constexpr int kMaxSide = 16384;
constexpr byte kLumaGround = 50;
constexpr byte kChromaGround = 127;

// Where one picture's planes lie in its buffer.
struct Planes {
    const byte* y;
    const byte* u;
    const byte* v;
    int stride;        // luma; chroma is half
    int width, height;
};

// Rows of the chroma planes for a picture of height rows.
int ChromaRows(int height) { return height / 2 > 0 ? height / 2 : (height > 1 ? 1 : 0); }

// The planes of a picture whose chroma begins after planeRows luma rows, or false when they do not
// lie within len bytes.
bool Locate(const MixSource& s, int planeRows, int skipRows, Planes* p)
{
    const VideoFormat* f = s.format;
    const int stride = f->stride > 0 ? f->stride : f->width;
    if (!s.data || f->width <= 0 || f->height <= 0 || f->width > kMaxSide || f->height > kMaxSide) return false;
    if (stride < f->width || stride > 4 * kMaxSide || planeRows < f->height || planeRows > kMaxSide) return false;
    const size_t lumaSize = (size_t)stride * (size_t)planeRows;
    const size_t chromaPlane = (size_t)(stride / 2) * (size_t)(planeRows / 2);
    if (lumaSize + 2 * chromaPlane > s.len) return false;
    // The last chroma row read must lie in its plane as well.
    if ((size_t)((skipRows / 2) + ChromaRows(f->height)) > (size_t)(planeRows / 2)) return false;
    const byte* base = (const byte*)s.data;
    p->y = base + (size_t)skipRows * stride;
    p->u = base + lumaSize + (size_t)(skipRows / 2) * (stride / 2);
    p->v = base + lumaSize + chromaPlane + (size_t)(skipRows / 2) * (stride / 2);
    p->stride = stride;
    p->width = f->width;
    p->height = f->height;
    return true;
}

void Place(byte* dst, int width, int height, const Planes& p, int column)
{
    const int top = p.height < height ? (height - p.height) / 2 : 0;
    for (int r = 0; r < p.height; r++)
        memcpy(dst + (size_t)(top + r) * width + column, p.y + (size_t)r * p.stride, (size_t)p.width);
    const int cw = width / 2;
    byte* u = dst + (size_t)width * height;
    byte* v = u + (size_t)cw * (height / 2);
    const int rows = ChromaRows(p.height);
    const int pw = p.width / 2;
    for (int r = 0; r < rows && top / 2 + r < height / 2; r++) {
        memcpy(u + (size_t)(top / 2 + r) * cw + column / 2, p.u + (size_t)r * (p.stride / 2), (size_t)pw);
        memcpy(v + (size_t)(top / 2 + r) * cw + column / 2, p.v + (size_t)r * (p.stride / 2), (size_t)pw);
    }
}

}  // namespace

bool MixSize(const VideoFormat* left, const VideoFormat* right, int* width, int* height)
{
    if (!left || left->width <= 0 || left->height <= 0 || left->width > kMaxSide || left->height > kMaxSide)
        return false;
    if (right && (right->width <= 0 || right->height <= 0 || right->width > kMaxSide || right->height > kMaxSide))
        return false;
    *width = left->width + (right ? right->width : left->width);
    *height = right && right->height > left->height ? right->height : left->height;
    return true;
}

bool MixPictures(void* dst, size_t dstLen, int width, int height, const MixSource& left, const MixSource* right)
{
    if (width <= 0 || height <= 0 || MixBufferSize(width, height) > dstLen) return false;
    const VideoFormat* f1 = left.format;
    const int skip = f1->planeHeight > f1->height ? (f1->planeHeight - f1->height) / 2 : 0;
    Planes p1, p2;
    if (!Locate(left, f1->planeHeight > f1->height ? f1->planeHeight : f1->height, skip, &p1)) return false;
    if (right && !Locate(*right, right->format->height, 0, &p2)) return false;
    // Both must fit side by side within the mix.
    if (p1.width > width || p1.height > height) return false;
    if (right && (p1.width + p2.width > width || p2.height > height)) return false;
    byte* out = (byte*)dst;
    memset(out, kLumaGround, (size_t)width * height);
    memset(out + (size_t)width * height, kChromaGround, dstLen - (size_t)width * height);
    Place(out, width, height, p1, 0);
    if (right) Place(out, width, height, p2, p1.width);
    return true;
}
