// G.729 Annex A speech coder with Annex B silence compression: instance records and entry points.
#pragma once

#include <cstdint>

namespace g729 {
constexpr int kOrder = 10;          // LPC order
constexpr int kOrder1 = kOrder + 1;
constexpr int kFrame = 80;          // samples per 10 ms frame
constexpr int kSubframe = 40;
constexpr int kWindow = 240;        // analysis window
constexpr int kPitchMin = 20;
constexpr int kPitchMax = 143;
constexpr int kInterpolation = 10 + 1;
constexpr int kMaNp = 4;            // LSP moving-average predictor order
constexpr int kPrmSize = 11;        // parameters of a speech frame
constexpr int kSerialSize = 82;     // sync, count, 80 bit words
constexpr int16_t kSyncWord = 0x6B21;
constexpr int16_t kBitZero = 0x007F;
constexpr int16_t kBitOne = 0x0081;
constexpr int kVadBufferSize = 16;  // minima buffer of the detector
constexpr int kCurAcf = 2;          // autocorrelations kept by the DTX controller
constexpr int kSumAcf = 3;          // sums of autocorrelation pairs kept
constexpr int kCorrSize = 616;      // fixed-codebook correlation matrix
}  // namespace g729

// Comfort-noise block shared in form by encoder and decoder.
struct G729NoiseState {
  int16_t noiseFg[2][g729::kMaNp][g729::kOrder];  // MA predictors of the SID LSP quantiser
  int32_t excErr[4];                              // gain-taming error history
  int16_t excg[g729::kSubframe];                  // scratch of the noise excitation
  int16_t excs[g729::kSubframe];
};

struct G729VadState {
  int16_t meanLsf[g729::kOrder];
  int16_t minBuffer[g729::kVadBufferSize];
  int16_t prevMin;
  int16_t nextMin;
  int16_t minValue;
  int16_t meanE;
  int16_t meanSe;
  int16_t meanSle;
  int16_t meanSze;
  int16_t prevEnergy;
  int16_t countInit;
  int16_t countSil;
  int16_t countUpdate;
  int16_t countExt;
  int16_t flag;
  int16_t vFlag;
  int16_t lessCount;
};

struct G729DtxState {
  int16_t acf[g729::kCurAcf * g729::kOrder1];     // last frames' autocorrelations
  int16_t shAcf[g729::kCurAcf];
  int16_t sumAcf[g729::kSumAcf * g729::kOrder1];  // sums of pairs of frames
  int16_t shSumAcf[g729::kSumAcf];
  int16_t fr0;                                    // autocorrelation frame counter (pairs)
  int16_t countFr0;                               // frames since the last SID
  int16_t nbEner;
  int16_t ener[2];
  int16_t shEner[2];
  int16_t rCoeff[g729::kOrder1];                  // reference filter of the last SID
  int16_t shRCoeff;
  int16_t energyQ;
  int16_t sidGain;
  int16_t curGain;
  int16_t lspSid[g729::kOrder];
  int16_t flagChang;
  int16_t prevEnergy;
};

struct G729EncoderState {
  int16_t vadEnable;
  int16_t prm[g729::kPrmSize + 1];
  uint16_t frameCount;
  int16_t oldSpeech[g729::kWindow];
  int16_t oldWsp[g729::kPitchMax + g729::kFrame];
  int16_t oldExc[g729::kPitchMax + g729::kInterpolation + g729::kFrame];
  int16_t windowed[g729::kWindow];
  int16_t memW[g729::kOrder];
  int16_t memW0[g729::kOrder];
  int16_t memZero[g729::kOrder];
  int16_t sharp;
  int16_t lspOld[g729::kOrder];
  int16_t lspOldQ[g729::kOrder];
  int16_t pastVad;
  int16_t ppastVad;
  int16_t seed;
  int16_t preMem[6];                    // y2 hi/lo, y1 hi/lo, x0, x1
  int16_t lspCb1[128][g729::kOrder];
  int16_t lspCb2[32][g729::kOrder];
  int16_t freqPrev[g729::kMaNp][g729::kOrder];
  int16_t oldA[g729::kOrder1];          // Levinson fallback
  int16_t oldRc[2];
  int16_t pastQuaEn[4];
  G729NoiseState noise;
  G729VadState vad;
  G729DtxState dtx;
  // Working arrays of the frame being coded.
  int16_t y1[g729::kSubframe];
  int16_t y2[g729::kSubframe];
  int16_t xn[g729::kSubframe];
  int16_t xn2[g729::kSubframe];
  int16_t code[g729::kSubframe];
  int16_t h1[g729::kSubframe];
  int16_t rr[g729::kCorrSize];
  int16_t hScaled[g729::kSubframe];
};

struct G729DecoderState {
  int16_t badLsf;
  int16_t synthBuf[g729::kOrder + g729::kFrame];
  int16_t parm[g729::kPrmSize + 2];
  int16_t azDec[2 * g729::kOrder1];
  int16_t t2[2];
  int16_t serial[g729::kSerialSize];
  int16_t oldExc[g729::kPitchMax + g729::kInterpolation + g729::kFrame];
  int16_t postMem[6];
  int16_t memSyn[g729::kOrder];
  int16_t sharp;
  int16_t oldT0;
  int16_t gainCode;
  int16_t gainPitch;
  int16_t seedFer;
  int16_t pastFtyp;
  int16_t seed;
  int16_t sidSav;
  int16_t shSidSav;
  int16_t curGain;
  int16_t sidGain;
  int16_t lspSid[g729::kOrder];
  int16_t pastQuaEn[4];
  G729NoiseState noise;
  int16_t freqPrev[g729::kMaNp][g729::kOrder];
  int16_t prevMa;
  int16_t prevLsp[g729::kOrder];
  // Post filter.
  int16_t memSynPst[g729::kOrder];
  int16_t res2Buf[g729::kPitchMax + g729::kSubframe];
  int16_t scalRes2Buf[g729::kPitchMax + g729::kSubframe];
  int16_t memPre;
  int16_t pastGain;
  int16_t resPst[g729::kSubframe];
  int16_t synPst[g729::kFrame];
  // Working vectors of the frame being decoded.
  int16_t lspNew[g729::kOrder];
  int16_t code[g729::kSubframe];
  int16_t lsfqMem[g729::kMaNp][g729::kOrder];
  int16_t lspOld[g729::kOrder];
};

// A serial frame: sync word, bit count, up to 80 bit words.
using G729SerialFrame = int16_t[g729::kSerialSize];

void G729EncoderInit(G729EncoderState* st, int16_t vadEnable);
void G729Encode(G729EncoderState* st, const int16_t* input, int16_t* serial);
void G729DecoderInit(G729DecoderState* st);
void G729Decode(G729DecoderState* st, const int16_t* serial, int16_t* output);

// Octet form of RTP payloads: 10 octets speech, 2 octets SID, none for an untransmitted frame.
// Returns the number of octets written (0, 2 or 10).
int G729SerialToOctets(const int16_t* serial, uint8_t* octets);
// Builds a serial frame from n octets (n <= 10); a longer payload gives an erased frame.
void G729OctetsToSerial(const uint8_t* octets, int n, int16_t* serial);
