// G.729 Annex A decoder with frame-erasure concealment and Annex B comfort noise.
#include "media/codecs/g729_internal.h"

namespace g729 {

namespace {

constexpr int kExcOffset = kPitchMax + kInterpolation;
constexpr int kExcSize = kPitchMax + kInterpolation + kFrame;

// Synthesis of one subframe; an overflow scales the excitation history down and filters again.
void Synthesize(G729DecoderState* st, const Word16* az, Word16* exc, Word16* synth)
{
    if (G729SynthesisFilter(az, exc, synth, kSubframe, st->memSyn, false)) {
        for (int i = 0; i < kExcSize; i++)
            st->oldExc[i] = shr(st->oldExc[i], 2);
        G729SynthesisFilter(az, exc, synth, kSubframe, st->memSyn, true);
    } else {
        Copy(&synth[kSubframe - kOrder], st->memSyn, kOrder);
    }
}

// Pitch lag of an erased subframe (or one with a bad parity): the last lag, creeping up.
void RepeatLag(G729DecoderState* st, Word16* t0, Word16* frac)
{
    *t0 = st->oldT0;
    *frac = 0;
    st->oldT0 = add(st->oldT0, 1);
    if (sub(st->oldT0, kPitchMax) > 0)
        st->oldT0 = kPitchMax;
}

}  // namespace

void G729DecoderStateInit(G729DecoderState* st)
{
    Set_zero(st->oldExc, kExcSize);
    Set_zero(st->memSyn, kOrder);
    st->sharp = kSharpMin;
    st->oldT0 = 60;
    st->gainCode = 0;
    st->gainPitch = 0;
    for (int k = 0; k < kMaNp; k++)
        Copy(kG729LsfReset, st->freqPrev[k], kOrder);
    st->prevMa = 0;
    Copy(kG729LsfReset, st->prevLsp, kOrder);
    st->seedFer = 21845;
    st->pastFtyp = 1;
    st->seed = kInitSeed;
    st->sidSav = 0;
    st->shSidSav = 1;
    G729NoiseInit(&st->noise);
    for (int i = 0; i < 4; i++) {
        st->pastQuaEn[i] = -14336;
        st->noise.excErr[i] = 0x00004000;
    }
    Copy(kG729LspInit, st->lspOld, kOrder);
}

void G729DecodeFrame(G729DecoderState* st, Word16* parm, Word16* synth, Word16* azOut, Word16* t2, Word16* vad)
{
    Word16* exc = st->oldExc + kExcOffset;
    Word16 bfi = *parm++;
    Word16 ftyp = *parm;

    if (bfi == 1) {
        if (st->pastFtyp == 1) {
            ftyp = 1;
            parm[4] = 1;  // bad pitch
        } else {
            ftyp = 0;
        }
        *parm = ftyp;
    }
    *vad = ftyp;

    if (ftyp != 1) {
        Copy(&st->freqPrev[0][0], &st->lsfqMem[0][0], kMaNp * kOrder);
        G729CngDecode(st, st->pastFtyp, parm, exc, st->lspOld, azOut, &st->seed, st->lsfqMem);
        Copy(&st->lsfqMem[0][0], &st->freqPrev[0][0], kMaNp * kOrder);
        const Word16* az = azOut;
        for (int iSubfr = 0; iSubfr < kFrame; iSubfr += kSubframe) {
            Synthesize(st, az, &exc[iSubfr], &synth[iSubfr]);
            az += kOrder1;
            *t2++ = st->oldT0;
        }
        st->sharp = kSharpMin;
    } else {
        st->seed = kInitSeed;
        parm++;
        G729LspDecode(st, parm, st->lspNew, add(bfi, st->badLsf));
        parm += 2;
        G729InterpolateLpc(st->lspOld, st->lspNew, azOut);
        Copy(st->lspNew, st->lspOld, kOrder);

        const Word16* az = azOut;
        Word16 t0 = 0, frac = 0;
        for (int iSubfr = 0; iSubfr < kFrame; iSubfr += kSubframe) {
            Word16 index = *parm++;
            if (iSubfr == 0) {
                Word16 badPitch = add(bfi, *parm++);
                if (badPitch == 0) {
                    G729DecLag3(index, iSubfr, &t0, &frac);
                    st->oldT0 = t0;
                } else {
                    RepeatLag(st, &t0, &frac);
                }
            } else if (bfi == 0) {
                G729DecLag3(index, iSubfr, &t0, &frac);
                st->oldT0 = t0;
            } else {
                RepeatLag(st, &t0, &frac);
            }
            *t2++ = t0;

            G729PredLt3(&exc[iSubfr], t0, frac, kSubframe);

            if (bfi != 0) {
                parm[0] = G729Random(&st->seedFer) & 0x1fff;
                parm[1] = G729Random(&st->seedFer) & 0x000f;
            }
            G729AcelpDecode(parm[1], parm[0], st->code);
            parm += 2;

            Word16 j = shl(st->sharp, 1);
            if (sub(t0, kSubframe) < 0) {
                for (int i = t0; i < kSubframe; i++)
                    st->code[i] = add(st->code[i], mult(st->code[i - t0], j));
            }

            index = *parm++;
            G729DecodeGain(st->pastQuaEn, index, st->code, bfi, &st->gainPitch, &st->gainCode);

            st->sharp = st->gainPitch;
            if (sub(st->sharp, kSharpMax) > 0)
                st->sharp = kSharpMax;
            if (sub(st->sharp, kSharpMin) < 0)
                st->sharp = kSharpMin;

            for (int i = 0; i < kSubframe; i++) {
                Word32 t = L_mult(exc[i + iSubfr], st->gainPitch);
                t = L_mac(t, st->code[i], st->gainCode);
                t = L_shl(t, 1);
                exc[i + iSubfr] = round(t);
            }
            Synthesize(st, az, &exc[iSubfr], &synth[iSubfr]);
            az += kOrder1;
        }
    }

    if (bfi == 0) {
        // Energy of the last good frame, for a lost first SID.
        Word32 t = 0;
        for (int i = 0; i < kFrame; i++)
            t = L_mac(t, exc[i], exc[i]);
        Word16 sh = norm_l(t);
        st->sidSav = round(L_shl(t, sh));
        st->shSidSav = sub(16, sh);
    }

    Copy(&st->oldExc[kFrame], &st->oldExc[0], kPitchMax + kInterpolation);
    st->pastFtyp = ftyp;
}

}  // namespace g729

using namespace g729;

void G729DecoderInit(G729DecoderState* st)
{
    Set_zero(st->synthBuf, kOrder + kFrame);
    Set_zero(st->parm, kPrmSize + 2);
    Set_zero(st->azDec, 2 * kOrder1);
    Set_zero(st->t2, 2);
    Set_zero(st->serial, kSerialSize);
    st->badLsf = 0;
    G729DecoderStateInit(st);
    G729PostFilterInit(st);
    Set_zero(st->postMem, 6);
    st->sidGain = kG729SidGain[0];
    st->curGain = 0;
    Copy(kG729LspSidInit, st->lspSid, kOrder);
}

void G729Decode(G729DecoderState* st, const int16_t* serial, int16_t* output)
{
    // Copy what the count word announces; a count outside 0..80 makes an erased frame.
    Word16 count = serial[1];
    bool erased = count < 0 || count > 80;
    st->serial[0] = serial[0];
    st->serial[1] = erased ? Word16(80) : count;
    for (int i = 0; i < st->serial[1]; i++)
        st->serial[2 + i] = erased ? Word16(0) : serial[2 + i];

    Word16* parm = st->parm;
    G729Bits2Prm(st->serial, parm);
    parm[0] = 0;
    if (st->serial[1] != 0) {
        for (int i = 0; i < st->serial[1]; i++)
            if (st->serial[2 + i] == 0)
                parm[0] = 1;
    } else if (st->serial[0] != kSyncWord) {
        parm[0] = 1;
    }
    if (parm[1] == 1)
        parm[5] = G729CheckParity(parm[4], parm[5]);

    Word16* synth = st->synthBuf + kOrder;
    Word16 ftyp;
    G729DecodeFrame(st, parm, synth, st->azDec, st->t2, &ftyp);
    G729PostFilter(st, synth, st->azDec, st->t2, ftyp);
    G729PostProcess(synth, kFrame, st->postMem);
    Copy(synth, output, kFrame);
}
