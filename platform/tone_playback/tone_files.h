#pragma once
// The tone files of a folder of the Documents directory or of the bundle's resources, and the
// decoding of one file.
#include <string>
#include <vector>

struct ToneFile {
    std::string path;
    std::string fileName;
    std::string title;  // the file name without its extension
};

// The decodable files of <Documents>/<folder>, in file-name order.
std::vector<ToneFile> ToneFiles(const char* folder);
// The decodable files of <bundle resources>/<folder> whose extension is not ".mak", in file-name
// order.
std::vector<ToneFile> BundleToneFiles(const char* folder);
// The whole file as mono float samples; false when it cannot be opened or decoded.
bool DecodeToneFile(const std::string& path, std::vector<float>* samples, double* rate);
