#pragma once
// The scripted relay of scripts/remote_peer.py, run as a child process with a plan the test
// writes; killed if it still runs when the test ends.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/common/base/types.h"
#include "test/test_paths.h"

// Steps of a plan (see the script's help), written as JSON.
namespace peer {

inline std::string Hex(const std::vector<byte>& b)
{
    std::string s;
    char two[3];
    for (byte c : b) {
        snprintf(two, sizeof(two), "%02x", c);
        s += two;
    }
    return s;
}
inline std::string Connect(const std::string& path, int c = 0)
{
    return R"({"connect":")" + path + R"(","c":)" + std::to_string(c) + "}";
}
inline std::string Listen(const std::string& path)
{
    return R"({"listen":")" + path + R"("})";
}
inline std::string Send(const std::vector<byte>& b, size_t piece = 0, int c = 0)
{
    return R"({"send":")" + Hex(b) + R"(","piece":)" + std::to_string(piece) + R"(,"c":)" + std::to_string(c) + "}";
}
inline std::string Expect(const std::vector<byte>& b, int c = 0)
{
    return R"({"expect":")" + Hex(b) + R"(","c":)" + std::to_string(c) + "}";
}
inline std::string ExpectEof(int c = 0)
{
    return R"({"expect_eof":true,"c":)" + std::to_string(c) + "}";
}
inline std::string Close(int c = 0)
{
    return R"({"close":true,"c":)" + std::to_string(c) + "}";
}

}  // namespace peer

class RemotePeer {
public:
    // asUser >= 0: the peer runs as that user (the test must run as root).
    RemotePeer(const std::string& dir, const std::vector<std::string>& steps, int asUser = -1)
    {
        static int number = 0;
        std::string base = dir + "/peer" + std::to_string(++number);
        plan = base + ".json";
        output = base + ".log";
        std::ofstream f(plan);
        f << "[";
        for (size_t i = 0; i < steps.size(); i++) f << (i ? ",\n" : "") << steps[i];
        f << "]\n";
        f.close();
        std::string script = std::string(HublioSourceDir()) + "/scripts/remote_peer.py";
        std::string user = std::to_string(asUser);
        pid = fork();
        if (pid == 0) {
            int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(out, 2);
            if (asUser >= 0)
                execl("/usr/bin/python3", "python3", script.c_str(), "--plan", plan.c_str(), "--as-user", user.c_str(),
                      (char*)nullptr);
            else
                execl("/usr/bin/python3", "python3", script.c_str(), "--plan", plan.c_str(), (char*)nullptr);
            _exit(127);
        }
    }
    ~RemotePeer()
    {
        if (pid > 0 && !Exited()) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    bool Exited()
    {
        if (done) return true;
        if (waitpid(pid, &status, WNOHANG) != pid) return false;
        done = true;
        return true;
    }
    // Exited with status 0.
    bool Succeeded() const { return done && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
    std::string Output() const
    {
        std::ifstream f(output);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

private:
    std::string plan, output;
    pid_t pid = -1;
    int status = 0;
    bool done = false;
};
