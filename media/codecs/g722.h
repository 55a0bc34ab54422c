#pragma once
// Wide-band speech codec at 64 kbit/s: sub-band ADPCM over a quadrature mirror filter bank.
// One code word (ih << 6 | il) per pair of 16 kHz samples.
#include "media/codecs/g722_band.h"
#include "media/codecs/g722_plc_hooks.h"
#include "media/codecs/g722_qmf.h"
#include "media/codecs/g722_state.h"

void G722EncoderReset(G722State* s);
// Encodes n samples (n even) into n / 2 code words; returns n / 2.
i32 G722Encode(const i16* pcm, u8* codes, i32 n, G722State* s);
void G722DecoderReset(G722State* s);

// Entry points of the codec channel.
void G722EncoderInit(G722State* s);
u8 G722EncodePair(G722State* s, const i16 pcm[2]);
