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

Word16 Search(Word16* dn, Word16* rr, const Word16* h, Word16* cod, Word16* y, Word16* sign)
{
    Word16 signDn[kSubframe], signDnInv[kSubframe], tmpVect[kPos];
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

    // Accessors of phi between a position of track x (index a) and one of track y (index e).
    auto rr03 = [&](int tr, int a, int e) { return c.cross[tr == 3 ? k03 : k04][a * kPos + e]; };
    auto rr13 = [&](int tr, int a, int e) { return c.cross[tr == 3 ? k13 : k14][a * kPos + e]; };
    auto rr23 = [&](int tr, int a, int e) { return c.cross[tr == 3 ? k23 : k24][a * kPos + e]; };
    auto rr33 = [&](int tr, int a) { return c.diag[tr][a]; };

    Word16 psk = -1, alpk = 1;
    Word16 ip0 = 0, ip1 = 1, ip2 = 2, ip3 = 3, ix = 0, iy = 0, ps = 0;
    Word16 i0 = 0, i1 = 0;

    for (int track = 3; track < 5; track++) {
        // Search 3, phase A: track 2 and track 3/4.
        Word16 sq = -1, alp = 1;
        Word16 prevI0 = -1;
        for (int n = 0; n < 2; n++) {
            Word16 max = -1;
            for (Word16 j = 2; j < kSubframe; j += kStep) {
                if (sub(dn[j], max) > 0 && sub(prevI0, j) != 0) {
                    max = dn[j];
                    i0 = j;
                }
            }
            prevI0 = i0;
            int j = mult(i0, 6554);
            Word16 ps1 = dn[i0];
            Word32 alp1 = L_mult(c.diag[2][j], k1_4);
            int e = 0;
            for (Word16 i1b = Word16(track); i1b < kSubframe; i1b += kStep, e++) {
                Word16 ps2 = add(ps1, dn[i1b]);
                Word32 alp2 = L_mac(alp1, rr23(track, j, e), k1_2);
                alp2 = L_mac(alp2, rr33(track, e), k1_4);
                Word16 sq2 = mult(ps2, ps2);
                Word16 alp16 = round(alp2);
                Word32 s = L_msu(L_mult(alp, sq2), sq, alp16);
                if (s > 0) {
                    sq = sq2;
                    ps = ps2;
                    alp = alp16;
                    ix = i0;
                    iy = i1b;
                }
            }
        }
        i0 = ix;
        i1 = iy;
        int a0 = mult(i0, 6554), a1 = mult(i1, 6554);

        // Search 3, phase B: tracks 0 and 1.
        Word16 ps0 = ps;
        Word32 alp0 = L_mult(alp, k1_4);
        sq = -1;
        alp = 1;
        for (int e = 0; e < kPos; e++) {
            Word32 s = L_mult(c.cross[k12][e * kPos + a0], k1_4);
            s = L_mac(s, rr13(track, e, a1), k1_4);
            s = L_mac(s, c.diag[1][e], k1_8);
            tmpVect[e] = round(s);
        }
        int r = 0;
        for (Word16 i2 = 0; i2 < kSubframe; i2 += kStep, r++) {
            Word16 ps1 = add(ps0, dn[i2]);
            Word32 alp1 = L_mac(alp0, c.cross[k02][r * kPos + a0], k1_8);
            alp1 = L_mac(alp1, rr03(track, r, a1), k1_8);
            alp1 = L_mac(alp1, c.diag[0][r], k1_16);
            int e = 0;
            for (Word16 i3 = 1; i3 < kSubframe; i3 += kStep, e++) {
                Word16 ps2 = add(ps1, dn[i3]);
                Word32 alp2 = L_mac(alp1, c.cross[k01][r * kPos + e], k1_8);
                alp2 = L_mac(alp2, tmpVect[e], k1_2);
                Word16 sq2 = mult(ps2, ps2);
                Word16 alp16 = round(alp2);
                Word32 s = L_msu(L_mult(alp, sq2), sq, alp16);
                if (s > 0) {
                    sq = sq2;
                    alp = alp16;
                    ix = i2;
                    iy = i3;
                }
            }
        }
        if (L_msu(L_mult(alpk, sq), psk, alp) > 0) {
            psk = sq;
            alpk = alp;
            ip2 = i0;
            ip3 = i1;
            ip0 = ix;
            ip1 = iy;
        }

        // Search 4, phase A: track 3/4 and track 0.
        sq = -1;
        alp = 1;
        prevI0 = -1;
        for (int n = 0; n < 2; n++) {
            Word16 max = -1;
            for (Word16 j = Word16(track); j < kSubframe; j += kStep) {
                if (sub(dn[j], max) > 0 && sub(prevI0, j) != 0) {
                    max = dn[j];
                    i0 = j;
                }
            }
            prevI0 = i0;
            int j = mult(i0, 6554);
            Word16 ps1 = dn[i0];
            Word32 alp1 = L_mult(rr33(track, j), k1_4);
            int e = 0;
            for (Word16 i1b = 0; i1b < kSubframe; i1b += kStep, e++) {
                Word16 ps2 = add(ps1, dn[i1b]);
                Word32 alp2 = L_mac(alp1, rr03(track, e, j), k1_2);
                alp2 = L_mac(alp2, c.diag[0][e], k1_4);
                Word16 sq2 = mult(ps2, ps2);
                Word16 alp16 = round(alp2);
                Word32 s = L_msu(L_mult(alp, sq2), sq, alp16);
                if (s > 0) {
                    sq = sq2;
                    ps = ps2;
                    alp = alp16;
                    ix = i0;
                    iy = i1b;
                }
            }
        }
        i0 = ix;
        i1 = iy;
        a0 = mult(i0, 6554);
        a1 = mult(i1, 6554);

        // Search 4, phase B: tracks 1 and 2.
        ps0 = ps;
        alp0 = L_mult(alp, k1_4);
        sq = -1;
        alp = 1;
        for (int e = 0; e < kPos; e++) {
            Word32 s = L_mult(rr23(track, e, a0), k1_4);
            s = L_mac(s, c.cross[k02][a1 * kPos + e], k1_4);
            s = L_mac(s, c.diag[2][e], k1_8);
            tmpVect[e] = round(s);
        }
        r = 0;
        for (Word16 i2 = 1; i2 < kSubframe; i2 += kStep, r++) {
            Word16 ps1 = add(ps0, dn[i2]);
            Word32 alp1 = L_mac(alp0, rr13(track, r, a0), k1_8);
            alp1 = L_mac(alp1, c.cross[k01][a1 * kPos + r], k1_8);
            alp1 = L_mac(alp1, c.diag[1][r], k1_16);
            int e = 0;
            for (Word16 i3 = 2; i3 < kSubframe; i3 += kStep, e++) {
                Word16 ps2 = add(ps1, dn[i3]);
                Word32 alp2 = L_mac(alp1, c.cross[k12][r * kPos + e], k1_8);
                alp2 = L_mac(alp2, tmpVect[e], k1_2);
                Word16 sq2 = mult(ps2, ps2);
                Word16 alp16 = round(alp2);
                Word32 s = L_msu(L_mult(alp, sq2), sq, alp16);
                if (s > 0) {
                    sq = sq2;
                    alp = alp16;
                    ix = i2;
                    iy = i3;
                }
            }
        }
        if (L_msu(L_mult(alpk, sq), psk, alp) > 0) {
            psk = sq;
            alpk = alp;
            ip3 = i0;
            ip0 = i1;
            ip1 = ix;
            ip2 = iy;
        }
    }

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
