#pragma once
// The codec conformance vectors live outside the repository, under the shared data folder.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sdk/common/types.h"

// A vector file by its path below codecs/vectors/ (for example "g722/inpsp.bin").
inline std::vector<u8> ReadVectorBytes(const std::string& name)
{
    std::string path = std::string(HUBLIO_SHARED_DATA) + "/codecs/vectors/" + name;
    std::ifstream f(path, std::ios::binary);
    EXPECT_TRUE(f.good()) << path;
    return std::vector<u8>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The same file as little-endian 16-bit words; an odd last byte is dropped.
inline std::vector<i16> ReadVectorWords(const std::string& name)
{
    std::vector<u8> b = ReadVectorBytes(name);
    std::vector<i16> w(b.size() / 2);
    for (size_t i = 0; i < w.size(); i++)
        w[i] = i16(b[2 * i] | (b[2 * i + 1] << 8));
    return w;
}
