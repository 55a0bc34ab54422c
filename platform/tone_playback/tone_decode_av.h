#pragma once
// Tone files that libsndfile does not read (the AAC of .m4a files), through libavformat and
// libavcodec.
#include <string>
#include <vector>

// Whether the file holds an audio stream that a decoder here can read.
bool AvToneDecodable(const std::string& path);
// The first audio stream as mono float samples; false when it cannot be decoded.
bool AvDecodeTone(const std::string& path, std::vector<float>* samples, double* rate);
