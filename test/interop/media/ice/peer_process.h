#pragma once
// A peer program started by the test with pipes on its standard input and output, read line by
// line without blocking the loop; ended (SIGTERM, then waited for) when the object goes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

class PeerProcess {
public:
    explicit PeerProcess(const std::vector<std::string>& argv)
    {
        int in[2], out[2];
        if (pipe(in) || pipe(out)) return;
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        toPeer = in[1];
        fromPeer = out[0];
        fcntl(fromPeer, F_SETFL, O_NONBLOCK);
    }
    ~PeerProcess()
    {
        if (toPeer >= 0) close(toPeer);
        if (fromPeer >= 0) close(fromPeer);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

    void WriteLine(const std::string& line)
    {
        std::string l = line + "\n";
        if (write(toPeer, l.data(), l.size()) != (ssize_t)l.size()) failed = true;
    }
    // A whole line when one has come within ms (0: only what is there), without its end.
    bool ReadLine(std::string* line, int ms)
    {
        for (;;) {
            size_t end = buffer.find('\n');
            if (end != std::string::npos) {
                *line = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                return true;
            }
            pollfd p = {fromPeer, POLLIN, 0};
            if (poll(&p, 1, ms) <= 0) return false;
            char chunk[512];
            ssize_t n = read(fromPeer, chunk, sizeof(chunk));
            if (n <= 0) return false;
            buffer.append(chunk, (size_t)n);
        }
    }

    pid_t Pid() const { return pid; }

    bool failed = false;

private:
    pid_t pid = -1;
    int toPeer = -1;
    int fromPeer = -1;
    std::string buffer;
};
