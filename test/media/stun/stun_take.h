#pragma once
// The bytes of a message a builder allocated, with the buffer freed.
#include <cstdint>
#include <cstdlib>
#include <vector>

// len by reference: the builder that fills it is an argument of the same call, and C++ may
// evaluate the arguments in any order.
inline std::vector<uint8_t> take(uint8_t* buf, const int& len)
{
    std::vector<uint8_t> b(buf, buf + len);
    free(buf);
    return b;
}
