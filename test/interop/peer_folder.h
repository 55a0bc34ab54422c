#pragma once
// Test helper: a temporary folder for a peer's files, removed with everything in it.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

class PeerFolder {
public:
    PeerFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "hublio-http-XXXXXX").string();
        if (mkdtemp(pattern.data())) dir = pattern;
    }
    ~PeerFolder()
    {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    void Write(const std::string& name, const std::string& data) const
    {
        std::ofstream(Path(name), std::ios::binary) << data;
    }

    std::string dir;
};
