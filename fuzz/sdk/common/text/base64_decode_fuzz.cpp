// base64_decode of outside text; then encoding the decoded bytes must decode back to them.
#include "sdk/common/text/base64.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    // The first byte picks the output size, so short buffers are reached too.
    int outSize = data[0] < 128 ? data[0] : (int)size;
    std::string text((const char*)data + 1, size - 1);
    std::vector<byte> out(outSize + 1, 0xA5);
    int n = base64_decode(text.c_str(), out.data(), outSize);
    if (n < 0 || (outSize > 0 && n >= outSize) || (outSize == 0 && n != 0)) abort();
    if (outSize > 0 && out[n] != 0) abort();
    if (out[outSize] != 0xA5) abort();

    std::vector<char> encoded(4 * ((n + 2) / 3) + 1);
    int chars = base64_encode(out.data(), encoded.data(), n);
    if (chars != 4 * ((n + 2) / 3) || encoded[chars] != 0) abort();
    std::vector<byte> back(n + 1);
    if (base64_decode(encoded.data(), back.data(), n + 1) != n || memcmp(back.data(), out.data(), n)) abort();
    return 0;
}
