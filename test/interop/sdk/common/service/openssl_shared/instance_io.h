#pragma once
// Test helper: drives an SSL instance over a connected TCP or UDP socket (one datagram per
// Flush on UDP), blocking with poll.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "sdk/common/service/openssl_shared/ssl.h"

inline bool FlushEncoded(int fd, ISSLInstance* s)
{
    std::vector<char> out;
    while (s->EncodedDataPending() > 0) {
        char buf[16384];
        int n = s->ReadEncoded(buf, sizeof(buf));
        if (n <= 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    return out.empty() || send(fd, out.data(), out.size(), MSG_NOSIGNAL) == (ssize_t)out.size();
}

// One read from the socket into the instance; false on timeout, end of stream or error.
inline bool FeedEncoded(int fd, ISSLInstance* s, int timeoutMs = 10000)
{
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) != 1) return false;
    char buf[65536];
    ssize_t n = recv(fd, buf, sizeof(buf), 0);
    if (n <= 0) return false;
    return s->WriteEncoded(buf, (size_t)n) == (int)n;
}

// SSL_RESULT_DONE when the handshake finished, else the failing result (-100: the peer went
// quiet or away).
inline int RunHandshake(int fd, ISSLInstance* s)
{
    for (;;) {
        int r = s->Handshake();
        if (!FlushEncoded(fd, s)) return -100;
        if (r == 0 || r == 1) return SSL_RESULT_DONE;
        if (r < SSL_RESULT_WANT_WRITE) return r;
        if (!FeedEncoded(fd, s)) return -100;
    }
}

// Decrypted bytes until the peer closes (or goes quiet for timeoutMs).
inline std::string ReadUntilClosed(int fd, ISSLInstance* s, int timeoutMs = 5000)
{
    std::string text;
    for (;;) {
        char buf[4096];
        int n = s->ReadDecoded(buf, sizeof(buf));
        if (n > 0) {
            text.append(buf, (size_t)n);
            continue;
        }
        FlushEncoded(fd, s);
        if (n != SSL_RESULT_WANT_READ || !FeedEncoded(fd, s, timeoutMs)) return text;
    }
}

inline int ConnectLoopback(int type, unsigned short port)
{
    int fd = socket(AF_INET, type, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    for (int i = 0; i < 200; i++) {
        if (connect(fd, (sockaddr*)&a, sizeof(a)) == 0) return fd;
        usleep(20000);
    }
    close(fd);
    return -1;
}
