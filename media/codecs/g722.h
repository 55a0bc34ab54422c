#pragma once
// Wide-band speech codec at 64 kbit/s: sub-band ADPCM over a quadrature mirror filter bank.
// One code word (ih << 6 | il) per pair of 16 kHz samples.
#include "media/codecs/g722_band.h"
#include "media/codecs/g722_plc.h"
#include "media/codecs/g722_plc_hooks.h"
#include "media/codecs/g722_qmf.h"
#include "media/codecs/g722_state.h"

// Decoder of the codec channel: collects octets into frames and hands each complete frame to
// the frame decoder with loss concealment, so its output runs one frame behind its input.
struct G722DecoderState {
    i16 mode;        // last mode passed in; 1 after initialisation
    bool frameLost;  // the frame being collected is to be concealed
    i32 frameLen;    // octets per frame: 80, or 160 with long frames
    i32 pos;         // octets collected in the current frame
    i16 frameIn[160];
    i16 frameOut[320];  // the last decoded frame
    G722State decoder;
    G722PlcState plc;
};

void G722EncoderReset(G722State* s);
// Encodes n samples (n even) into n / 2 code words; returns n / 2.
i32 G722Encode(const i16* pcm, u8* codes, i32 n, G722State* s);
void G722DecoderReset(G722State* s);

// Entry points of the codec channel.
void G722EncoderInit(G722State* s);
u8 G722EncodePair(G722State* s, const i16 pcm[2]);
void G722DecoderInit(G722DecoderState* d, bool longFrames);
// Returns 0; out receives two samples of the previous frame.
int G722DecodeByte(G722DecoderState* d, i16 mode, u8 octet, i16 out[2]);
// The same step for an octet that did not arrive: the frame being collected is concealed.
void G722ConcealByte(G722DecoderState* d, i16 out[2]);
