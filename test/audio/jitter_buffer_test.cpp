// Playout schedule of the jitter buffer: where payloads land, what each PacketOut hands out,
// and how the delay adapts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/jitter_buffer.h"
#include "platform/log/platform_log.h"

namespace {

// What the user saw of one unit: its length and first byte, -1 for a gap.
struct Unit {
    int len;
    int first;
    bool operator==(const Unit& o) const { return len == o.len && first == o.first; }
};
const Unit kGap = {-1, -1};

std::ostream& operator<<(std::ostream& os, const Unit& u)
{
    return u.len < 0 ? os << "gap" : os << "{" << u.len << "," << u.first << "}";
}

class Recorder : public UJitterBuffer {
public:
    void JitterBufferOutput(IJitterBuffer*, const u8* data, int len) override
    {
        if (!data) {
            EXPECT_EQ(len, 0);
            units.push_back(kGap);
            return;
        }
        units.push_back({len, len ? data[0] : -1});
        last.assign(data, data + len);
    }
    std::vector<Unit> units;
    std::vector<u8> last;
};

// A G.711-like byte stream: the byte at 8 kHz sample t is t & 0xFF, so any slot's content
// tells where in the stream it came from.
std::vector<u8> Stream(u32 ts, size_t len)
{
    std::vector<u8> p(len);
    for (size_t i = 0; i < len; i++) p[i] = u8(ts + i);
    return p;
}

struct Buffer {
    Recorder user;
    jitter_buffer jb{&user};

    void In(u32 ts, const std::vector<u8>& p) { jb.PacketIn(p.data(), p.size(), ts); }
    void In(u32 ts, size_t len = 160) { In(ts, Stream(ts, len)); }
    std::vector<Unit> Out(int n)
    {
        user.units.clear();
        for (int i = 0; i < n; i++) jb.PacketOut(false);
        return user.units;
    }
};

std::vector<Unit> Gaps(int n) { return std::vector<Unit>(n, kGap); }

std::vector<Unit> Cat(std::vector<Unit> a, const std::vector<Unit>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Unit of the byte stream that starts at ts.
Unit G711(u32 ts) { return {160, int(ts & 0xFF)}; }

// One step of a scenario: a payload in (len > 0), or n outputs expected to be `expect`.
struct Step {
    u32 ts;
    int len;
    std::vector<Unit> expect;
};

Step In(u32 ts, int len = 160) { return {ts, len, {}}; }
Step Out(std::vector<Unit> expect) { return {0, 0, expect}; }

}  // namespace

TEST(JitterBuffer, G711Schedule)
{
    const u32 wrap = 0xFFFFFF60u;  // 160 before the timestamp wraps
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        // The first packet after the first output is placed 120 ms (6 units) ahead.
        {"initial delay", {In(1000), Out(Gaps(6)), Out({G711(1000), kGap})}},
        {"reordered", {In(0), In(320), In(160), Out(Gaps(6)), Out({G711(0), G711(160), G711(320), kGap})}},
        // The copy of a full slot does not overwrite it.
        {"duplicate", {In(0), In(160), In(160), Out(Gaps(6)), Out({G711(0), G711(160), kGap})}},
        {"timestamp wrap", {In(wrap), In(wrap + 160), In(wrap + 320), Out(Gaps(6)),
                            Out({G711(wrap), G711(0), G711(160), kGap})}},
        // Behind playout: dropped. Slot 0 was played; a packet for it (or earlier) is late.
        {"late", {In(0), In(160), Out(Gaps(6)), Out({G711(0)}), In(0), In(0u - 320), Out({G711(160), kGap})}},
        // A packet for the very unit that plays next (position 0) is in time. The packet at 480
        // keeps the buffer from running dry before it comes.
        {"next unit", {In(0), In(320), Out(Gaps(6)), In(480), Out({G711(0)}), In(160),
                       Out({G711(160), G711(320), G711(480), kGap})}},
        // More than 3040 samples ahead: synchronised anew, 120 ms behind that packet.
        // What was stored before stays where it was.
        {"too early", {In(0), Out(Gaps(6)), In(3201), Out({G711(0)}), Out(Gaps(5)), Out({{160, 3201 & 0xFF}})}},
        // 3040 ahead of playout (slot 1 after one output) is still inside the window.
        {"early but inside", {In(0), Out(Gaps(1)), In(2240), Out(Gaps(5)), Out({G711(0)}), Out(Gaps(13)),
                              Out({G711(2240)})}},
        // A packet 80 samples off the unit grid fills the halves of two slots; slots become
        // playable once both halves are there.
        {"half units", {In(0), In(240), In(400), Out(Gaps(6)), Out({G711(0), kGap, G711(320), kGap})}},
        {"half units completed", {In(0), In(240), In(160), Out(Gaps(6)), Out({G711(0), G711(160), kGap})}},
        // The same half twice does not make a whole slot.
        {"half unit twice", {In(0), In(240, 80), In(240, 80), Out(Gaps(6)), Out({G711(0), kGap, kGap})}},
        // A slot sized payload of 320 bytes covers two units.
        {"long packet", {In(0, 320), Out(Gaps(6)), Out({G711(0), G711(160), kGap})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer b;
        ASSERT_EQ(b.jb.Configure(1, 20, 160, 0, 120, 260), 160u);
        ASSERT_EQ(b.Out(1), Gaps(1));  // the first output starts playout
        for (const Step& s : c.steps) {
            if (s.len) b.In(s.ts, size_t(s.len));
            else EXPECT_EQ(b.Out(int(s.expect.size())), s.expect);
        }
    }
}

TEST(JitterBuffer, CompletedHalvesCarryTheStreamBytes)
{
    Buffer b;
    b.jb.Configure(2, 20, 160, 0, 120, 260);
    b.Out(1);
    b.In(0);
    b.In(240);  // second half of slot 1, first half of slot 2
    b.In(400);  // second half of slot 2
    b.Out(7);
    EXPECT_EQ(b.Out(2), (std::vector<Unit>{kGap, G711(320)}));
    EXPECT_EQ(b.user.last, Stream(320, 160));
}

TEST(JitterBuffer, PayloadsBeforeConfigurationOrOfUnknownCodecsAreDropped)
{
    Buffer b;
    // Not configured: no codec, no unit.
    b.In(0);
    EXPECT_FALSE(b.jb.PacketOut(false));
    EXPECT_EQ(b.jb.Update(120), 0u);
    EXPECT_EQ(b.jb.GetFillLevel(), 0u);
    // Configured for a codec number without a unit: inert, including after a good codec.
    ASSERT_EQ(b.jb.Configure(1, 20, 160, 0, 120, 260), 160u);
    EXPECT_EQ(b.jb.Configure(99, 20, 160, 0, 120, 260), 0u);
    EXPECT_EQ(b.jb.Configure(1, 20, 0, 0, 120, 260), 0u);  // a caller's unit of nothing
    b.Out(1);
    b.In(0);
    EXPECT_EQ(b.Out(10), Gaps(10));
    EXPECT_EQ(b.jb.GetFillLevel(), 0u);
}

TEST(JitterBuffer, CodecChangeDiscardsWhatWasStored)
{
    Buffer b;
    b.jb.Configure(1, 20, 160, 0, 120, 260);
    b.Out(1);
    b.In(0);
    b.In(160);
    b.Out(3);
    ASSERT_EQ(b.jb.Configure(5, 20, 160, 0, 120, 260), 80u);
    b.In(5000);  // before the first output after configuring: dropped
    EXPECT_EQ(b.Out(1), Gaps(1));
    std::vector<u8> speech(20);
    for (size_t i = 0; i < speech.size(); i++) speech[i] = u8(0xA0 + i);
    b.In(7000, speech);
    // 120 ms is 12 units of 10 ms; the G.711 packets never come out.
    EXPECT_EQ(b.Out(15), Cat(Gaps(12), {{10, 0xA0}, {10, 0xAA}, kGap}));
}

TEST(JitterBuffer, G729FramesAndSid)
{
    Buffer b;
    b.jb.Configure(7, 20, 160, 0, 120, 260);
    b.Out(1);
    std::vector<u8> speech(20, 0x11), sid = {0x22, 0x23};
    speech[10] = 0x12;
    b.In(0, speech);
    b.In(160, sid);
    b.In(240, std::vector<u8>(10, 0x33));
    EXPECT_EQ(b.Out(16), Cat(Gaps(12), {{10, 0x11}, {10, 0x12}, {2, 0x22}, {10, 0x33}}));
}

TEST(JitterBuffer, OpusPayloadsSpreadOverUnits)
{
    Buffer b;
    ASSERT_EQ(b.jb.Configure(26, 20, 160, 0, 120, 260), 20u);
    b.Out(1);
    std::vector<u8> p(100), q(100, 0x77);
    for (size_t i = 0; i < p.size(); i++) p[i] = u8(i);
    b.In(0, p);
    b.In(960, q);  // 20 ms later at 48 kHz
    // 48 units of 2.5 ms of delay, then the payload once with its length, two continuation
    // units and five gaps, then the next payload.
    EXPECT_EQ(b.Out(48), Gaps(48));
    EXPECT_EQ(b.Out(9), Cat({{100, 0}, {0, -1}, {0, -1}}, Cat(Gaps(5), {{100, 0x77}})));
    b.Out(0);
}

TEST(JitterBuffer, OpusPayloadsThatDoNotFitAreDropped)
{
    Buffer b;
    b.jb.Configure(25, 20, 160, 0, 120, 260);
    b.Out(1);
    b.In(0, std::vector<u8>(100, 1));
    const u64 firstLine = PlatformLogNextId();
    b.In(0, std::vector<u8>(100, 2));       // a copy: its slots are full
    b.In(120, std::vector<u8>(100, 3));     // starts inside the first payload's continuation
    b.In(960, std::vector<u8>(2049, 4));    // beyond the gathering area
    b.In(1920, std::vector<u8>(48 * 161, 5));  // beyond the window
    std::vector<std::string> lines;
    for (const PlatformLogMessage& m : PlatformLogRead(firstLine)) lines.push_back(m.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"JB: Too large late Opus frame 100", "JB: Too large Opus frame 100"}));
    EXPECT_EQ(b.Out(48 + 3 + 8 + 8), Cat(Gaps(48), Cat({{100, 1}, {0, -1}, {0, -1}}, Gaps(16))));
}

TEST(JitterBuffer, SkipConsumesWithoutCallingTheUser)
{
    Buffer b;
    b.jb.Configure(1, 20, 160, 0, 120, 260);
    b.Out(1);
    b.In(0);
    b.In(160);
    b.user.units.clear();
    for (int i = 0; i < 6; i++) EXPECT_FALSE(b.jb.PacketOut(true));
    EXPECT_TRUE(b.jb.PacketOut(true));
    EXPECT_TRUE(b.user.units.empty());
    EXPECT_EQ(b.Out(2), (std::vector<Unit>{G711(160), kGap}));
}

// A steady stream (one packet per 20 ms) with the delay limits of each case: which units the
// adaptation drops or inserts over two periods. Each step brings the delay back inside the
// limits, so the next period leaves it alone.
TEST(JitterBuffer, AdaptationOverAPeriod)
{
    struct Case {
        const char* name;
        int coder;
        unsigned minMs, maxMs;
        int dropped;   // packets never played
        int inserted;  // extra gaps once playing
    } cases[] = {
        {"inside the limits", 1, 0, 260, 0, 0},
        {"above the maximum: drop one unit", 1, 0, 100, 1, 0},
        {"below the minimum: insert one unit", 1, 125, 260, 0, 1},
        // 120 ms down to 100 ms in 10 ms steps, 2 s apart.
        {"G.729 drops twice", 5, 0, 100, 2, 0},
        {"Opus drops 20 ms", 26, 0, 100, 1, 0},
        {"Opus inserts 20 ms", 26, 125, 260, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer b;
        const unsigned unit = b.jb.Configure(c.coder, 20, 160, c.minMs, 120, c.maxMs);
        const bool opus = c.coder == 26;
        const u32 packetUnits = opus ? 8 : 1;           // outputs per packet
        const u32 tsStep = opus ? 960 : unit;
        const size_t len = opus ? 100 : unit == 80 ? 10 : 160;  // Opus: 3 slots, 5 gaps
        b.Out(1);
        std::vector<int> played;
        int gaps = 0, pending = 0, packets = 0;  // gaps between the first and the last played unit
        const int outputs = int(2 * (opus ? 1600 : 200) + 100);
        for (int i = 0; i < outputs; i++) {
            if (u32(i) % packetUnits == 0) {
                std::vector<u8> p(len, u8(packets));
                b.jb.PacketIn(p.data(), p.size(), u32(packets) * tsStep);
                packets++;
            }
            b.user.units.clear();
            b.jb.PacketOut(false);
            const Unit u = b.user.units.at(0);
            if (u.len > 0) {
                played.push_back(u.first);
                gaps += pending;
                pending = 0;
            } else if (u.len < 0 && !played.empty()) {
                pending++;
            }
        }
        ASSERT_FALSE(played.empty());
        // Packets are played in order; the ones skipped are the drops.
        int skipped = 0;
        for (size_t i = 1; i < played.size(); i++) skipped += u8(played[i] - played[i - 1] - 1);
        EXPECT_EQ(skipped, c.dropped);
        const int expectedGaps = opus ? int(played.size() - 1) * 5 + c.inserted : c.inserted;
        EXPECT_EQ(gaps, expectedGaps);
    }
}
