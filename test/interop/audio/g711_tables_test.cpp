// The channel's G.711 expansion tables against spandsp's G.711 (an independent implementation of
// ITU-T G.711) for every code.
#include <gtest/gtest.h>

extern "C" {
#include <spandsp/telephony.h>
#include <spandsp/bit_operations.h>
#include <spandsp/g711.h>
}

#include "audio/g711.h"

TEST(G711Tables, ExpansionMatchesSpandsp)
{
    const G711Tables& t = G711();
    for (int code = 0; code < 256; code++) {
        EXPECT_EQ(t.alawExpand[code], alaw_to_linear(u8(code))) << code;
        // The negative zero of mu-law stands for the smallest negative step, not 0.
        EXPECT_EQ(t.ulawExpand[code], code == 0x7F ? -4 : ulaw_to_linear(u8(code))) << code;
    }
}

// Every code comes back from its own value (the value lies inside the code's interval).
TEST(G711Tables, CodesSurviveTheirOwnValues)
{
    const G711Tables& t = G711();
    for (int code = 0; code < 256; code++) {
        if (code == 0x7F || code == 0xFF) continue;  // the two zeros of mu-law
        EXPECT_EQ(G711ALawEncode(t, i16(t.alawExpand[code] / 2)), code) << code;
        EXPECT_EQ(G711ULawEncode(t, i16(t.ulawExpand[code] / 2)), code) << code;
    }
}

// Every half-scale sample coded as spandsp codes its doubled value. For mu-law spandsp takes
// the magnitude of a negative value where ITU-T G.191 (and we) take its one's complement: the
// two differ on exactly one decision value of each of the 127 negative intervals, by one code.
TEST(G711Tables, CompressionMatchesSpandsp)
{
    const G711Tables& t = G711();
    int alawDiffer = 0, ulawDiffer = 0;
    for (int s = -16384; s < 16384; s++) {
        alawDiffer += G711ALawEncode(t, i16(s)) != linear_to_alaw(2 * s);
        const u8 ours = G711ULawEncode(t, i16(s)), theirs = linear_to_ulaw(2 * s);
        if (ours == theirs) continue;
        ulawDiffer++;
        EXPECT_LT(s, 0);
        EXPECT_EQ(ours, theirs + 1) << 2 * s;
    }
    EXPECT_EQ(alawDiffer, 0);
    EXPECT_EQ(ulawDiffer, 127);
}
