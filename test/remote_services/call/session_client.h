#pragma once
// The client inside the session on its own end of the "citrix" Unix-domain socket: frames
// written whole, bytes read without blocking. A socket the far end closed is Closed(); writing
// to it never raises SIGPIPE.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "test/remote_services/call/call_link.h"

class SessionClient : public ICallLink {
public:
    ~SessionClient()
    {
        if (fd >= 0) close(fd);
    }
    // Connects, trying again until ms have passed: the program may have bound its socket file
    // and not be listening yet.
    bool Connect(const std::string& path, int ms = 0)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (fd >= 0) close(fd);
            closed = false;
            fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un a = {};
            a.sun_family = AF_UNIX;
            strncpy(a.sun_path, path.c_str(), sizeof(a.sun_path) - 1);
            if (connect(fd, (sockaddr*)&a, sizeof(a)) == 0) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    void Send(const void* frame, size_t len) override
    {
        for (const char* p = (const char*)frame; len;) {
            ssize_t n = send(fd, p, len, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                closed = true;
                return;
            }
            p += n;
            len -= (size_t)n;
        }
    }
    void Receive(std::string* held) override
    {
        char buf[65536];
        ssize_t n;
        while ((n = recv(fd, buf, sizeof(buf), MSG_DONTWAIT)) > 0) held->append(buf, (size_t)n);
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) closed = true;
    }
    bool Closed() const override { return closed; }

    int fd = -1;

private:
    bool closed = false;
};
