#pragma once
// Test helper: makes a CA the one trusted root of contexts built while it lives (through the
// SSL_CERT_FILE setting that OpenSSL's default verify paths read).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

class TrustFile {
    static inline int counter = 0;

public:
    explicit TrustFile(const std::string& caPem)
    {
        path = (std::filesystem::temp_directory_path() / ("hublio-trust-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".pem")).string();
        std::ofstream(path) << caPem;
        for (int i = 0; i < 2; i++) {
            const char* v = getenv(names[i]);
            saved[i] = v ? v : "";
            had[i] = v != nullptr;
        }
        setenv("SSL_CERT_FILE", path.c_str(), 1);
        setenv("SSL_CERT_DIR", "/nonexistent", 1);
    }
    ~TrustFile()
    {
        for (int i = 0; i < 2; i++) {
            if (had[i]) setenv(names[i], saved[i].c_str(), 1);
            else unsetenv(names[i]);
        }
        std::filesystem::remove(path);
    }
    const std::string& Path() const { return path; }

private:
    const char* names[2] = {"SSL_CERT_FILE", "SSL_CERT_DIR"};
    std::string saved[2];
    bool had[2] = {};
    std::string path;
};
