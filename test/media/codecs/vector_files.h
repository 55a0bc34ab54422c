#pragma once
// The codec conformance vectors live outside the repository, under the shared data folder.
#include <string>
#include <vector>

#include "sdk/common/base/types.h"
#include "test/data_files.h"

// A codec data file by its path below codecs/ (for example "g729/speech/speech8.raw").
inline std::vector<u8> ReadCodecDataBytes(const std::string& name)
{
    return ReadTestFile(SharedDataPath("codecs/" + name));
}

// A vector file by its path below codecs/vectors/ (for example "g722/inpsp.bin").
inline std::vector<u8> ReadVectorBytes(const std::string& name)
{
    return ReadCodecDataBytes("vectors/" + name);
}

// Little-endian 16-bit words; an odd last byte is dropped.
inline std::vector<i16> LittleEndianWords(const std::vector<u8>& b)
{
    std::vector<i16> w(b.size() / 2);
    for (size_t i = 0; i < w.size(); i++)
        w[i] = i16(b[2 * i] | (b[2 * i + 1] << 8));
    return w;
}

// A codec data file below codecs/ as little-endian 16-bit words.
inline std::vector<i16> ReadCodecDataWords(const std::string& name)
{
    return LittleEndianWords(ReadCodecDataBytes(name));
}

// A vector file below codecs/vectors/ as little-endian 16-bit words.
inline std::vector<i16> ReadVectorWords(const std::string& name)
{
    return ReadCodecDataWords("vectors/" + name);
}
