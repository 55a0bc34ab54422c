#include "media/rtp/address_latch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Source {
    byte last; // 127.0.0.<last>
    u16 port;
    u32 ssrc;
};

std::vector<byte> addr(byte last)
{
    std::vector<byte> a(16, 0);
    a[10] = a[11] = 0xFF;
    a[12] = 127;
    a[15] = last;
    return a;
}

// Takes (T) or refuses (r) each packet in turn; ends with the current address's last byte.
std::string run(const std::vector<Source>& packets, byte* currentLast, bool ssrcKnown = true)
{
    AddressLatch latch;
    latch.SetRemote(addr(3).data(), 5000);
    std::string out;
    for (const Source& s : packets) out += latch.Check(addr(s.last).data(), s.port, s.ssrc, ssrcKnown) ? 'T' : 'r';
    *currentLast = latch.Current()[15];
    return out;
}

TEST(AddressLatch, MovesToANewSourceOnItsFourthPacket)
{
    const Source moved = {9, 5000, 77};
    const struct {
        const char* name;
        std::vector<Source> packets;
        const char* verdicts;
        byte current;
    } cases[] = {
        {"new address, same port", {moved, moved, moved, moved, moved}, "TrrTT", 9},
        // Media from the signalled address disarms the latch: nothing moves afterwards.
        {"signalled first", {{3, 5000, 1}, moved, moved, moved, moved}, "TTTTT", 3},
        // Another port disarms it as well.
        {"other port", {{9, 6000, 77}, moved, moved, moved, moved}, "TTTTT", 3},
        // A second source restarts the count.
        {"two sources", {moved, moved, {8, 5000, 77}, moved, moved, moved, moved}, "TrTTrrT", 9},
        // A changed SSRC is a new candidate.
        {"ssrc changes", {moved, moved, {9, 5000, 78}, {9, 5000, 78}}, "TrTr", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        byte current = 0;
        EXPECT_EQ(run(c.packets, &current), c.verdicts);
        EXPECT_EQ(current, c.current);
    }
}

TEST(AddressLatch, AfterAMoveTheOldAddressDoesNotDisarm)
{
    AddressLatch latch;
    latch.SetRemote(addr(3).data(), 5000);
    for (int i = 0; i < 4; i++) latch.Check(addr(9).data(), 5000, 77, true);
    ASSERT_EQ(latch.Current()[15], 9);
    EXPECT_TRUE(latch.Check(addr(9).data(), 5000, 77, true));
    EXPECT_TRUE(latch.Armed()); // switched once: the current address keeps it armed
    // Back to the signalled address with no SSRC learned: the tenth packet moves the stream.
    std::string out;
    for (int i = 0; i < 11; i++) out += latch.Check(addr(3).data(), 5000, 1, false) ? 'T' : 'r';
    EXPECT_EQ(out, "TrrrrrrrrTT");
    EXPECT_EQ(latch.Current()[15], 3);
}

} // namespace
