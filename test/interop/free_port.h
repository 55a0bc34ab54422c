#pragma once
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A port that was free on 127.0.0.1 a moment ago.
inline unsigned short FreePort(int type)
{
    int fd = socket(AF_INET, type, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, (sockaddr*)&a, sizeof(a));
    socklen_t len = sizeof(a);
    getsockname(fd, (sockaddr*)&a, &len);
    close(fd);
    return ntohs(a.sin_port);
}
