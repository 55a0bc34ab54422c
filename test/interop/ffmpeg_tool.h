#pragma once
// The ffmpeg command-line tool in a temporary folder of its own (removed afterwards): tests
// write files there, run ffmpeg on them and read what it wrote.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class Ffmpeg {
public:
    Ffmpeg()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "hublio-ffmpeg-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            dir_ = pattern;
    }
    ~Ffmpeg()
    {
        if (!dir_.empty())
            std::filesystem::remove_all(dir_);
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // Runs ffmpeg with args (after its quiet, overwriting options); true when it succeeded.
    bool Run(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"});
        pid_t pid = fork();
        if (pid < 0)
            return false;
        if (pid == 0) {
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp("ffmpeg", argv.data());
            _exit(127);
        }
        int status = 0;
        return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    std::string dir_;
};
