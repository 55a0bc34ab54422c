#include "platform/application/application.h"

void PlatformPointingHandCursor(std::vector<unsigned char>* rgba, int* width, int* height, double* hotX, double* hotY)
{
    // A 16 x 16 point cursor drawn at two pixels per point: a black finger over a black palm with
    // a white rim; the hot spot is the fingertip.
    const int size = 32;
    rgba->assign((size_t)size * size * 4, 0);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            bool finger = x >= 10 && x < 16 && y < 18;
            bool palm = x >= 6 && x < 26 && y >= 14 && y < 30;
            bool rim = (x >= 8 && x < 18 && y < 20) || (x >= 4 && x < 28 && y >= 12 && y < 32);
            if (!finger && !palm && !rim) continue;
            unsigned char* px = &(*rgba)[((size_t)y * size + x) * 4];
            unsigned char v = finger || palm ? 0 : 255;
            px[0] = px[1] = px[2] = v;
            px[3] = 255;
        }
    }
    *width = size;
    *height = size;
    *hotX = 6.5;
    *hotY = 0;
}
