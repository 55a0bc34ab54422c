// G.729 Annex A encoder with Annex B silence compression.
#include "media/codecs/g729_internal.h"

namespace g729 {

namespace {

constexpr Word16 kGamma1 = 24576;  // 0.75
constexpr Word16 kGpClip = 15564;  // 0.95 in Q14
constexpr int kSpeechOffset = kWindow - kFrame - 40;  // present frame within the speech buffer
constexpr int kExcOffset = kPitchMax + kInterpolation;

// Coefficients of A(z/gamma) (1 - 0.7 z^-1), truncated to order 10.
void TiltedWeights(const Word16* ap, Word16* ap1)
{
    ap1[0] = 4096;
    for (int i = 1; i <= kOrder; i++)
        ap1[i] = sub(ap[i], mult(ap[i - 1], 22938));
}

void ShiftBuffers(G729EncoderState* st)
{
    Copy(&st->oldSpeech[kFrame], &st->oldSpeech[0], kWindow - kFrame);
    Copy(&st->oldWsp[kFrame], &st->oldWsp[0], kPitchMax);
    Copy(&st->oldExc[kFrame], &st->oldExc[0], kPitchMax + kInterpolation);
}

}  // namespace

void G729CoderInit(G729EncoderState* st)
{
    Set_zero(st->oldSpeech, kWindow);
    Set_zero(st->oldExc, kPitchMax + kInterpolation + kFrame);
    Set_zero(st->oldWsp, kPitchMax + kFrame);
    Set_zero(st->memW, kOrder);
    Set_zero(st->memW0, kOrder);
    Set_zero(st->memZero, kOrder);
    st->sharp = kSharpMin;
    Copy(kG729LspInit, st->lspOld, kOrder);
    Copy(kG729LspInit, st->lspOldQ, kOrder);
    for (int k = 0; k < kMaNp; k++)
        Copy(kG729LsfReset, st->freqPrev[k], kOrder);
    for (int i = 0; i < 128; i++)
        Copy(kG729LspCb1[i], st->lspCb1[i], kOrder);
    for (int i = 0; i < 32; i++)
        Copy(kG729LspCb2[i], st->lspCb2[i], kOrder);
    st->oldA[0] = 4096;
    Set_zero(&st->oldA[1], kOrder);
    st->oldRc[0] = 0;
    st->oldRc[1] = 0;
    for (int i = 0; i < 4; i++) {
        st->pastQuaEn[i] = -14336;
        st->noise.excErr[i] = 0x00004000;
    }
    st->pastVad = 1;
    st->ppastVad = 1;
    st->seed = kInitSeed;
    G729NoiseInit(&st->noise);
    G729VadInit(&st->vad);
}

void G729CodeFrame(G729EncoderState* st, Word16* ana, Word16 frame, Word16 vadEnable)
{
    Word16 rH[kNp + 1], rL[kNp + 1], rc[kOrder], rhNbe[kOrder1], lsfNew[kOrder], lspNew[kOrder], lspNewQ[kOrder];
    Word16 aqT[2 * kOrder1], apT[2 * kOrder1];
    Word16 expR0, vad, temp;
    const Word16* speech = st->oldSpeech + kSpeechOffset;
    Word16* wsp = st->oldWsp + kPitchMax;
    Word16* exc = st->oldExc + kExcOffset;

    G729Autocorr(st->oldSpeech, kNp, rH, rL, &expR0);
    Copy(rH, rhNbe, kOrder1);
    G729LagWindow(kNp, rH, rL);
    G729Levinson(rH, rL, apT, rc, &temp, st->oldA, st->oldRc);
    G729AzToLsp(apT, lspNew, st->lspOld);

    G729LspToLsfVad(lspNew, lsfNew);
    G729Vad(&st->vad, rc[1], lsfNew, rH, rL, expR0, st->oldSpeech, Word16(frame), st->pastVad, st->ppastVad, &vad);
    G729CngUpdate(&st->dtx, rhNbe, expR0, vad);

    if (vad == 0 && vadEnable == 1) {
        G729CngEncode(st, exc, st->pastVad, st->lspOldQ, aqT, ana, st->freqPrev, &st->seed);
        st->ppastVad = st->pastVad;
        st->pastVad = vad;

        // Keep the weighting filter memories in step with the comfort noise.
        const Word16* aq = aqT;
        for (int iSubfr = 0; iSubfr < kFrame; iSubfr += kSubframe) {
            Word16* xn = st->xn;
            G729Residual(aq, &speech[iSubfr], xn, kSubframe);
            G729WeightAz(aq, kGamma1, apT);
            Word16* ap = apT + kOrder1;
            TiltedWeights(apT, ap);
            G729SynthesisFilter(ap, xn, &wsp[iSubfr], kSubframe, st->memW, true);
            for (int i = 0; i < kSubframe; i++)
                xn[i] = sub(xn[i], exc[iSubfr + i]);
            G729SynthesisFilter(apT, xn, xn, kSubframe, st->memW0, true);
            aq += kOrder1;
        }
        st->sharp = kSharpMin;
        ShiftBuffers(st);
        return;
    }

    *ana++ = 1;
    st->seed = kInitSeed;
    st->ppastVad = st->pastVad;
    st->pastVad = vad;

    G729QuantizeLsp(st, lspNew, lspNewQ, ana);
    ana += 2;
    G729InterpolateLpc(st->lspOldQ, lspNewQ, aqT);
    G729WeightAz(&aqT[0], kGamma1, &apT[0]);
    G729WeightAz(&aqT[kOrder1], kGamma1, &apT[kOrder1]);
    Copy(lspNew, st->lspOld, kOrder);
    Copy(lspNewQ, st->lspOldQ, kOrder);

    // Weighted speech of the whole frame and the open-loop pitch.
    G729Residual(&aqT[0], &speech[0], &exc[0], kSubframe);
    G729Residual(&aqT[kOrder1], &speech[kSubframe], &exc[kSubframe], kSubframe);
    Word16 ap1[kOrder1];
    TiltedWeights(&apT[0], ap1);
    G729SynthesisFilter(ap1, &exc[0], &wsp[0], kSubframe, st->memW, true);
    TiltedWeights(&apT[kOrder1], ap1);
    G729SynthesisFilter(ap1, &exc[kSubframe], &wsp[kSubframe], kSubframe, st->memW, true);

    Word16 tOp = G729PitchOpenLoop(wsp);
    Word16 t0Min = sub(tOp, 3);
    if (sub(t0Min, kPitchMin) < 0)
        t0Min = kPitchMin;
    Word16 t0Max = add(t0Min, 6);
    if (sub(t0Max, kPitchMax) > 0) {
        t0Max = kPitchMax;
        t0Min = sub(t0Max, 6);
    }

    const Word16* ap = apT;
    Word16* h1 = st->h1;
    Word16* xn = st->xn;
    Word16* xn2 = st->xn2;
    Word16* y1 = st->y1;
    Word16* y2 = st->y2;
    Word16* code = st->code;
    for (int iSubfr = 0; iSubfr < kFrame; iSubfr += kSubframe) {
        // Impulse response of the weighted synthesis filter, and the target.
        h1[0] = 4096;
        Set_zero(&h1[1], kSubframe - 1);
        Word16 zero[kOrder] = {};
        G729SynthesisFilter(ap, h1, h1, kSubframe, zero, false);
        G729SynthesisFilter(ap, &exc[iSubfr], xn, kSubframe, st->memW0, false);

        Word16 frac;
        Word16 t0 = G729PitchClosedLoop(&exc[iSubfr], xn, h1, t0Min, t0Max, iSubfr, &frac);
        Word16 index = G729EncLag3(t0, frac, &t0Min, &t0Max, iSubfr);
        *ana++ = index;
        if (iSubfr == 0)
            *ana++ = G729PitchParity(index);

        G729SynthesisFilter(ap, &exc[iSubfr], y1, kSubframe, st->memZero, false);
        Word16 gCoeff[4];
        Word16 gainPit = G729PitchGain(xn, y1, gCoeff);
        Word16 taming = G729TestErr(st->noise.excErr, t0, frac);
        if (taming == 1 && sub(gainPit, kGpClip) > 0)
            gainPit = kGpClip;

        for (int i = 0; i < kSubframe; i++) {
            Word32 t = L_shl(L_mult(y1[i], gainPit), 1);
            xn2[i] = sub(xn[i], extract_h(t));
        }

        Word16 sign;
        index = G729AcelpCodeA(xn2, h1, t0, st->sharp, code, y2, &sign, st->rr);
        *ana++ = index;
        *ana++ = sign;

        Word16 gCoeffCs[5], expGCoeffCs[5];
        gCoeffCs[0] = gCoeff[0];
        expGCoeffCs[0] = negate(gCoeff[1]);
        gCoeffCs[1] = negate(gCoeff[2]);
        // A correlation too small for a pitch gain keeps its mantissa at a fixed scale of 2^-14,
        // which shrinks the term to nearly nothing in the gain search.
        expGCoeffCs[1] = sub(gCoeff[2], 4) < 0 ? Word16(14) : negate(add(gCoeff[3], 1));
        G729CorrXy2(xn, y1, y2, gCoeffCs, expGCoeffCs);
        Word16 gainCode;
        *ana++ = G729QuantizeGain(st->pastQuaEn, code, gCoeffCs, expGCoeffCs, &gainPit, &gainCode, taming);

        st->sharp = gainPit;
        if (sub(st->sharp, kSharpMax) > 0)
            st->sharp = kSharpMax;
        if (sub(st->sharp, kSharpMin) < 0)
            st->sharp = kSharpMin;

        for (int i = 0; i < kSubframe; i++) {
            Word32 t = L_mult(exc[i + iSubfr], gainPit);
            t = L_mac(t, code[i], gainCode);
            t = L_shl(t, 1);
            exc[i + iSubfr] = round(t);
        }
        G729UpdateExcErr(st->noise.excErr, gainPit, t0);

        for (int i = kSubframe - kOrder, j = 0; i < kSubframe; i++, j++) {
            Word16 a = extract_h(L_shl(L_mult(y1[i], gainPit), 1));
            Word16 b = extract_h(L_shl(L_mult(y2[i], gainCode), 2));
            st->memW0[j] = sub(xn[i], add(a, b));
        }
        ap += kOrder1;
    }
    ShiftBuffers(st);
}

}  // namespace g729

using namespace g729;

void G729EncoderInit(G729EncoderState* st, int16_t vadEnable)
{
    st->vadEnable = vadEnable;
    st->frameCount = 0;
    Set_zero(st->preMem, 6);
    Set_zero(st->prm, kPrmSize + 1);
    G729CoderInit(st);
    G729CngEncoderInit(&st->dtx);
}

void G729Encode(G729EncoderState* st, const int16_t* input, int16_t* serial)
{
    Set_zero(st->prm, kPrmSize + 1);
    Word16* newSpeech = st->oldSpeech + kWindow - kFrame;
    Copy(input, newSpeech, kFrame);
    st->frameCount = st->frameCount == 32767 ? 256 : uint16_t(st->frameCount + 1);
    G729PreProcess(newSpeech, kFrame, st->preMem);
    G729CodeFrame(st, st->prm, Word16(st->frameCount), st->vadEnable);
    G729Prm2Bits(st->prm, serial);
}
