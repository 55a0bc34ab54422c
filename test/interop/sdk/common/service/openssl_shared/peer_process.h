#pragma once
// Test helper: a command-line peer (openssl s_server and s_client by default) started on
// loopback, its output captured in a file, killed when the test ends.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test/interop/free_port.h"

class PeerProcess {
public:
    // output: the file that receives standard output and error. With keepStdin the peer's
    // standard input stays open (a pipe) until Stop, else it reads end of file at once.
    PeerProcess(const std::vector<std::string>& args, const std::string& output, bool keepStdin)
        : PeerProcess("openssl", args, output, keepStdin)
    {
    }
    // Another program (found on PATH), started in the folder cwd when one is given.
    PeerProcess(const std::string& program, const std::vector<std::string>& args, const std::string& output,
                bool keepStdin, const std::string& cwd = "")
        : output(output)
    {
        int fds[2] = {-1, -1};
        if (keepStdin && pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            dup2(out, 2);
            if (keepStdin) {
                dup2(fds[0], 0);
                close(fds[1]);
            }
            else {
                int null = open("/dev/null", O_RDONLY);
                dup2(null, 0);
            }
            if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
            std::vector<char*> argv;
            argv.push_back((char*)program.c_str());
            for (const std::string& a : args) argv.push_back((char*)a.c_str());
            argv.push_back(nullptr);
            execvp(program.c_str(), argv.data());
            _exit(127);
        }
        if (keepStdin) {
            close(fds[0]);
            stdinFd = fds[1];
        }
    }
    ~PeerProcess() { Stop(); }

    bool Running() const { return pid > 0; }

    void Write(const std::string& text)
    {
        if (stdinFd >= 0) (void)!write(stdinFd, text.data(), text.size());
    }

    void Stop()
    {
        if (stdinFd >= 0) close(stdinFd);
        stdinFd = -1;
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }

    std::string Output() const
    {
        std::ifstream f(output);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    // Waits up to ms for text in the output.
    bool WaitFor(const std::string& text, int ms = 10000) const
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (Output().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

private:
    std::string output;
    pid_t pid = -1;
    int stdinFd = -1;
};
