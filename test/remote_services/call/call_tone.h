#pragma once
// The test tone of the calls (ulaw_tone.h) as device samples, and its detection.
#include <cstddef>
#include <string>
#include <vector>

#include "test/interop/media/session/ulaw_tone.h"

// count samples of the tone at rate, peak amplitude (1.0 full scale).
std::vector<float> ToneSamples(double rate, size_t count, double amplitude);
// The share (0..1) of the samples' power that lies at the tone's frequency, measured in blocks of
// 10 ms so that gaps and jumps between packets do not spread it.
double ToneShare(const std::vector<float>& samples, double rate);
// The mean power of the samples (1.0 for a full-scale square wave).
double Power(const std::vector<float>& samples);
// Writes samples as raw 16-bit little-endian (the simulated devices' files); false with errno
// set when the file could not be written whole.
bool WritePcm16File(const std::string& path, const std::vector<float>& samples);
// The last `last` raw 16-bit little-endian samples of the file as floats (fewer when it holds
// fewer); empty when it cannot be read.
std::vector<float> ReadPcm16Tail(const std::string& path, size_t last);
