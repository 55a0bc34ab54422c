// Conversions that print outside data: URL texts (%e %E), UCS-2 names (%S %U), object
// identifiers from certificates (%o), telephone numbers (%n), hex data (%H).
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sdk/common/base/types.h"
#include "sdk/common/text/str_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) return 0;
    // First bytes: conversion, width, precision, output size.
    static const char* const formats[] = {"%*.*e", "%*.*E", "%*.*S", "%*.*U", "%*.*o", "%*.*n",
                                          "%*.*H", "%#*.*H", "%*.*s|%*.*N"};
    const char* fmt = formats[data[0] % (sizeof(formats) / sizeof(formats[0]))];
    int width = data[1] == 0xFF ? -1 : data[1] * 4;
    int precision = data[2] == 0xFF ? -1 : data[2] * 4;
    int outSize = data[3] * 16;
    data += 4;
    size -= 4;

    // Text kinds get a terminator; the binary kinds must never read past their own counts,
    // so they get exactly the bytes of the input (and room for the count byte).
    std::vector<byte> bytes(data, data + size);
    bytes.push_back(0);
    bytes.push_back(0);
    if (bytes.size() % 2) bytes.push_back(0);
    std::vector<u16> units(bytes.size() / 2 + 1, 0);
    memcpy(units.data(), bytes.data(), bytes.size() / 2 * 2);
    bool wide = strchr(fmt, 'S') || strchr(fmt, 'U');
    bool counted = strchr(fmt, 'o') || strchr(fmt, 'n');
    if (counted && (bytes.empty() || bytes[0] + 1u > size)) return 0;
    bool hex = strchr(fmt, 'H');
    if (hex) {
        int count = precision >= 0 ? precision : width >= 0 ? width / 2 : 0;
        if (strchr(fmt, '#') && count > 16) count = 16;
        if ((size_t)count > size) return 0;
    }

    std::vector<char> out((size_t)outSize + 1, 'Z');
    std::vector<byte> exact(data, data + size);  // reads past the input show up under ASan
    const void* arg = wide ? (const void*)units.data() : (counted || hex) ? (const void*)exact.data()
                                                                          : (const void*)bytes.data();
    int n = str_snprintf(out.data(), outSize, fmt, width, precision, arg, width, precision, arg);
    if (n < 0 || (outSize > 0 && n >= outSize) || (outSize == 0 && n != 0)) abort();
    if (outSize > 0 && out[(size_t)n] != 0) abort();
    if (out[(size_t)outSize] != 'Z') abort();
    return 0;
}
