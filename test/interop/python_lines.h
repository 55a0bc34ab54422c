#pragma once
// Runs a Python script with Debian's python3 and returns its output lines; the script lives in
// a temporary folder that is removed afterwards. ok is false when Python failed.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

inline std::vector<std::string> PythonLines(const std::string& script, bool* ok)
{
    char pattern[] = "/tmp/hublio-py-XXXXXX";
    std::vector<std::string> lines;
    *ok = mkdtemp(pattern) != nullptr;
    if (!*ok) return lines;
    std::filesystem::path file = std::filesystem::path(pattern) / "reference.py";
    std::ofstream(file) << script;
    std::string cmd = "/usr/bin/python3 " + file.string();
    FILE* f = popen(cmd.c_str(), "r");
    std::string line;
    int c;
    while (f && (c = fgetc(f)) != EOF) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        }
        else {
            line += (char)c;
        }
    }
    *ok = f && pclose(f) == 0;
    std::filesystem::remove_all(pattern);
    return lines;
}

// Lower-case hex of bytes, and back.
inline std::string HexOf(const void* data, size_t len)
{
    static const char digits[] = "0123456789abcdef";
    std::string r;
    for (size_t i = 0; i < len; i++) {
        unsigned char b = ((const unsigned char*)data)[i];
        r += digits[b >> 4];
        r += digits[b & 15];
    }
    return r;
}

inline std::string BytesOf(const std::string& hex)
{
    std::string r;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) r += (char)std::stoi(hex.substr(i, 2), nullptr, 16);
    return r;
}
