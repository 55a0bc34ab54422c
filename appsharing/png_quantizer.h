#pragma once
// One palette encoding: libimagequant reduces the RGBA rows to at most 256 colours, libpng
// writes them as an 8-bit palette PNG into the picture buffer. success tells whether every step
// worked.
#include "appsharing/memory_sink.h"

class IInstanceLog;
struct liq_attr;
struct liq_image;

struct PngPalette {
    byte red[256];
    byte green[256];
    byte blue[256];
    byte alpha[256];
    u32 entries = 0;
    u32 notOpaque = 0;  // entries up to the last one that is not opaque
};

class PngQuantizer {
public:
    // rows: height pointers to width RGBA pixels. The PNG goes to sink.
    PngQuantizer(IInstanceLog* log, byte** rows, u32 width, u32 height, MemorySink* sink);
    ~PngQuantizer() { Release(); }
    void Release();

    bool success = false;

private:
    bool Quantize(byte** rgbaRows, u32 width, u32 height);
    bool WritePng(u32 width, u32 height, MemorySink* sink);

    liq_attr* attributes = nullptr;
    liq_image* image = nullptr;
    PngPalette palette;
    double outputGamma = 0;
    byte* indexes = nullptr;
    byte** indexRows = nullptr;
};
