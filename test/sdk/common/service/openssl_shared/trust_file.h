#pragma once
// Test helper: makes a CA the one trusted root of contexts built while it lives (through the
// SSL_CERT_FILE setting that OpenSSL's default verify paths read).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TrustFile {
public:
    explicit TrustFile(const std::string& caPem)
    {
        path = (std::filesystem::temp_directory_path() / ("hublio-trust-" + std::to_string(getpid()) + ".pem")).string();
        std::ofstream(path) << caPem;
        setenv("SSL_CERT_FILE", path.c_str(), 1);
        setenv("SSL_CERT_DIR", "/nonexistent", 1);
    }
    ~TrustFile()
    {
        unsetenv("SSL_CERT_FILE");
        unsetenv("SSL_CERT_DIR");
        std::filesystem::remove(path);
    }
    const std::string& Path() const { return path; }

private:
    std::string path;
};
