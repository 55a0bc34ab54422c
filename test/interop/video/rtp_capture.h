#pragma once
// Runs ffmpeg sending RTP to a UDP socket on 127.0.0.1 and keeps every packet it sent, in order
// of arrival.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "sdk/common/base/types.h"

extern char** environ;

struct RtpPacket {
    u16 seq;
    u32 timestamp;
    bool marker;
    std::vector<byte> payload;
};

// ffmpegArgs go before the output; the output "-f rtp rtp://127.0.0.1:<port>" is appended. Empty
// with *error set when the peer failed or sent nothing within 60 s.
inline std::vector<RtpPacket> CaptureFfmpegRtp(std::vector<std::string> ffmpegArgs, std::string* error)
{
    std::vector<RtpPacket> packets;
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x7f000001);
    socklen_t alen = sizeof(a);
    int big = 8 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof(big));
    if (fd < 0 || bind(fd, (sockaddr*)&a, sizeof(a)) != 0 || getsockname(fd, (sockaddr*)&a, &alen) != 0) {
        *error = "no UDP socket on 127.0.0.1";
        if (fd >= 0) close(fd);
        return packets;
    }
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-re"};
    args.insert(args.end(), ffmpegArgs.begin(), ffmpegArgs.end());
    args.insert(args.end(), {"-f", "rtp", "rtp://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "?pkt_size=1200"});
    std::vector<char*> argv;
    for (std::string& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) {
        *error = "ffmpeg did not start";
        close(fd);
        return packets;
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool exited = false;
    int status = 0;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, exited ? 200 : 20) > 0) {
            byte buf[2048];
            ssize_t n = recv(fd, buf, sizeof(buf), 0);
            if (n >= 12 && (buf[0] >> 6) == 2 && (buf[1] & 0x7f) >= 96) {
                size_t h = 12 + 4u * (buf[0] & 0x0f);
                if (buf[0] & 0x10 && (size_t)n >= h + 4) h += 4 + 4u * (buf[h + 2] << 8 | buf[h + 3]);
                if ((size_t)n >= h)
                    packets.push_back({(u16)(buf[2] << 8 | buf[3]),
                                       (u32)buf[4] << 24 | (u32)buf[5] << 16 | (u32)buf[6] << 8 | buf[7],
                                       (buf[1] & 0x80) != 0, std::vector<byte>(buf + h, buf + n)});
            }
            continue;
        }
        if (exited) break;
        if (waitpid(pid, &status, WNOHANG) == pid) exited = true;
        else if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            *error = "ffmpeg did not finish sending within 60 s";
            close(fd);
            return {};
        }
    }
    close(fd);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) *error = "ffmpeg failed";
    else if (packets.empty()) *error = "no RTP packet arrived from ffmpeg";
    return packets;
}

// The packets as a receiver sees them after the network dropped and swapped some: the sequence
// difference of each is what the transport reports (0 when it follows the previous one).
struct Delivered {
    const RtpPacket* packet;
    i16 seqDiff;
};
inline std::vector<Delivered> Deliver(const std::vector<RtpPacket>& in, const std::vector<size_t>& drop,
                                      const std::vector<size_t>& swapWithNext)
{
    std::vector<const RtpPacket*> order;
    for (size_t i = 0; i < in.size(); i++) {
        bool dropped = false;
        for (size_t d : drop) dropped |= d == i;
        if (!dropped) order.push_back(&in[i]);
    }
    for (size_t s : swapWithNext)
        if (s + 1 < order.size()) std::swap(order[s], order[s + 1]);
    std::vector<Delivered> out;
    u16 last = 0;
    for (size_t i = 0; i < order.size(); i++) {
        i16 diff = i == 0 ? 0 : (i16)(u16)(order[i]->seq - (u16)(last + 1));
        out.push_back({order[i], diff});
        last = order[i]->seq;
    }
    return out;
}
