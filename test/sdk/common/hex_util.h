#pragma once
// Hexadecimal text to bytes and back, for test vectors.
#include <string>
#include <vector>

#include "sdk/common/base/types.h"

inline std::vector<byte> FromHex(const std::string& hex)
{
    std::vector<byte> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back((byte)std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

inline std::string ToHex(const byte* data, size_t len)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < len; i++) {
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

inline std::string ToHex(const std::vector<byte>& v)
{
    return ToHex(v.data(), v.size());
}
