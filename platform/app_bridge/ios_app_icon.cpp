#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/app_bridge/ios_bridge.h"
#include "platform/app_bridge/png_writer.h"
#include "platform/application/application.h"

namespace {

constexpr size_t pathMax = 4096;
// Larger pictures are refused rather than allocated: 4096 x 4096 RGBA is already 64 MiB.
constexpr int sideMax = 4096;

// The executable of a process; empty when the process does not exist (any more).
std::string ExecutablePath(int pid)
{
    char link[64], path[pathMax];
    snprintf(link, sizeof(link), "/proc/%d/exe", pid);
    ssize_t n = readlink(link, path, sizeof(path) - 1);
    return n > 0 ? std::string(path, (size_t)n) : std::string();
}

// Nearest-neighbour scaling of the whole icon onto the whole bitmap.
std::vector<unsigned char> Scaled(const std::vector<unsigned char>& icon, int iw, int ih, int w, int h)
{
    std::vector<unsigned char> out((size_t)w * h * 4);
    for (int y = 0; y < h; y++) {
        int sy = (int)((long long)y * ih / h);
        for (int x = 0; x < w; x++) {
            int sx = (int)((long long)x * iw / w);
            memcpy(&out[((size_t)y * w + x) * 4], &icon[((size_t)sy * iw + sx) * 4], 4);
        }
    }
    return out;
}

}  // namespace

unsigned ios_app_icon_png(int pid, void* buffer, unsigned size, int width, int height)
{
    std::string path = ExecutablePath(pid);
    if (path.empty()) return 0;
    size_t app = path.find(".app/");
    if (app != std::string::npos) path.erase(app + 4);
    std::vector<unsigned char> icon;
    int iw = 0, ih = 0;
    PlatformWorkspaceIcon(path.c_str(), &icon, &iw, &ih);
    if (iw <= 0 || ih <= 0) return 0;
    if (width && height) {
        if (width < 0 || height < 0 || width > sideMax || height > sideMax) return 0;
        icon = Scaled(icon, iw, ih, width, height);
        iw = width;
        ih = height;
    }
    std::vector<uint8_t> png = PngEncodeRgba(icon.data(), (uint32_t)iw, (uint32_t)ih);
    if (png.size() <= size && buffer) memcpy(buffer, png.data(), png.size());
    return (unsigned)png.size();
}
