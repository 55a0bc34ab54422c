// Saturating operators: the published edge values, saturation at both ends of every operator,
// and agreement with exact wide arithmetic over many arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "media/codecs/basic_op_g191.h"
#include "media/codecs/basic_op_g729.h"
#include "media/codecs/basic_op_tables.h"
#include "test/data_files.h"

using namespace basic_op;

namespace {

struct Case {
    const char* what;
    i64 got;
    i64 want;
};

void ExpectCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

Word16 Log2Exponent(Word32 L)
{
    Word16 e, f;
    Log2(L, &e, &f);
    return e;
}

Word16 Log2Fraction(Word32 L)
{
    Word16 e, f;
    Log2(L, &e, &f);
    return f;
}

i64 Mac240(Word16 v, Word16* flag)
{
    std::vector<Word16> x(240, v);
    Word32 acc = 0;
    *flag = MacWithOverflow(x.data(), x.data(), 240, &acc);
    return acc;
}

}  // namespace

TEST(BasicOp, G729SetEdgeValues)
{
    using namespace basic_op::g729;
    Word16 flag = -1;
    i64 mac = Mac240(-32768, &flag);
    ExpectCases({
        {"add(32767, 1)", add(32767, 1), 32767},
        {"sub(-32768, 1)", sub(-32768, 1), -32768},
        {"negate(-32768)", negate(-32768), 32767},
        {"abs_s(-32768)", abs_s(-32768), 32767},
        {"mult(-32768, -32768)", mult(-32768, -32768), 32767},
        {"L_mult(-32768, -32768)", L_mult(-32768, -32768), MAX_32},
        {"round(0x7FFF8000)", basic_op::round(0x7FFF8000), 32767},
        {"shl(1, 15)", shl(1, 15), 32767},
        {"shl(-1, 15)", shl(-1, 15), -32768},
        {"shr(-1, 20)", shr(-1, 20), -1},
        {"shr_r(3, 1)", shr_r(3, 1), 2},
        {"L_shr_r(3, 1)", L_shr_r(3, 1), 2},
        {"L_shl(1, 31)", L_shl(1, 31), MAX_32},
        {"L_shl(-1, 40)", L_shl(-1, 40), MIN_32},
        {"L_shl(0, 40)", L_shl(0, 40), 0},
        {"L_abs(MIN_32)", L_abs(MIN_32), MAX_32},
        {"norm_s(0)", norm_s(0), 0},
        {"norm_s(-1)", norm_s(-1), 15},
        {"norm_s(1)", norm_s(1), 14},
        {"norm_l(0)", norm_l(0), 0},
        {"norm_l(-1)", norm_l(-1), 31},
        {"norm_l(1)", norm_l(1), 30},
        {"div_s(16384, 32767)", div_s(16384, 32767), 16384},
        {"div_s(0, 5)", div_s(0, 5), 0},
        {"div_s(7, 7)", div_s(7, 7), 32767},
        {"Log2(0) exponent", Log2Exponent(0), 0},
        {"Log2(0) fraction", Log2Fraction(0), 0},
        {"Inv_sqrt(0)", Inv_sqrt(0), 0x3FFFFFFF},
        {"MacWithOverflow(240 x -32768) flag", flag, 1},
        {"MacWithOverflow(240 x -32768) acc", mac, MAX_32},
    });
}

TEST(BasicOp, G191SetEdgeValues)
{
    using namespace basic_op::g191;
    ExpectCases({
        {"add(32767, 1)", add(32767, 1), 32767},
        {"sub(-32768, 1)", sub(-32768, 1), -32768},
        {"negate(-32768)", negate(-32768), 32767},
        {"mult(-32768, -32768)", mult(-32768, -32768), 32767},
        {"L_mult(-32768, -32768)", L_mult(-32768, -32768), MAX_32},
        {"round(0x7FFF8000)", basic_op::round(0x7FFF8000), 32767},
        {"shl(1, 15)", shl(1, 15), 32767},
        {"shl(-1, 15)", shl(-1, 15), -32768},
        {"shr(-1, 20)", shr(-1, 20), -1},
        {"L_shl(1, 31)", L_shl(1, 31), MAX_32},
        {"L_shl(-1, 40)", L_shl(-1, 40), MIN_32},
        {"L_shl(0, 40)", L_shl(0, 40), 0},
        {"shl(-12345, -20) = shr(-12345, 16)", shl(-12345, -20), shr(-12345, 16)},
        {"shl(12345, -20) = shr(12345, 16)", shl(12345, -20), shr(12345, 16)},
        {"shr(5, -32768) = shl(5, 16)", shr(5, -32768), shl(5, 16)},
        {"shl(5, -32768) = shr(5, 16)", shl(5, -32768), 0},
        {"L_shr(7, -40) = L_shl(7, 32)", L_shr(7, -40), L_shl(7, 32)},
        {"L_shr(-7, -40) = L_shl(-7, 32)", L_shr(-7, -40), L_shl(-7, 32)},
        {"L_shl(-7, -32768) = L_shr(-7, 32)", L_shl(-7, -32768), -1},
        {"div_s(16384, 32767)", div_s(16384, 32767), 16384},
        {"div_s(0, 5)", div_s(0, 5), 0},
        {"div_s(7, 7)", div_s(7, 7), 32767},
        {"i_mult(300, 300)", i_mult(300, 300), 32767},
        {"i_mult(-300, 300)", i_mult(-300, 300), -32768},
        {"i_mult(-181, 181)", i_mult(-181, 181), -32761},
    });
}

// Each operator at both ends of its range.
TEST(BasicOp, SaturatesAtBothEnds)
{
    ExpectCases({
        {"add +", add(32000, 1000), MAX_16},
        {"add -", add(-32000, -1000), MIN_16},
        {"sub +", sub(32000, -1000), MAX_16},
        {"sub -", sub(-32000, 1000), MIN_16},
        {"negate +", negate(MIN_16), MAX_16},
        {"negate -", negate(MAX_16), -MAX_16},
        {"abs_s +", abs_s(MIN_16), MAX_16},
        {"abs_s -", abs_s(MAX_16), MAX_16},
        {"mult +", mult(MIN_16, MIN_16), MAX_16},
        {"mult -", mult(MIN_16, MAX_16), -32767},
        {"mult_r +", mult_r(MIN_16, MIN_16), MAX_16},
        {"mult_r -", mult_r(MIN_16, MAX_16), -32767},
        {"round +", basic_op::round(MAX_32), MAX_16},
        {"round -", basic_op::round(MIN_32), MIN_16},
        {"L_mult +", L_mult(MIN_16, MIN_16), MAX_32},
        {"L_mult -", L_mult(MIN_16, MAX_16), -2147418112},
        {"L_add +", L_add(MAX_32, 1), MAX_32},
        {"L_add -", L_add(MIN_32, -1), MIN_32},
        {"L_sub +", L_sub(MAX_32, -1), MAX_32},
        {"L_sub -", L_sub(MIN_32, 1), MIN_32},
        {"L_mac +", L_mac(MAX_32 - 5, 100, 100), MAX_32},
        {"L_mac -", L_mac(MIN_32 + 5, -100, 100), MIN_32},
        {"L_msu +", L_msu(MAX_32 - 5, -100, 100), MAX_32},
        {"L_msu -", L_msu(MIN_32 + 5, 100, 100), MIN_32},
        {"L_negate +", L_negate(MIN_32), MAX_32},
        {"L_negate -", L_negate(MAX_32), -MAX_32},
        {"L_abs +", L_abs(MIN_32), MAX_32},
        {"extract_h -", extract_h(MIN_32), MIN_16},
        {"extract_h +", extract_h(MAX_32), MAX_16},
        {"extract_l -", extract_l(0x12348000), MIN_16},
        {"extract_l +", extract_l(0x12347FFF), MAX_16},
        {"L_deposit_h -", L_deposit_h(MIN_16), MIN_32},
        {"L_deposit_h +", L_deposit_h(MAX_16), 0x7FFF0000},
        {"L_deposit_l -", L_deposit_l(MIN_16), -32768},
        {"norm_s -", norm_s(MIN_16), 0},
        {"norm_s +", norm_s(MAX_16), 0},
        {"norm_l -", norm_l(MIN_32), 0},
        {"norm_l +", norm_l(MAX_32), 0},
        {"shr_r +", g729::shr_r(MAX_16, 1), 16384},
        {"shr_r -", g729::shr_r(MIN_16, 1), -16384},
        {"shr_r > 15", g729::shr_r(MIN_16, 16), 0},
        {"L_shr_r +", g729::L_shr_r(MAX_32, 1), 0x40000000},
        {"L_shr_r -", g729::L_shr_r(MIN_32, 1), -0x40000000},
        {"L_shr_r > 31", g729::L_shr_r(MIN_32, 32), 0},
        {"L_Comp top", L_Comp(MAX_16, MAX_16), 0x7FFFFFFE},
        {"L_Comp -", L_Comp(MIN_16, MIN_16), MIN_32},
        {"Mpy_32 +", Mpy_32(MIN_16, 0, MIN_16, 0), MAX_32},
        {"Mpy_32 -", Mpy_32(MIN_16, MIN_16, MAX_16, MAX_16), MIN_32},
        {"Mpy_32_16 +", Mpy_32_16(MIN_16, 0, MIN_16), MAX_32},
        {"Mpy_32_16 bottom", Mpy_32_16(MAX_16, MAX_16, MIN_16), -2147483646},
        {"g729 Div_32 +", g729::Div_32(MAX_32, 0x4000, 0), MAX_32},
        {"g729 Div_32 -", g729::Div_32(MIN_32, 0x4000, 0), MIN_32},
        {"g191 Div_32 +", g191::Div_32(MAX_32, 0x4000, 0), MAX_32},
        {"g191 Div_32 -", g191::Div_32(MIN_32, 0x4000, 0), MIN_32},
        {"Pow2 top", Pow2(30, 32767), 2147373248},
        {"Pow2 bottom", Pow2(0, 0), 1},
        {"Inv_sqrt of MAX_32", Inv_sqrt(MAX_32), 23170},
        {"Inv_sqrt(1): the table's 1.0 is 32767", Inv_sqrt(1), 1073709056},
    });
    for (auto shl : {g729::shl, g191::shl}) {
        EXPECT_EQ(shl(MAX_16, 1), MAX_16);
        EXPECT_EQ(shl(MIN_16, 1), MIN_16);
        EXPECT_EQ(shl(1, 16), MAX_16);
        EXPECT_EQ(shl(-1, 16), MIN_16);
        EXPECT_EQ(shl(0, 16), 0);
    }
    for (auto shr : {g729::shr, g191::shr}) {
        EXPECT_EQ(shr(MAX_16, 15), 0);
        EXPECT_EQ(shr(MIN_16, 15), -1);
        EXPECT_EQ(shr(MAX_16, -1), MAX_16);
        EXPECT_EQ(shr(MIN_16, -1), MIN_16);
    }
    for (auto L_shl : {g729::L_shl, g191::L_shl}) {
        EXPECT_EQ(L_shl(MAX_32, 1), MAX_32);
        EXPECT_EQ(L_shl(MIN_32, 1), MIN_32);
        EXPECT_EQ(L_shl(0x40000000, 1), MAX_32);
        EXPECT_EQ(L_shl(-0x40000000, 1), MIN_32);
        EXPECT_EQ(L_shl(-1, 31), MIN_32);
    }
    for (auto L_shr : {g729::L_shr, g191::L_shr}) {
        EXPECT_EQ(L_shr(MAX_32, 31), 0);
        EXPECT_EQ(L_shr(MIN_32, 31), -1);
        EXPECT_EQ(L_shr(MAX_32, -1), MAX_32);
        EXPECT_EQ(L_shr(MIN_32, -1), MIN_32);
    }
    for (auto div_s : {g729::div_s, g191::div_s}) {
        EXPECT_EQ(div_s(1, MAX_16), 1);
        EXPECT_EQ(div_s(MAX_16, MAX_16), MAX_16);
        EXPECT_EQ(div_s(MAX_16 - 1, MAX_16), 32766);
    }
}

namespace {

i64 Clamp(i64 v, i64 lo, i64 hi) { return v < lo ? lo : (v > hi ? hi : v); }
i64 Sat16(i64 v) { return Clamp(v, MIN_16, MAX_16); }
i64 Sat32(i64 v) { return Clamp(v, MIN_32, MAX_32); }

i64 FloorDiv(i64 a, i64 b)
{
    i64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Edge values first, then random ones.
class Args {
public:
    Args() : rng_(20240611) {}
    Word16 w16(int k)
    {
        static const Word16 edge[] = {0, 1, -1, 2, -2, MAX_16, MIN_16, MAX_16 - 1, MIN_16 + 1, 0x4000, -0x4000, 0x3FFF};
        if (k < int(sizeof edge / sizeof edge[0]))
            return edge[k];
        return Word16(rng_());
    }
    Word32 w32(int k)
    {
        static const Word32 edge[] = {0, 1, -1, MAX_32, MIN_32, MAX_32 - 1, MIN_32 + 1, 0x40000000, -0x40000000, 0x3FFFFFFF};
        if (k < int(sizeof edge / sizeof edge[0]))
            return edge[k];
        u32 r = u32(rng_());
        return Word32(k % 3 == 0 ? r >> (r & 31) : r);  // all magnitudes
    }

private:
    std::mt19937 rng_;
};

}  // namespace

TEST(BasicOp, AgreesWithWideArithmetic)
{
    Args args;
    for (int k = 0; k < 20000; k++) {
        Word16 a = args.w16(k), b = args.w16(k + 7);
        Word32 L = args.w32(k);
        i64 p = i64(a) * b;
        ASSERT_EQ(add(a, b), Sat16(i64(a) + b)) << a << " " << b;
        ASSERT_EQ(sub(a, b), Sat16(i64(a) - b)) << a << " " << b;
        ASSERT_EQ(mult(a, b), Sat16(p >> 15)) << a << " " << b;
        ASSERT_EQ(mult_r(a, b), Sat16((p + 0x4000) >> 15)) << a << " " << b;
        ASSERT_EQ(L_mult(a, b), Sat32(2 * p)) << a << " " << b;
        ASSERT_EQ(L_mac(L, a, b), Sat32(i64(L) + Sat32(2 * p))) << L << " " << a << " " << b;
        ASSERT_EQ(L_msu(L, a, b), Sat32(i64(L) - Sat32(2 * p))) << L << " " << a << " " << b;
        ASSERT_EQ(basic_op::round(L), Sat32(i64(L) + 0x8000) >> 16) << L;
        Word32 M = args.w32(k + 3);
        ASSERT_EQ(L_add(L, M), Sat32(i64(L) + M)) << L << " " << M;
        ASSERT_EQ(L_sub(L, M), Sat32(i64(L) - M)) << L << " " << M;
        ASSERT_EQ(g191::i_mult(a, b), Sat16(p));
        // Normalisation leaves the value in [0.5, 1) of its magnitude range.
        if (a != 0 && a != -1) {
            i64 n = i64(a) * (i64(1) << norm_s(a));
            ASSERT_TRUE((n >= 0x4000 && n <= 0x7FFF) || (n >= -0x8000 && n < -0x4000)) << a;
        }
        if (L != 0 && L != -1) {
            i64 n = i64(L) * (i64(1) << norm_l(L));
            ASSERT_TRUE((n >= 0x40000000 && n <= MAX_32) || (n >= MIN_32 && n < -0x40000000)) << L;
        }
        // Shifts: both sets agree with exact shifts for every count in the contract.
        Word16 n16 = Word16(int(args.w16(k + 3)) % 40);
        i64 shl16 = n16 >= 0 ? (n16 >= 16 ? (a == 0 ? 0 : (a > 0 ? MAX_16 : MIN_16)) : Sat16(i64(a) << n16)) : (a >> (-n16 > 15 ? 15 : -n16));
        ASSERT_EQ(g729::shl(a, n16), shl16) << a << " " << n16;
        ASSERT_EQ(g191::shl(a, n16), shl16) << a << " " << n16;
        ASSERT_EQ(g729::shr(a, Word16(-n16)), shl16) << a << " " << n16;
        ASSERT_EQ(g191::shr(a, Word16(-n16)), shl16) << a << " " << n16;
        Word16 n32 = Word16(int(args.w16(k + 5)) % 70);
        i64 shl32 = n32 >= 0 ? (n32 >= 32 ? (L == 0 ? 0 : (L > 0 ? MAX_32 : MIN_32)) : Sat32(i64(L) * (i64(1) << n32))) : (i64(L) >> (-n32 > 31 ? 31 : -n32));
        ASSERT_EQ(g729::L_shl(L, n32), shl32) << L << " " << n32;
        ASSERT_EQ(g191::L_shl(L, n32), shl32) << L << " " << n32;
        ASSERT_EQ(g729::L_shr(L, Word16(-n32)), shl32) << L << " " << n32;
        ASSERT_EQ(g191::L_shr(L, Word16(-n32)), shl32) << L << " " << n32;
        // Rounding right shifts.
        Word16 r = Word16(std::abs(n16) % 16);
        ASSERT_EQ(g729::shr_r(a, r), r == 0 ? a : FloorDiv(i64(a) + (i64(1) << (r - 1)), i64(1) << r)) << a << " " << r;
        Word16 r32 = Word16(std::abs(n32) % 32);
        ASSERT_EQ(g729::L_shr_r(L, r32), r32 == 0 ? L : FloorDiv(i64(L) + (i64(1) << (r32 - 1)), i64(1) << r32)) << L << " " << r32;
        // Division: both sets agree on the domain 0 <= num <= den.
        Word16 den = Word16(abs_s(b) == 0 ? 1 : abs_s(b));
        Word16 num = Word16(abs_s(a) % (den + 1));
        i64 q = num == den ? MAX_16 : (i64(num) << 15) / den;
        ASSERT_EQ(g729::div_s(num, den), q) << num << " " << den;
        ASSERT_EQ(g191::div_s(num, den), q) << num << " " << den;
        // Double precision: L_Extract and L_Comp are inverses; both forms of lo agree.
        Word16 hi, lo;
        L_Extract(L, &hi, &lo);
        ASSERT_EQ(L_Comp(hi, lo), L & ~1) << L;
        ASSERT_EQ(lo, extract_l(L_msu(g191::L_shr(L, 1), hi, 16384))) << L;
    }
}

TEST(BasicOp, DoublePrecisionHelpersApproximateExactProducts)
{
    Args args;
    for (int k = 0; k < 5000; k++) {
        Word32 L1 = args.w32(k), L2 = args.w32(k + 1);
        Word16 h1, l1, h2, l2;
        L_Extract(L1, &h1, &l1);
        L_Extract(L2, &h2, &l2);
        // Q31 x Q31: the lost bit 0, the dropped lo*lo term and two truncations cost a few units.
        double exact = double(L1) * double(L2) / 2147483648.0;
        if (std::fabs(exact) < 2147483647.0) {
            ASSERT_NEAR(Mpy_32(h1, l1, h2, l2), exact, 8.0) << L1 << " " << L2;
        }
        Word16 n = args.w16(k + 2);
        double exact16 = double(L1) * n / 32768.0;
        if (std::fabs(exact16) < 2147483647.0) {
            ASSERT_NEAR(Mpy_32_16(h1, l1, n), exact16, 3.0) << L1 << " " << n;
        }
    }
    // Div_32: num / den in Q31 for normalised den (den_hi >= 0x4000) and num < den.
    std::mt19937 rng(7);
    for (int k = 0; k < 5000; k++) {
        Word32 den = Word32(0x40000000u + (rng() % 0x3FFFFFFFu));
        Word32 num = Word32(rng() % u32(den));
        Word16 hi, lo;
        L_Extract(den, &hi, &lo);
        double exact = double(num) / double(den) * 2147483648.0;
        Word32 q729 = g729::Div_32(num, hi, lo), q191 = g191::Div_32(num, hi, lo);
        ASSERT_EQ(q729, q191);
        ASSERT_NEAR(q729, exact, 2147483648.0 * 2e-8 + 64) << num << " / " << den;
    }
}

TEST(BasicOp, Log2Pow2InvSqrtFollowTheirFunctions)
{
    std::mt19937 rng(11);
    for (int k = 0; k < 20000; k++) {
        Word32 L = Word32(rng() >> (rng() % 31));
        if (L <= 0)
            continue;
        Word16 e, f;
        Log2(L, &e, &f);
        ASSERT_NEAR(e + f / 32768.0, std::log2(double(L)), 1.0 / 4096) << L;
        double isq = Inv_sqrt(L) / 1073741824.0;
        ASSERT_NEAR(isq * std::sqrt(double(L)), 1.0, 1.0 / 2048 + 2.0 / (isq * 1073741824.0)) << L;
    }
    for (Word16 exponent = 0; exponent <= 30; exponent++) {
        for (int f = 0; f < 32768; f += 97) {
            double exact = std::pow(2.0, exponent + f / 32768.0);
            ASSERT_NEAR(Pow2(exponent, Word16(f)), exact, exact / 8192 + 1) << exponent << " " << f;
        }
    }
    // Log2 of powers of two is exact; Pow2 inverts it there.
    for (int s = 0; s < 31; s++) {
        EXPECT_EQ(Log2Exponent(Word32(1) << s), s);
        EXPECT_EQ(Log2Fraction(Word32(1) << s), 0);
        EXPECT_EQ(Pow2(Word16(s), 0), Word32(1) << s);
    }
}

namespace {

std::vector<int> ReadTable(const std::string& name)
{
    std::istringstream in(ReadTestText(SharedDataPath("codecs/tables/basicop/" + name + ".txt")));
    std::vector<int> v;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        int x;
        while (s >> x)
            v.push_back(x);
    }
    return v;
}

}  // namespace

TEST(BasicOp, TablesMatchTheRecommendation)
{
    struct {
        const char* file;
        const Word16* table;
        size_t size;
    } tables[] = {
        {"tablog", kLog2Table, 33},
        {"tabpow", kPow2Table, 33},
        {"tabsqr", kInvSqrtTable, 49},
    };
    for (const auto& t : tables) {
        std::vector<int> want = ReadTable(t.file);
        ASSERT_EQ(want.size(), t.size) << t.file;
        for (size_t i = 0; i < t.size; i++)
            EXPECT_EQ(t.table[i], want[i]) << t.file << "[" << i << "]";
    }
}

TEST(BasicOp, AccumulationLoopsReportSaturation)
{
    std::mt19937 rng(3);
    std::vector<Word16> x(240), y(240);
    for (int trial = 0; trial < 200; trial++) {
        int scale = trial % 16;
        for (int i = 0; i < 240; i++) {
            x[i] = Word16(Word16(rng()) >> scale);
            y[i] = Word16(Word16(rng()) >> (15 - scale));
        }
        if (trial % 50 == 0)
            x[5] = y[5] = MIN_16;
        // Reference: step by step with the operators and exact arithmetic.
        Word32 ref = 1, ref0 = 1;
        bool refFlag = false, refFlag0 = false;
        for (int i = 0; i < 240; i++) {
            i64 p = 2 * i64(x[i]) * y[i];
            refFlag |= p > MAX_32;
            refFlag |= i64(ref) + Sat32(p) != Sat32(i64(ref) + Sat32(p));
            ref = L_mac(ref, x[i], y[i]);
            i64 s0 = i64(ref0) + i64(x[i]) * y[i];
            refFlag0 |= s0 != Sat32(s0);
            ref0 = Word32(Sat32(s0));
        }
        Word32 acc = 1;
        EXPECT_EQ(MacWithOverflow(x.data(), y.data(), 240, &acc), refFlag ? 1 : 0);
        EXPECT_EQ(acc, ref);
        Word32 acc0 = 1;
        EXPECT_EQ(Mac0WithOverflow(x.data(), y.data(), 240, &acc0), refFlag0 ? 1 : 0);
        EXPECT_EQ(acc0, ref0);
        // Shifted by zero it is MacWithOverflow; shifted right it is MacWithOverflow of shr'd data.
        Word32 accS = 1;
        EXPECT_EQ(MacShiftedWithOverflow(x.data(), y.data(), 240, &accS, 0, 0), refFlag ? 1 : 0);
        EXPECT_EQ(accS, ref);
        std::vector<Word16> xs(240), ys(240);
        for (int i = 0; i < 240; i++) {
            xs[i] = g729::shr(x[i], 2);
            ys[i] = g729::shr(y[i], 1);
        }
        Word32 accA = 0, accB = 0;
        EXPECT_EQ(MacShiftedWithOverflow(x.data(), y.data(), 240, &accA, -2, -1), MacWithOverflow(xs.data(), ys.data(), 240, &accB));
        EXPECT_EQ(accA, accB);
        // The plain and the 40-bit sums.
        i64 exact = 0;
        for (int i = 0; i < 240; i++)
            exact += i64(x[i]) * y[i];
        EXPECT_EQ(PlcDotProduct(x.data(), y.data(), 240), Word32(u32(u64(exact))));
        Word32 low;
        Word16 high;
        PlcCorrelation40(x.data(), y.data(), 240, &low, &high);
        EXPECT_EQ(i64(high) * (i64(1) << 32) + i64(u32(low)), 2 * exact);
    }
    // Saturation towards the negative end, and a left shift that overflows the product.
    std::vector<Word16> neg(240, MIN_16), pos(240, MAX_16);
    Word32 acc = 0;
    EXPECT_EQ(MacWithOverflow(neg.data(), pos.data(), 240, &acc), 1);
    EXPECT_EQ(acc, MIN_32);
    acc = 0;
    EXPECT_EQ(Mac0WithOverflow(neg.data(), pos.data(), 240, &acc), 1);
    EXPECT_EQ(acc, MIN_32);
    acc = 0;
    EXPECT_EQ(MacShiftedWithOverflow(pos.data(), pos.data(), 1, &acc, 1, 0), 1);
    EXPECT_EQ(acc, MAX_32);
    acc = 0;
    EXPECT_EQ(MacShiftedWithOverflow(neg.data(), pos.data(), 1, &acc, 0, 1), 1);
    EXPECT_EQ(acc, MIN_32);
    acc = 0;
    EXPECT_EQ(MacShiftedWithOverflow(neg.data(), pos.data(), 240, &acc, -2, -2), 1);
    acc = 0;
    EXPECT_EQ(MacShiftedWithOverflow(neg.data(), pos.data(), 8, &acc, -2, -2), 0);
    EXPECT_EQ(acc, 8 * 2 * -8192 * 8191);
}
