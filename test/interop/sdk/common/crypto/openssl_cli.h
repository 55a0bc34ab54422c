#pragma once
// Runs the openssl command-line tool as a reference peer on files in a temporary folder.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sdk/common/base/types.h"

class OpensslCli {
public:
    OpensslCli()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "hublio-openssl-XXXXXX").string();
        if (mkdtemp(pattern.data())) dir = pattern;
    }

    ~OpensslCli()
    {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    bool ok() const { return !dir.empty(); }

    std::string Path(const std::string& name) const { return dir + "/" + name; }

    void Write(const std::string& name, const std::vector<byte>& data) const
    {
        std::ofstream f(Path(name), std::ios::binary);
        f.write((const char*)data.data(), (std::streamsize)data.size());
    }

    std::vector<byte> Read(const std::string& name) const
    {
        std::ifstream f(Path(name), std::ios::binary);
        return std::vector<byte>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

    // openssl with args, standard output into the file "stdout"; true when it exits with 0.
    bool Run(const std::vector<std::string>& args) const
    {
        pid_t pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            std::vector<char*> argv;
            argv.push_back((char*)"openssl");
            for (const std::string& a : args) argv.push_back((char*)a.c_str());
            argv.push_back(nullptr);
            if (!freopen(Path("stdout").c_str(), "w", stdout)) _exit(126);
            execvp("openssl", argv.data());
            _exit(127);
        }
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return false;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // Encrypts (or decrypts) data with `openssl enc`; the cipher name and extra options in args.
    bool Enc(const std::vector<std::string>& args, const std::vector<byte>& in, std::vector<byte>* out) const
    {
        Write("in", in);
        std::vector<std::string> all = {"enc"};
        all.insert(all.end(), args.begin(), args.end());
        all.insert(all.end(), {"-in", Path("in"), "-out", Path("out")});
        if (!Run(all)) return false;
        *out = Read("out");
        return true;
    }

private:
    std::string dir;
};

// Algorithms that OpenSSL 3 keeps in its legacy provider (DES, RC2, RC4, MD4).
inline std::vector<std::string> LegacyProviders()
{
    return {"-provider", "legacy", "-provider", "default"};
}
