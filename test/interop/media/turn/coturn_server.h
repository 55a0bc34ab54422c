#pragma once
// coturn's turnserver on 127.0.0.1 for the interop tests, started through scripts/coturn with
// long-term credentials (user kUser, realm kRealm) and ended with the test; the clients sit on
// 127.0.0.2.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media/stun/stun.h"
#include "media/stun/stun_wire.h"
#include "sdk/common/crypto/random.h"
#include "test/test_paths.h"

namespace coturn_test {

typedef std::vector<uint8_t> Bytes;

const char* const kRealm = "hublio.test";
const char* const kUser = "hublio";
const uint8_t kClientIp[4] = {127, 0, 0, 2};

inline Bytes Mapped(const uint8_t ip[4])
{
    return {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, ip[0], ip[1], ip[2], ip[3]};
}

inline sockaddr_in Address(const uint8_t ip[4], uint16_t port)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    memcpy(&a.sin_addr, ip, 4);
    a.sin_port = htons(port);
    return a;
}

const uint8_t kServerIp[4] = {127, 0, 0, 1};

// A port free for UDP and TCP on 127.0.0.1 now.
inline uint16_t FreePort()
{
    for (int attempt = 0; attempt < 50; attempt++) {
        int u = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = Address(kServerIp, 0);
        bind(u, (sockaddr*)&a, sizeof(a));
        socklen_t l = sizeof(a);
        getsockname(u, (sockaddr*)&a, &l);
        close(u);
        uint16_t port = ntohs(a.sin_port);
        if (port < 1024 || port > 65000) continue;
        int t = socket(AF_INET, SOCK_STREAM, 0);
        a = Address(kServerIp, port);
        bool ok = bind(t, (sockaddr*)&a, sizeof(a)) == 0;
        close(t);
        if (ok) return port;
    }
    return 0;
}

inline bool PortFree(uint16_t port, int type)
{
    int fd = socket(AF_INET, type, 0);
    sockaddr_in a = Address(kServerIp, port);
    bool free = bind(fd, (sockaddr*)&a, sizeof(a)) == 0;
    close(fd);
    return free;
}

// A turnserver's listening port and its relay ports (port + 2 .. port + 201) in a block of 256
// below the ephemeral range, where no client socket lands, held through a lock file until the
// returned descriptor is closed; -1 when every block is taken. turnserver binds with
// SO_REUSEPORT: a second server on a port that one already has splits the clients' flows between
// them, and a client reaching the other server meets its nonces and password (a 401). The locks
// keep the servers of all test processes on this machine apart; the bind check leaves a port
// that another program holds.
inline int LockPortBlock(uint16_t* port)
{
    const int kFirst = 20480, kBlocks = (32768 - kFirst) / 256;
    for (int i = 0; i < kBlocks; i++) {
        int block = (int)((getpid() + i) % kBlocks);
        std::string path = "/tmp/hublio-coturn-" + std::to_string(block) + ".lock";
        int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) continue;
        uint16_t p = (uint16_t)(kFirst + block * 256);
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && PortFree(p, SOCK_DGRAM) && PortFree(p, SOCK_STREAM)) {
            *port = p;
            return fd;
        }
        close(fd);
    }
    return -1;
}

inline int UdpSocket(const uint8_t ip[4], uint16_t* port)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = Address(ip, 0);
    bind(fd, (sockaddr*)&a, sizeof(a));
    socklen_t l = sizeof(a);
    getsockname(fd, (sockaddr*)&a, &l);
    *port = ntohs(a.sin_port);
    return fd;
}

// A child process started through a script or program of the tree's peers; ended on
// destruction.
class Process {
public:
    explicit Process(const std::vector<std::string>& argv)
    {
        pid = fork();
        if (pid == 0) {
            // Ended with the test process, also when it dies without its destructors.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
    }
    ~Process()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    bool Running() const
    {
        int status;
        return pid > 0 && waitpid(pid, &status, WNOHANG) == 0;
    }
    pid_t pid = -1;
};

// A turnserver through scripts/coturn, ready once it answers a Binding request.
class Coturn {
public:
    Coturn(const std::string& password, const std::vector<std::string>& options)
    {
        lock = LockPortBlock(&port);
        if (lock < 0) {
            ADD_FAILURE() << "no port block free for turnserver: every /tmp/hublio-coturn-*.lock is held";
            return;
        }
        char dir[] = "/tmp/hublio_turn_XXXXXX";
        work = mkdtemp(dir) ? dir : "";
        std::vector<std::string> argv = {std::string(HublioSourceDir()) + "/scripts/coturn", std::to_string(port), work,
                                         std::string(kUser) + ":" + password, kRealm};
        argv.insert(argv.end(), options.begin(), options.end());
        process.reset(new Process(argv));
        uint16_t probePort;
        int probe = UdpSocket(kClientIp, &probePort);
        // Generous: turnserver may take many seconds to start on a loaded machine.
        for (int i = 0; i < 600 && !ready && process->Running(); i++) {
            byte t[16];
            StunNewTransactionId(t);
            int len = 0;
            byte* req = StunBuildBindingRequest(t, &len);
            sockaddr_in to = Address(kServerIp, port);
            sendto(probe, req, (size_t)len, 0, (sockaddr*)&to, sizeof(to));
            free(req);
            pollfd p = {probe, POLLIN, 0};
            while (!ready && poll(&p, 1, 50) == 1) {
                byte b[512];
                ssize_t n = recv(probe, b, sizeof(b), 0);
                byte addr[16];
                u16 mapped = 0;
                ready = n > 0 && IceStun::readResponse(b, (int)n, nullptr, t, addr, &mapped, false);
            }
        }
        close(probe);
    }
    ~Coturn()
    {
        process.reset();
        if (lock >= 0) close(lock);
        if (ready && !::testing::Test::HasFailure()) system(("rm -rf " + work).c_str());
    }

    uint16_t port = 0;
    int lock = -1;
    std::string work;
    bool ready = false;
    std::unique_ptr<Process> process;
};

} // namespace coturn_test
