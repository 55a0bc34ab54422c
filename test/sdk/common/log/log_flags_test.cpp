#include "sdk/common/log/log_flags.h"

#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <string>
#include <utility>

namespace {

// The bit each subsystem's lines are printed under.
struct Bit {
    const char* subsystem;
    u64 flag;
    u64 bit;
};
constexpr Bit kBits[] = {
    {"file system", LOG_FLAG_FILE_SYSTEM, 0x20},
    {"resolver", LOG_FLAG_DNS, 0x8},
    {"HTTP client", LOG_FLAG_HTTP_CLIENT, 0x80},
    {"TLS provider and socket", LOG_FLAG_TLS, 0x400},
    {"TCP", LOG_FLAG_TCP, 0x800},
    {"Unix-domain socket", LOG_FLAG_UNIX_SOCKET, 0x1000},
    {"UDP", LOG_FLAG_UDP, 0x200000},
    {"DTLS endpoint", LOG_FLAG_DTLS, 0x400000},
    {"media session", LOG_FLAG_MEDIA, 0x800000},
    {"closing sockets", LOG_FLAG_CLOSE_SOCKET, 0x1000000},
    {"ICE", LOG_FLAG_ICE, 0x2000000},
    {"TURN", LOG_FLAG_TURN, 0x4000000},
    {"SCTP", LOG_FLAG_SCTP, 0x8000000},
    {"services", LOG_FLAG_SERVICES, 0x8000},
    {"video", LOG_FLAG_VIDEO, 0x20000000},
    {"ringer", LOG_FLAG_RINGER, 0x1},
    {"application sharing", LOG_FLAG_SHARING, 0x1},
    {"remote services", LOG_FLAG_REMOTE_SERVICES, 0x800000},
};

TEST(LogFlags, EachSubsystemHasItsBit)
{
    for (const Bit& b : kBits) {
        EXPECT_EQ(b.flag, b.bit) << b.subsystem;
        EXPECT_EQ(std::popcount(b.flag), 1) << b.subsystem;
    }
}

// Bits shared on purpose: the sharing and ringer lines show under the services' initial mask
// (bit 0), and the link's host logs with the media session it drives. Every other subsystem
// has a bit of its own.
TEST(LogFlags, OnlyTheNamedSubsystemsShareABit)
{
    const std::set<std::pair<std::string, std::string>> sharing = {
        {"ringer", "application sharing"}, {"media session", "remote services"}};
    for (const Bit& a : kBits)
        for (const Bit& b : kBits) {
            if (&a == &b || !(a.flag & b.flag)) continue;
            EXPECT_TRUE(sharing.count({a.subsystem, b.subsystem}) || sharing.count({b.subsystem, a.subsystem}))
                << a.subsystem << " and " << b.subsystem;
        }
}

}  // namespace
