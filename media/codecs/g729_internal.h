#pragma once
// Stages of the G.729 Annex A/B coder shared between its source files.
#include "media/codecs/basic_op_g729.h"
#include "media/codecs/g729.h"
#include "media/codecs/g729_tables.h"

namespace g729 {

using namespace basic_op::g729;

constexpr Word16 kSharpMin = 3277;   // 0.2 in Q14
constexpr Word16 kSharpMax = 13017;  // 0.8 in Q14
constexpr Word16 kInitSeed = 11111;
constexpr int kNp = 12;              // autocorrelation order for the detector
constexpr Word16 kGap1 = 10;
constexpr Word16 kGap2 = 5;
constexpr Word16 kGap3 = 321;
constexpr Word16 kLsfLow = 40;
constexpr Word16 kLsfHigh = 25681;

// acc + 2 * sum of x[i] * y[i] with the saturation of an L_mac chain. When no
// partial sum can leave 32 bits the plain sum is exact, and that path vectorises.
inline Word32 MacChain(Word32 acc, const Word16* x, const Word16* y, int n)
{
    i64 sumAbs = 0;
    int maxAbs = 0;
    for (int i = 0; i < n; i++) {
        int a = x[i], b = y[i];
        sumAbs += a < 0 ? -a : a;
        int m = b < 0 ? -b : b;
        maxAbs = m > maxAbs ? m : maxAbs;
    }
    i64 a0 = acc < 0 ? -i64(acc) : i64(acc);
    if (a0 + 2 * sumAbs * maxAbs <= MAX_32) {
        Word32 s = 0;
        for (int i = 0; i < n; i++)
            s += Word32(x[i]) * y[i];
        return Word32(acc + 2 * i64(s));
    }
    for (int i = 0; i < n; i++)
        acc = L_mac(acc, x[i], y[i]);
    return acc;
}

// --- LPC analysis and filters ---
void G729Autocorr(const Word16* x, int m, Word16* rH, Word16* rL, Word16* expR0);
void G729LagWindow(int m, Word16* rH, Word16* rL);
// Returns the prediction error; on an unstable recursion the stored fallback is used.
void G729Levinson(const Word16* rH, const Word16* rL, Word16* a, Word16* rc, Word16* err, Word16* oldA, Word16* oldRc);
void G729AzToLsp(const Word16* a, Word16* lsp, const Word16* oldLsp);
void G729LspToAz(const Word16* lsp, Word16* a);
void G729InterpolateLpc(const Word16* lspOld, const Word16* lspNew, Word16* az);
void G729LsfToLsp(const Word16* lsf, Word16* lsp);   // Q13 radians -> Q15 cosines
void G729LspToLsf(const Word16* lsp, Word16* lsf);   // Q15 cosines -> Q13 radians
void G729LspToLsfVad(const Word16* lsp, Word16* lsf);  // normalised frequencies for the detector
void G729WeightAz(const Word16* a, Word16 gamma, Word16* ap);
void G729Residual(const Word16* a, const Word16* x, Word16* y, int lg);
// Returns true when any operation saturated. With update the memory takes the last outputs.
bool G729SynthesisFilter(const Word16* a, const Word16* x, Word16* y, int lg, Word16* mem, bool update);

// --- LSP quantisation ---
void G729LsfWeights(const Word16* lsf, Word16* weight);
void G729LspExpand(Word16* buf, Word16 gap, int from, int to);
void G729LspCompose(const Word16* ele, Word16* lsf, const Word16 fg[kMaNp][kOrder], const Word16 freqPrev[kMaNp][kOrder],
                    const Word16* fgSum);
void G729LspExtract(const Word16* lsf, Word16* ele, const Word16 fg[kMaNp][kOrder], const Word16 freqPrev[kMaNp][kOrder],
                    const Word16* fgSumInv);
void G729LspUpdate(const Word16* ele, Word16 freqPrev[kMaNp][kOrder]);
void G729LspStability(Word16* buf);
void G729QuantizeLsp(G729EncoderState* st, const Word16* lsp, Word16* lspQ, Word16* ana);
void G729LspDecode(G729DecoderState* st, const Word16* prm, Word16* lspQ, Word16 erase);

// --- Pitch ---
Word16 G729PitchOpenLoop(const Word16* signal);
Word16 G729PitchClosedLoop(Word16* exc, const Word16* xn, const Word16* h, Word16 t0Min, Word16 t0Max, int iSubfr,
                           Word16* frac);
void G729PredLt3(Word16* exc, Word16 t0, Word16 frac, int lg);
Word16 G729PitchGain(const Word16* xn, const Word16* y1, Word16* gCoeff);
Word16 G729EncLag3(Word16 t0, Word16 frac, Word16* t0Min, Word16* t0Max, int iSubfr);
void G729DecLag3(Word16 index, int iSubfr, Word16* t0, Word16* frac);
Word16 G729PitchParity(Word16 index);
void G729CorrHX(const Word16* h, const Word16* x, Word16* d);

// --- Fixed codebook ---
Word16 G729AcelpCodeA(const Word16* x, Word16* h, Word16 t0, Word16 sharp, Word16* code, Word16* y, Word16* sign,
                      Word16* rr);
void G729AcelpDecode(Word16 sign, Word16 index, Word16* code);

// --- Gains ---
void G729GainPredict(const Word16* pastQuaEn, const Word16* code, Word16* gcode0, Word16* expGcode0);
void G729GainUpdate(Word16* pastQuaEn, Word32 gbk12);
void G729GainUpdateErasure(Word16* pastQuaEn);
void G729CorrXy2(const Word16* xn, const Word16* y1, const Word16* y2, Word16* gCoeff, Word16* expGCoeff);
Word16 G729QuantizeGain(Word16* pastQuaEn, const Word16* code, const Word16* gCoeff, const Word16* expCoeff,
                        Word16* gainPit, Word16* gainCode, Word16 tameFlag);
void G729DecodeGain(Word16* pastQuaEn, Word16 index, const Word16* code, Word16 bfi, Word16* gainPit,
                    Word16* gainCode);
Word16 G729TestErr(const Word32* excErr, Word16 t0, Word16 frac);
void G729UpdateExcErr(Word32* excErr, Word16 gainPit, Word16 t0);

// --- Input and output filters, post filter ---
void G729PreProcess(Word16* signal, int lg, Word16* mem);
void G729PostProcess(Word16* signal, int lg, Word16* mem);
void G729PostFilterInit(G729DecoderState* st);
void G729PostFilter(G729DecoderState* st, Word16* syn, const Word16* az, const Word16* t, Word16 ftyp);

// --- Annex B ---
Word16 G729Random(Word16* seed);
void G729NoiseInit(G729NoiseState* noise);
void G729VadInit(G729VadState* vad);
void G729Vad(G729VadState* vad, Word16 rc, const Word16* lsf, const Word16* rH, const Word16* rL, Word16 expR0,
             const Word16* sigpp, Word16 frameCount, Word16 prevMarker, Word16 pprevMarker, Word16* marker);
void G729CngEncoderInit(G729DtxState* dtx);
void G729CngUpdate(G729DtxState* dtx, const Word16* rH, Word16 expR, Word16 vad);
void G729CngEncode(G729EncoderState* st, Word16* exc, Word16 pastVad, Word16* lspOldQ, Word16* aq, Word16* ana,
                   Word16 freqPrev[kMaNp][kOrder], Word16* seed);
void G729CngExcitation(G729NoiseState* noise, Word16 curGain, Word16* exc, Word16* seed, bool encoder);
void G729QuantizeSidGain(const Word16* ener, const Word16* shEner, Word16 nbEner, Word16* enerQ, Word16* idx);
void G729QuantizeSidLsp(const G729NoiseState* noise, const Word16* lsp, Word16* lspQ, Word16 freqPrev[kMaNp][kOrder],
                        Word16* idx);
void G729SidLspDecode(const G729NoiseState* noise, const Word16* index, Word16* lspQ, Word16 freqPrev[kMaNp][kOrder]);
void G729CngDecode(G729DecoderState* st, Word16 pastFtyp, const Word16* parm, Word16* exc, Word16* lspOld,
                   Word16* az, Word16* seed, Word16 freqPrev[kMaNp][kOrder]);

// --- Frames ---
void G729Prm2Bits(const Word16* prm, Word16* bits);
void G729Bits2Prm(const Word16* bits, Word16* prm);
Word16 G729CheckParity(Word16 pitchIndex, Word16 parity);
void G729CoderInit(G729EncoderState* st);
void G729CodeFrame(G729EncoderState* st, Word16* ana, Word16 frame, Word16 vadEnable);
void G729DecoderStateInit(G729DecoderState* st);
void G729DecodeFrame(G729DecoderState* st, Word16* parm, Word16* synth, Word16* az, Word16* t2, Word16* ftyp);

}  // namespace g729
