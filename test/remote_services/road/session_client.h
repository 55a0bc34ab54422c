#pragma once
// The client inside the session as the road tests and benchmarks play it: its own end of the
// "citrix" Unix-domain socket, frames written whole, replies read without blocking.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "remote_services/remote_services_if.h"
#include "sdk/common/wire/byte_order.h"

// The client inside the session, on its own end of the "citrix" socket.
class SessionClient : public URemoteServicesConnection {
public:
    ~SessionClient()
    {
        if (fd >= 0) close(fd);
    }
    bool Connect(const std::string& path)
    {
        fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a = {};
        a.sun_family = AF_UNIX;
        strncpy(a.sun_path, path.c_str(), sizeof(a.sun_path) - 1);
        return connect(fd, (sockaddr*)&a, sizeof(a)) == 0;
    }
    void Send(const void* frame, size_t len) override
    {
        for (const char* p = (const char*)frame; len;) {
            ssize_t n = write(fd, p, len);
            if (n <= 0) return;
            p += n;
            len -= (size_t)n;
        }
    }
    void Json(const std::string& text)
    {
        std::string frame(5, '\0');
        PutBe32((byte*)&frame[0], (u32)text.size());
        frame += text;
        Send(frame.data(), frame.size());
    }
    // Takes what has arrived; whole frames become messages.
    void Poll()
    {
        char buf[65536];
        ssize_t n;
        while ((n = recv(fd, buf, sizeof(buf), MSG_DONTWAIT)) > 0) held.append(buf, (size_t)n);
        while (held.size() >= 5) {
            u32 len = GetBe32((const byte*)held.data());
            if (held.size() - 5 < len) break;
            messages.push_back(held.substr(5, len));
            held.erase(0, 5 + len);
        }
    }
    // The first message whose text holds part, from the given index on; -1 when none came.
    int Find(const std::string& part, size_t from = 0)
    {
        Poll();
        for (size_t i = from; i < messages.size(); i++)
            if (messages[i].find(part) != std::string::npos) return (int)i;
        return -1;
    }

    int fd = -1;
    std::string held;
    std::vector<std::string> messages;
};

