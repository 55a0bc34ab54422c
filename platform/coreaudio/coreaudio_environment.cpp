// The test controls of the stand-in that reach a whole program from outside: the environment
// at the first use of the simulated hardware.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/coreaudio/coreaudio_sim.h"
#include "sdk/common/base/bounded_file.h"

namespace {

constexpr double fileRate = 48000;
// Eleven minutes of the loop: plenty for a test, and bounded in memory.
constexpr size_t microphoneBytes = 64 << 20;

// Nothing, with the reason in why, when the file cannot be read.
std::vector<float> ReadPcm16(const char* path, std::string* why)
{
    std::vector<unsigned char> bytes;
    if (!ReadBoundedFile(path, microphoneBytes, &bytes, why)) return {};
    if (bytes.size() < 2) *why = "empty";
    std::vector<float> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); i++)
        samples[i] = (float)(int16_t)(bytes[2 * i] | bytes[2 * i + 1] << 8) / 32768.0f;
    return samples;
}

}  // namespace

void SimApplyEnvironment(SimHardware& hw)
{
    const char* microphone = getenv("HUBLIO_AUDIO_MICROPHONE");
    const char* speaker = getenv("HUBLIO_AUDIO_SPEAKER");
    // A setting that cannot be used is named with its reason: the microphone would stay silent,
    // or nothing would be recorded.
    if (microphone) {
        std::string why;
        hw.microphoneLoop = ReadPcm16(microphone, &why);
        if (hw.microphoneLoop.empty())
            fprintf(stderr, "HUBLIO_AUDIO_MICROPHONE: no samples in %s (%s): raw 16-bit mono at 48 kHz expected\n",
                    microphone, why.c_str());
    }
    if (speaker) {
        hw.speakerFile = open(speaker, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (hw.speakerFile < 0)
            fprintf(stderr, "HUBLIO_AUDIO_SPEAKER: cannot write %s (%s): a file that can be made there expected\n",
                    speaker, strerror(errno));
    }
    // Devices whose sound comes and goes from outside run in real time, as real ones do.
    if (microphone || speaker) hw.SetClockMode(SimClockMode::Paced);
}

void SimHardware::Record(const float* samples, size_t count, double rate)
{
    if (speakerFile < 0) return;
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i < count; i++) {
        for (; speakerPhase < 1; speakerPhase += rate / fileRate) {
            float s = speakerLast + (samples[i] - speakerLast) * (float)speakerPhase;
            int v = (int)(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
            bytes.push_back((unsigned char)(v & 0xFF));
            bytes.push_back((unsigned char)((v >> 8) & 0xFF));
        }
        speakerPhase -= 1;
        speakerLast = samples[i];
    }
    if (write(speakerFile, bytes.data(), bytes.size()) != (ssize_t)bytes.size()) {
        close(speakerFile);  // a full disk ends the recording, not the program
        speakerFile = -1;
    }
}

float SimHardware::MicrophoneLoop(double rate)
{
    size_t n = microphoneLoop.size();
    if (!n) return 0;
    size_t at = (size_t)microphoneAt;
    float fraction = (float)(microphoneAt - (double)at);
    float s = microphoneLoop[at] + (microphoneLoop[(at + 1) % n] - microphoneLoop[at]) * fraction;
    microphoneAt += fileRate / rate;
    while (microphoneAt >= (double)n) microphoneAt -= (double)n;
    return s;
}
