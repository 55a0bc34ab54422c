// The restart page: a one-shot HTTP answer on loopback whose refresh sends the local browser to
// the application's mobile start scheme, so that the system starts the application again.
// Main thread; it blocks for up to two seconds.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "client/ios/app/phone_ios_delegate.h"
#include "client/ios/app/url_schemes.h"
#include "platform/app_bridge/ios_bridge.h"
#include "platform/workspace/workspace.h"

namespace {

constexpr int firstPort = 10008;
constexpr int lastPort = 32767;
constexpr int waitMs = 1000;
constexpr size_t answerSize = 512;

const char body[] = "<html>\r\n<head>\r\n<meta charset=\"utf-8\"/>\r\n<title>hublio reset</title>\r\n</head>\r\n"
                    "<body>\r\n<h1>hublio reset<br/>Please confirm opening to restart it.</h1>\r\n<p></p>\r\n"
                    "</body>\r\n</html>";

// Logs the step's failure, closes the socket and keeps the error for the caller.
int Fail(int s, const char* format, int* error)
{
    *error = errno;
    ios_printf(format, strerror(*error));
    if (s >= 0) close(s);
    return -1;
}

// The listening socket on the first free loopback port from firstPort on; -1 with the failure
// logged and its error.
int Listen(int* port, int* error)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return Fail(s, "Unable to create system socket: %s", error);
    int flags = fcntl(s, F_GETFL);
    if (flags < 0) {
        ios_printf("Cannot fcntl(F_GETFL): %s", strerror(errno));
        flags = 0;
    }
    if (fcntl(s, F_SETFL, flags | O_NONBLOCK) < 0) return Fail(s, "Unable to set async mode: %s", error);
    int on = 1;
    if (setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) < 0)
        ios_printf("Cannot set TCP_NODELAY: %s", strerror(errno));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int bound = -1;
    for (int p = firstPort; p <= lastPort; p++) {
        a.sin_port = htons((uint16_t)p);
        bound = bind(s, (const sockaddr*)&a, sizeof a);
        if (bound == 0 || errno != EADDRINUSE) {
            *port = p;
            break;
        }
    }
    // Every port taken ends here too, with the last bind's error.
    if (bound < 0) return Fail(s, "Socket bind failed %s", error);
    if (listen(s, 128) < 0) return Fail(s, "Failed listen: %s", error);
    return s;
}

bool Readable(int s)
{
    pollfd p{s, POLLIN, 0};
    return poll(&p, 1, waitMs) > 0;
}

}  // namespace

void PhoneIosDelegate::restartViaRedirect()
{
    int port = 0, error = 0;
    int s = Listen(&port, &error);
    if (s < 0) {
        ios_printf("start_serve_http_redirect failed %s", strerror(error));
        return;
    }
    char url[64];
    snprintf(url, sizeof url, "http://localhost:%d", port);
    WorkspaceOpenURL(url);

    Readable(s);
    int c = accept(s, nullptr, nullptr);
    if (c < 0) {
        int error = errno;
        ios_printf("Failed accept: %s", strerror(error));
        ios_printf("serve_http_redirect failed %s", strerror(error));
        close(s);
        return;
    }
    // The browser's request, if it comes in time; the answer does not depend on it.
    Readable(c);
    char answer[answerSize];
    int n = snprintf(answer, sizeof answer,
                     "HTTP/1.0 200 OK\r\nRefresh: 0;%s:\r\nContent-Type: text/html\r\nContent-Length: %d\r\n\r\n%s",
                     mobileStartScheme, (int)(sizeof body - 1), body);
    // The page is made of constants that fit; a cut one is not sent.
    ssize_t sent = n > 0 && (size_t)n < sizeof answer ? send(c, answer, (size_t)n, MSG_NOSIGNAL | MSG_DONTWAIT) : -1;
    if (sent != n) {
        int error = sent < 0 ? errno : EAGAIN;
        ios_printf("Sending %i bytes failed: %s", n, strerror(error));
        ios_printf("serve_http_redirect failed %s", strerror(error));
    }
    close(c);
    close(s);
}
