#pragma once
// Puts the process into network and user namespaces of its own whose only interface is the
// loopback, up: whatever address a fuzz input names, nothing leaves the machine's loopback (a
// name lookup finds no server). Must run while the process has one thread. False, with the
// reason on standard error, when the system refuses (no unprivileged user namespaces).
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

inline bool WriteProcFile(const char* path, const std::string& text)
{
    int fd = open(path, O_WRONLY);
    if (fd < 0) return false;
    bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size();
    close(fd);
    return ok;
}

inline bool EnterPrivateNetwork()
{
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        fprintf(stderr, "private network: unshare failed: %s\n", strerror(errno));
        return false;
    }
    // The same ids inside, so that files keep their owner.
    WriteProcFile("/proc/self/setgroups", "deny");
    if (!WriteProcFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1\n") ||
        !WriteProcFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1\n")) {
        fprintf(stderr, "private network: id maps refused: %s\n", strerror(errno));
        return false;
    }
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq r = {};
    strncpy(r.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = s >= 0 && ioctl(s, SIOCGIFFLAGS, &r) == 0;
    r.ifr_flags |= IFF_UP;
    up = up && ioctl(s, SIOCSIFFLAGS, &r) == 0;
    if (s >= 0) close(s);
    if (!up) fprintf(stderr, "private network: loopback not up: %s\n", strerror(errno));
    return up;
}
