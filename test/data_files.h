#pragma once
// Files that tests read whole: reference data from the shared data folder and the output of
// reference tools. A file that cannot be read ends the test program with its path: every later
// step would only look into missing data.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test/test_paths.h"

// The path of a file below the shared data folder (for example "codecs/vectors/g722/inpsp.bin").
inline std::string SharedDataPath(const std::string& name)
{
    return std::string(HublioSharedData()) + "/" + name;
}

inline std::vector<uint8_t> ReadTestFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    int error = errno;
    if (f) {
        uint8_t block[65536];
        for (size_t n; (n = std::fread(block, 1, sizeof(block), f)) > 0;)
            bytes.insert(bytes.end(), block, block + n);
        error = std::ferror(f) ? errno : 0;
        std::fclose(f);
    }
    if (!f || error) {
        std::fprintf(stderr, "cannot read %s: %s\n", path.c_str(), std::strerror(error));
        std::_Exit(1);
    }
    return bytes;
}

inline std::string ReadTestText(const std::string& path)
{
    std::vector<uint8_t> bytes = ReadTestFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// A text file whole; empty when it is missing (a log the process under test may not have written).
inline std::string ReadTextFile(const std::string& path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
