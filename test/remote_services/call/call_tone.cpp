#include "test/remote_services/call/call_tone.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>

std::vector<float> ToneSamples(double rate, size_t count, double amplitude)
{
    std::vector<float> s(count);
    for (size_t i = 0; i < count; i++) s[i] = (float)(amplitude * sin(2 * M_PI * kToneHz * (double)i / rate));
    return s;
}

double ToneShare(const std::vector<float>& samples, double rate)
{
    size_t block = (size_t)(rate / 100);
    if (!block) return 0;
    double coefficient = 2 * cos(2 * M_PI * kToneHz / rate);
    double atTone = 0, total = 0;
    for (size_t start = 0; start + block <= samples.size(); start += block) {
        // Goertzel: the power of the block at the tone's frequency.
        double s1 = 0, s2 = 0;
        for (size_t i = start; i < start + block; i++) {
            double s0 = samples[i] + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
            total += (double)samples[i] * samples[i];
        }
        atTone += 2 * (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / (double)block;
    }
    return total > 0 ? atTone / total : 0;
}

double Power(const std::vector<float>& samples)
{
    double sum = 0;
    for (float s : samples) sum += (double)s * s;
    return samples.empty() ? 0 : sum / (double)samples.size();
}

bool WritePcm16File(const std::string& path, const std::vector<float>& samples)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(2 * samples.size());
    for (float s : samples) {
        int v = (int)(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        bytes.push_back((unsigned char)(v & 0xFF));
        bytes.push_back((unsigned char)((v >> 8) & 0xFF));
    }
    // stdio, not a stream: the cause of a failure stays in errno.
    FILE* out = fopen(path.c_str(), "wb");
    if (!out) return false;
    bool whole = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    int error = errno;
    if (fclose(out) != 0 && whole) return false;
    errno = error;
    return whole;
}

std::vector<float> ReadPcm16Tail(const std::string& path, size_t last)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::streamoff size = in.tellg() / 2 * 2;
    std::streamoff from = std::max<std::streamoff>(0, size - (std::streamoff)(2 * last));
    in.seekg(from);
    std::vector<unsigned char> bytes((size_t)(size - from));
    in.read((char*)bytes.data(), (std::streamsize)bytes.size());
    bytes.resize((size_t)in.gcount() / 2 * 2);
    std::vector<float> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); i++) out[i] = (float)(int16_t)(bytes[2 * i] | bytes[2 * i + 1] << 8) / 32768.0f;
    return out;
}
