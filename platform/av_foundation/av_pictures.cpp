// What the simulated cameras show: the pattern (or the file's pictures) in each pixel format.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/av_foundation/simulated_camera.h"
#include "platform/camera_pattern/camera_pattern.h"
#include "sdk/common/base/bounded_file.h"

namespace {

// Some seconds of large pictures: bounded in memory.
constexpr size_t cameraBytes = 512u << 20;

struct FileSource {
    std::mutex lock;
    bool read = false;
    int width = 0, height = 0;
    std::vector<uint8_t> pictures;  // whole I420 pictures
};

FileSource& File()
{
    static FileSource file;
    return file;
}

size_t PictureSize(int w, int h)
{
    return (size_t)w * h + 2 * (size_t)((w + 1) / 2) * ((h + 1) / 2);
}

bool Load(FileSource& f, const std::string& path, int w, int h)
{
    f.pictures.clear();
    f.width = f.height = 0;
    if (path.empty() || w <= 0 || h <= 0 || w > 8192 || h > 8192) return path.empty();
    std::vector<uint8_t> all;
    if (!ReadBoundedFile(path, cameraBytes, &all)) return false;
    size_t whole = all.size() / PictureSize(w, h) * PictureSize(w, h);
    if (!whole) return false;
    all.resize(whole);
    f.pictures = std::move(all);
    f.width = w, f.height = h;
    return true;
}

// HUBLIO_VIDEO_CAMERA=WIDTHxHEIGHT:FILE, once.
void ReadSetting(FileSource& f)
{
    if (f.read) return;
    f.read = true;
    const char* setting = std::getenv("HUBLIO_VIDEO_CAMERA");
    if (!setting || !*setting) return;
    int w = 0, h = 0, used = 0;
    if (std::sscanf(setting, "%dx%d:%n", &w, &h, &used) != 2 || !used || !Load(f, setting + used, w, h))
        std::fprintf(stderr, "HUBLIO_VIDEO_CAMERA=%s: not WIDTHxHEIGHT:FILE of whole raw I420 pictures; the cameras show their pattern\n",
                     setting);
}

struct Sampler {
    Sampler(int width, int height, unsigned n, bool flash) : width(width), height(height), n(n), flash(flash)
    {
        FileSource& f = File();
        std::lock_guard<std::mutex> hold(f.lock);
        ReadSetting(f);
        if (!f.pictures.empty() && f.width == width && f.height == height) {
            size_t count = f.pictures.size() / PictureSize(width, height);
            picture.assign(f.pictures.begin() + (long)((n % count) * PictureSize(width, height)),
                           f.pictures.begin() + (long)((n % count + 1) * PictureSize(width, height)));
        }
    }
    // The width samples of row y.
    void Row(int y, CameraPatternSample* row) const
    {
        if (flash && !CameraPatternBandRow(y, height)) {
            std::fill(row, row + width, CameraPatternSample{235, 128, 128});
            return;
        }
        if (picture.empty()) {
            CameraPatternRow(y, width, height, n, row);
            return;
        }
        const uint8_t* luma = picture.data() + (size_t)y * width;
        const uint8_t* cb = picture.data() + (size_t)width * height + (size_t)(y / 2) * ((width + 1) / 2);
        const uint8_t* cr = cb + (size_t)((width + 1) / 2) * ((height + 1) / 2);
        for (int x = 0; x < width; x++) row[x] = {luma[x], cb[x / 2], cr[x / 2]};
    }
    int width, height;
    unsigned n;
    bool flash;
    std::vector<uint8_t> picture;
};

uint8_t Clamp(double v)
{
    return (uint8_t)std::clamp((int)(v + 0.5), 0, 255);
}

// Studio-range BT.601 back to RGB.
void Rgb(CameraPatternSample s, uint8_t* r, uint8_t* g, uint8_t* b)
{
    double y = 1.164 * (s.y - 16), u = s.cb - 128, v = s.cr - 128;
    *r = Clamp(y + 1.596 * v);
    *g = Clamp(y - 0.813 * v - 0.391 * u);
    *b = Clamp(y + 2.018 * u);
}

}  // namespace

bool SimulatedCamerasUseFile(const std::string& path, int width, int height)
{
    FileSource& f = File();
    std::lock_guard<std::mutex> hold(f.lock);
    f.read = true;
    return Load(f, path, width, height);
}

void SimulatedCameraFileSize(int* width, int* height)
{
    FileSource& f = File();
    std::lock_guard<std::mutex> hold(f.lock);
    ReadSetting(f);
    *width = f.pictures.empty() ? 0 : f.width;
    *height = f.pictures.empty() ? 0 : f.height;
}

CVPixelBufferRef SimulatedCameraPicture(int width, int height, OSType format, unsigned n, bool flash)
{
    CVPixelBufferRef buffer = nullptr;
    if (CVPixelBufferCreate(kCFAllocatorDefault, (size_t)width, (size_t)height, format, nullptr, &buffer) != noErr)
        return nullptr;
    Sampler sampler(width, height, n, flash);
    uint8_t* planes[3] = {};
    size_t pitches[3] = {};
    for (size_t i = 0; i < 3 && i < CVPixelBufferGetPlaneCount(buffer); i++) {
        planes[i] = (uint8_t*)CVPixelBufferGetBaseAddressOfPlane(buffer, i);
        pitches[i] = CVPixelBufferGetBytesPerRowOfPlane(buffer, i);
    }
    uint8_t* packed = (uint8_t*)CVPixelBufferGetBaseAddress(buffer);
    size_t packedPitch = CVPixelBufferGetBytesPerRow(buffer);
    std::vector<CameraPatternSample> samples((size_t)width);
    const CameraPatternSample* row = samples.data();
    // Row by row, one format decision a row: a real camera costs its reader nothing here.
    for (int y = 0; y < height; y++) {
        sampler.Row(y, samples.data());
        const bool chromaRow = !(y & 1);
        switch (format) {
        case kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange:
        case kCVPixelFormatType_420YpCbCr8BiPlanarFullRange: {
            uint8_t* luma = planes[0] + y * pitches[0];
            for (int x = 0; x < width; x++) luma[x] = row[x].y;
            uint8_t* uv = planes[1] + (y / 2) * pitches[1];
            for (int x = 0; chromaRow && x < width; x += 2) {
                uv[x] = row[x].cb;
                uv[x + 1] = row[x].cr;
            }
            break;
        }
        case kCVPixelFormatType_420YpCbCr8Planar:
        case kCVPixelFormatType_420YpCbCr8PlanarFullRange: {
            uint8_t* luma = planes[0] + y * pitches[0];
            for (int x = 0; x < width; x++) luma[x] = row[x].y;
            uint8_t* cb = planes[1] + (y / 2) * pitches[1];
            uint8_t* cr = planes[2] + (y / 2) * pitches[2];
            for (int x = 0; chromaRow && x < width; x += 2) {
                cb[x / 2] = row[x].cb;
                cr[x / 2] = row[x].cr;
            }
            break;
        }
        case kCVPixelFormatType_422YpCbCr8_yuvs:
        case kCVPixelFormatType_422YpCbCr8: {
            const bool yuvs = format == kCVPixelFormatType_422YpCbCr8_yuvs;
            uint8_t* line = packed + y * packedPitch;
            for (int x = 0; x < width; x++) {
                uint8_t* pair = line + (x / 2) * 4;
                pair[(yuvs ? 0 : 1) + 2 * (x & 1)] = row[x].y;
                if (!(x & 1)) {
                    pair[yuvs ? 1 : 0] = row[x].cb;
                    pair[yuvs ? 3 : 2] = row[x].cr;
                }
            }
            break;
        }
        default:
            for (int x = 0; x < width; x++) {
                uint8_t r, g, b, *p = packed + y * packedPitch + (size_t)x * 4;
                Rgb(row[x], &r, &g, &b);
                const uint8_t argb[4] = {255, r, g, b}, bgra[4] = {b, g, r, 255}, abgr[4] = {255, b, g, r},
                              rgba[4] = {r, g, b, 255};
                const uint8_t* bytes = format == kCVPixelFormatType_32BGRA   ? bgra
                                       : format == kCVPixelFormatType_32ABGR ? abgr
                                       : format == kCVPixelFormatType_32RGBA ? rgba
                                                                             : argb;
                std::memcpy(p, bytes, 4);
            }
        }
    }
    return buffer;
}
