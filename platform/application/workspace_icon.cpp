#include <cstdint>

#include "platform/application/application.h"

void PlatformWorkspaceIcon(const char* path, std::vector<unsigned char>* rgba, int* width, int* height)
{
    // A rounded square in a colour of the path's own, on a transparent ground.
    uint32_t hash = 2166136261u;
    for (const char* p = path ? path : ""; *p; p++) hash = (hash ^ (unsigned char)*p) * 16777619u;
    const int size = 32;
    rgba->assign((size_t)size * size * 4, 0);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            int dx = x < 4 ? 4 - x : x > 27 ? x - 27 : 0;
            int dy = y < 4 ? 4 - y : y > 27 ? y - 27 : 0;
            if (dx * dx + dy * dy > 16) continue;
            unsigned char* px = &(*rgba)[((size_t)y * size + x) * 4];
            px[0] = (unsigned char)(hash >> 16);
            px[1] = (unsigned char)(hash >> 8);
            px[2] = (unsigned char)hash;
            px[3] = 255;
        }
    }
    *width = size;
    *height = size;
}
