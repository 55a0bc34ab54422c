// Algebraic fixed codebook of Annex A: 4 pulses on 5 interleaved tracks of 8 positions.
#include "media/codecs/g729_internal.h"

namespace g729 {

namespace {

constexpr int kPos = 8;  // positions per track
constexpr int kStep = 5;

constexpr Word16 k1_2 = 16384;
constexpr Word16 k1_4 = 8192;
constexpr Word16 k1_8 = 4096;
constexpr Word16 k1_16 = 2048;

// Layout of the correlation matrix: five diagonals of 8, then nine 8x8 blocks of
// cross terms between tracks (track pairs below), each row-major by position index.
enum Block { k01, k02, k03, k04, k12, k13, k14, k23, k24, kBlocks };

struct Corr {
    Word16* diag[5];
    Word16* cross[kBlocks];

    explicit Corr(Word16* rr)
    {
        for (int t = 0; t < 5; t++)
            diag[t] = rr + t * kPos;
        for (int b = 0; b < kBlocks; b++)
            cross[b] = rr + 5 * kPos + b * kPos * kPos;
    }
};

// Whether a candidate with squared correlation sq2 and energy alp2 beats the best so far (sq,
// alp): sq2/alp2 > sq/alp, cross-multiplied as the fixed-point search compares.
inline bool Beats(Word16 sq2, Word16 alp2, Word16 sq, Word16 alp)
{
    return L_msu(L_mult(alp, sq2), sq, alp2) > 0;
}

constexpr int kBlockTracks[kBlocks][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}};

// Correlations of h[] between pulse positions: phi(i, j) is the sum of h[n] h[n + |i - j|] for
// n up to 39 - max(i, j), kept as the upper half of the doubled sum.
void CorrelationMatrix(const Word16* hIn, Word16* rr)
{
    Word16 h[kSubframe];
    Word32 cor = 0;
    for (int i = 0; i < kSubframe; i++)
        cor = L_mac(cor, hIn[i], hIn[i]);
    if (sub(extract_h(cor), 32000) > 0) {
        for (int i = 0; i < kSubframe; i++)
            h[i] = shr(hIn[i], 1);
    } else {
        Word16 k = shr(norm_l(cor), 1);
        for (int i = 0; i < kSubframe; i++)
            h[i] = shl(hIn[i], k);
    }

    // Prefix sums along every lag; they stay well inside 32 bits because h[] was normalised.
    Word32 prefix[kSubframe][kSubframe];
    for (int d = 0; d < kSubframe; d++) {
        Word32 s = 0;
        for (int n = 0; n + d < kSubframe; n++) {
            s = L_mac(s, h[n], h[n + d]);
            prefix[d][n] = s;
        }
    }
    auto phi = [&](int i, int j) {
        int d = i > j ? i - j : j - i;
        int last = kSubframe - 1 - (i > j ? i : j);
        return extract_h(prefix[d][last]);
    };

    Corr c(rr);
    for (int t = 0; t < 5; t++)
        for (int a = 0; a < kPos; a++)
            c.diag[t][a] = phi(kStep * a + t, kStep * a + t);
    for (int b = 0; b < kBlocks; b++)
        for (int a = 0; a < kPos; a++)
            for (int e = 0; e < kPos; e++)
                c.cross[b][a * kPos + e] = phi(kStep * a + kBlockTracks[b][0], kStep * e + kBlockTracks[b][1]);
}

// phi between position index a of track x and position index b of track y (x != y); tracks
// 3 and 4 never pair.
class CrossTerms {
public:
    CrossTerms(const Corr& c, int x, int y)
    {
        bool swap = x > y;
        int lo = swap ? y : x, hi = swap ? x : y;
        int b = 0;
        while (kBlockTracks[b][0] != lo || kBlockTracks[b][1] != hi)
            b++;
        base_ = c.cross[b];
        strideA_ = swap ? 1 : kPos;
        strideB_ = swap ? kPos : 1;
    }
    Word16 operator()(int a, int b) const { return base_[a * strideA_ + b * strideB_]; }

private:
    const Word16* base_;
    int strideA_, strideB_;
};

// Pulse slot of a track: tracks 3 and 4 share the fourth pulse.
constexpr int Slot(int track) { return track < 3 ? track : 3; }

// One of the two searches of a track choice: the best pair of tracks ta (its two largest dn[]
// in turn) and tb, then with those two pulses fixed the best pair of tracks tx and ty. Keeps the
// four positions in ip[] when the criterion beats the best so far (psk / alpk).
// The tracks are template arguments so that every stride and loop start is a constant.
template <int ta, int tb, int tx, int ty>
void SearchFour(const Word16* dn, const Corr& c, Word16* psk, Word16* alpk, Word16* ip)
{
    // Phase A: tracks ta and tb.
    CrossTerms ab(c, ta, tb);
    Word16 sq = -1, alp = 1, ps = 0, ix = 0, iy = 0, i0 = 0;
    Word16 prevI0 = -1;
    for (int n = 0; n < 2; n++) {
        Word16 max = -1;
        for (Word16 j = Word16(ta); j < kSubframe; j += kStep) {
            if (sub(dn[j], max) > 0 && sub(prevI0, j) != 0) {
                max = dn[j];
                i0 = j;
            }
        }
        prevI0 = i0;
        int j = mult(i0, 6554);
        Word16 ps1 = dn[i0];
        Word32 alp1 = L_mult(c.diag[ta][j], k1_4);
        int e = 0;
        for (Word16 i1 = Word16(tb); i1 < kSubframe; i1 += kStep, e++) {
            Word16 ps2 = add(ps1, dn[i1]);
            Word32 alp2 = L_mac(alp1, ab(j, e), k1_2);
            alp2 = L_mac(alp2, c.diag[tb][e], k1_4);
            Word16 sq2 = mult(ps2, ps2);
            Word16 alp16 = round(alp2);
            if (Beats(sq2, alp16, sq, alp)) {
                sq = sq2;
                ps = ps2;
                alp = alp16;
                ix = i0;
                iy = i1;
            }
        }
    }
    Word16 p0 = ix, p1 = iy;
    int a0 = mult(p0, 6554), a1 = mult(p1, 6554);

    // Phase B: tracks tx and ty with the pulses of ta and tb fixed.
    CrossTerms xa(c, tx, ta), xb(c, tx, tb), ya(c, ty, ta), yb(c, ty, tb), xy(c, tx, ty);
    Word16 tmpVect[kPos];
    Word16 ps0 = ps;
    Word32 alp0 = L_mult(alp, k1_4);
    sq = -1;
    alp = 1;
    for (int e = 0; e < kPos; e++) {
        Word32 s = L_mult(ya(e, a0), k1_4);
        s = L_mac(s, yb(e, a1), k1_4);
        s = L_mac(s, c.diag[ty][e], k1_8);
        tmpVect[e] = round(s);
    }
    int r = 0;
    for (Word16 i2 = Word16(tx); i2 < kSubframe; i2 += kStep, r++) {
        Word16 ps1 = add(ps0, dn[i2]);
        Word32 alp1 = L_mac(alp0, xa(r, a0), k1_8);
        alp1 = L_mac(alp1, xb(r, a1), k1_8);
        alp1 = L_mac(alp1, c.diag[tx][r], k1_16);
        int e = 0;
        for (Word16 i3 = Word16(ty); i3 < kSubframe; i3 += kStep, e++) {
            Word16 ps2 = add(ps1, dn[i3]);
            Word32 alp2 = L_mac(alp1, xy(r, e), k1_8);
            alp2 = L_mac(alp2, tmpVect[e], k1_2);
            Word16 sq2 = mult(ps2, ps2);
            Word16 alp16 = round(alp2);
            if (Beats(sq2, alp16, sq, alp)) {
                sq = sq2;
                alp = alp16;
                ix = i2;
                iy = i3;
            }
        }
    }
    if (Beats(sq, alp, *psk, *alpk)) {
        *psk = sq;
        *alpk = alp;
        ip[Slot(ta)] = p0;
        ip[Slot(tb)] = p1;
        ip[Slot(tx)] = ix;
        ip[Slot(ty)] = iy;
    }
}

Word16 Search(Word16* dn, Word16* rr, const Word16* h, Word16* cod, Word16* y, Word16* sign)
{
    Word16 signDn[kSubframe], signDnInv[kSubframe];
    Corr c(rr);

    for (int i = 0; i < kSubframe; i++) {
        if (dn[i] >= 0) {
            signDn[i] = MAX_16;
            signDnInv[i] = MIN_16;
        } else {
            signDn[i] = MIN_16;
            signDnInv[i] = MAX_16;
            dn[i] = negate(dn[i]);
        }
    }

    // Fold the pulse signs into the cross terms.
    for (int b = 0; b < kBlocks; b++) {
        int tx = kBlockTracks[b][0], ty = kBlockTracks[b][1];
        for (int a = 0; a < kPos; a++) {
            const Word16* psign = signDn[kStep * a + tx] < 0 ? signDnInv : signDn;
            for (int e = 0; e < kPos; e++)
                c.cross[b][a * kPos + e] = mult(c.cross[b][a * kPos + e], psign[kStep * e + ty]);
        }
    }

    // For the fourth pulse on track 3 and then on track 4: search 3 (tracks 2 and 3/4, then 0
    // and 1) and search 4 (tracks 3/4 and 0, then 1 and 2).
    Word16 psk = -1, alpk = 1;
    Word16 ip[4] = {0, 1, 2, 3};
    SearchFour<2, 3, 0, 1>(dn, c, &psk, &alpk, ip);
    SearchFour<3, 0, 1, 2>(dn, c, &psk, &alpk, ip);
    SearchFour<2, 4, 0, 1>(dn, c, &psk, &alpk, ip);
    SearchFour<4, 0, 1, 2>(dn, c, &psk, &alpk, ip);
    Word16 ip0 = ip[0], ip1 = ip[1], ip2 = ip[2], ip3 = ip[3];

    Word16 s0 = signDn[ip0], s1 = signDn[ip1], s2 = signDn[ip2], s3 = signDn[ip3];
    for (int i = 0; i < kSubframe; i++)
        cod[i] = 0;
    cod[ip0] = shr(s0, 2);
    cod[ip1] = shr(s1, 2);
    cod[ip2] = shr(s2, 2);
    cod[ip3] = shr(s3, 2);

    for (int i = 0; i < ip0; i++)
        y[i] = 0;
    for (int i = ip0, j = 0; i < kSubframe; i++, j++)
        y[i] = s0 > 0 ? h[j] : negate(h[j]);
    const Word16 pos[3] = {ip1, ip2, ip3};
    const Word16 sg[3] = {s1, s2, s3};
    for (int p = 0; p < 3; p++) {
        for (int i = pos[p], j = 0; i < kSubframe; i++, j++)
            y[i] = sg[p] > 0 ? add(y[i], h[j]) : sub(y[i], h[j]);
    }

    Word16 idx = 0;
    if (s0 > 0)
        idx = add(idx, 1);
    if (s1 > 0)
        idx = add(idx, 2);
    if (s2 > 0)
        idx = add(idx, 4);
    if (s3 > 0)
        idx = add(idx, 8);
    *sign = idx;

    ip0 = mult(ip0, 6554);
    ip1 = mult(ip1, 6554);
    ip2 = mult(ip2, 6554);
    Word16 i = mult(ip3, 6554);
    Word16 j = add(i, shl(i, 2));
    j = sub(ip3, add(j, 3));
    ip3 = add(shl(i, 1), j);

    i = add(ip0, shl(ip1, 3));
    i = add(i, shl(ip2, 6));
    i = add(i, shl(ip3, 9));
    return i;
}

}  // namespace

Word16 G729AcelpCodeA(const Word16* x, Word16* h, Word16 t0, Word16 pitchSharp, Word16* code, Word16* y, Word16* sign,
                      Word16* rr)
{
    Word16 dn[kSubframe];
    Word16 sharp = shl(pitchSharp, 1);
    if (sub(t0, kSubframe) < 0) {
        for (int i = t0; i < kSubframe; i++)
            h[i] = add(h[i], mult(h[i - t0], sharp));
    }
    CorrelationMatrix(h, rr);
    G729CorrHX(h, x, dn);
    Word16 index = Search(dn, rr, h, code, y, sign);
    if (sub(t0, kSubframe) < 0) {
        for (int i = t0; i < kSubframe; i++)
            code[i] = add(code[i], mult(code[i - t0], sharp));
    }
    return index;
}

void G729AcelpDecode(Word16 sign, Word16 index, Word16* cod)
{
    Word16 pos[4];
    Word16 i = index & 7;
    pos[0] = add(i, shl(i, 2));
    index = shr(index, 3);
    i = index & 7;
    pos[1] = add(add(i, shl(i, 2)), 1);
    index = shr(index, 3);
    i = index & 7;
    pos[2] = add(add(i, shl(i, 2)), 2);
    index = shr(index, 3);
    Word16 j = index & 1;
    index = shr(index, 1);
    i = index & 7;
    pos[3] = add(add(add(i, shl(i, 2)), 3), j);

    for (int k = 0; k < kSubframe; k++)
        cod[k] = 0;
    for (int k = 0; k < 4; k++) {
        cod[pos[k]] = (sign & 1) ? 8191 : -8192;
        sign = shr(sign, 1);
    }
}

}  // namespace g729
