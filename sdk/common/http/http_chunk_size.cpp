#include "sdk/common/http/http_chunk_size.h"

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool HTTPChunkSize(const char* line, size_t len, u64* size)
{
    u64 value = 0;
    size_t i = 0;
    for (int d; i < len && (d = HexDigit(line[i])) >= 0; i++) {
        if (value >> 60) return false;
        value = value << 4 | (u64)d;
    }
    if (i == 0) return false;
    while (i < len && (line[i] == ' ' || line[i] == '\t')) i++;
    if (i < len && line[i] != ';') return false;
    *size = value;
    return true;
}
