#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/coreaudio/coreaudio_sim.h"

// Linear interpolation between two rates. Input pulled from the procedure is kept until it has
// been used, so a call that ran out of input goes on where it stopped.
struct OpaqueAudioConverter {
    double step;                 // input samples per output sample
    double position = 0;         // of the next output sample, relative to pending[0]
    std::vector<float> pending;  // input not yet passed
};

namespace {

bool MonoFloat(const AudioStreamBasicDescription* f)
{
    return f && f->mFormatID == kAudioFormatLinearPCM && f->mChannelsPerFrame == 1 && f->mBitsPerChannel == 32 &&
           (f->mFormatFlags & kAudioFormatFlagIsFloat) && f->mSampleRate > 0;
}

}  // namespace

OSStatus AudioConverterNew(const AudioStreamBasicDescription* inSourceFormat,
                           const AudioStreamBasicDescription* inDestinationFormat, AudioConverterRef* outAudioConverter)
{
    SimHardware& hw = SimHardware::Get();
    if (OSStatus forced = hw.Enter("AudioConverterNew", 0)) return forced;
    if (!outAudioConverter) return kAudio_ParamError;
    if (!MonoFloat(inSourceFormat) || !MonoFloat(inDestinationFormat)) return kAudioConverterErr_FormatNotSupported;
    AudioConverterRef c = new OpaqueAudioConverter;
    c->step = inSourceFormat->mSampleRate / inDestinationFormat->mSampleRate;
    c->pending.reserve(8192);
    *outAudioConverter = c;
    std::lock_guard<std::mutex> g(hw.lock);
    hw.converters.push_back(c);
    return 0;
}

OSStatus AudioConverterDispose(AudioConverterRef inAudioConverter)
{
    SimHardware& hw = SimHardware::Get();
    if (OSStatus forced = hw.Enter("AudioConverterDispose", 0)) return forced;
    std::lock_guard<std::mutex> g(hw.lock);
    auto it = std::find(hw.converters.begin(), hw.converters.end(), inAudioConverter);
    if (it == hw.converters.end()) return kAudio_ParamError;
    hw.converters.erase(it);
    delete inAudioConverter;
    return 0;
}

OSStatus AudioConverterFillComplexBuffer(AudioConverterRef c, AudioConverterComplexInputDataProc inInputDataProc,
                                         void* inInputDataProcUserData, UInt32* ioOutputDataPacketSize,
                                         AudioBufferList* outOutputData, AudioStreamPacketDescription*)
{
    SimHardware& hw = SimHardware::Get();
    if (OSStatus forced = hw.Enter("AudioConverterFillComplexBuffer", 0)) return forced;
    if (!c || !inInputDataProc || !ioOutputDataPacketSize || !outOutputData || outOutputData->mNumberBuffers < 1)
        return kAudio_ParamError;
    AudioBuffer& out = outOutputData->mBuffers[0];
    UInt32 wanted = *ioOutputDataPacketSize;
    if (!out.mData || out.mDataByteSize < wanted * sizeof(float)) return kAudio_ParamError;
    float* dst = (float*)out.mData;
    UInt32 made = 0;
    bool exhausted = false;
    while (made < wanted) {
        size_t i = (size_t)c->position;
        double frac = c->position - (double)i;
        bool needNext = frac > 0;
        while (!exhausted && c->pending.size() < i + 1 + (needNext ? 1 : 0)) {
            // Only what the rest of this call needs, so nothing waits in here that the source still counts.
            size_t need = (size_t)(c->position + (wanted - made - 1) * c->step) + 2;
            UInt32 packets = (UInt32)(need > c->pending.size() ? need - c->pending.size() : 1);
            AudioBufferList in = {1, {{1, 0, nullptr}}};
            OSStatus s = inInputDataProc(c, &packets, &in, nullptr, inInputDataProcUserData);
            if (s || !packets || !in.mBuffers[0].mData) {
                exhausted = true;
                break;
            }
            const float* src = (const float*)in.mBuffers[0].mData;
            c->pending.insert(c->pending.end(), src, src + packets);
        }
        if (c->pending.size() < i + 1 + (needNext ? 1 : 0)) break;
        float a = c->pending[i];
        dst[made++] = needNext ? (float)(a + frac * (c->pending[i + 1] - a)) : a;
        c->position += c->step;
        size_t used = (size_t)c->position;
        if (used > 0 && used <= c->pending.size()) {
            c->pending.erase(c->pending.begin(), c->pending.begin() + (long)used);
            c->position -= (double)used;
        }
    }
    *ioOutputDataPacketSize = made;
    out.mDataByteSize = made * sizeof(float);
    return 0;
}

void SimDeleteConverter(AudioConverterRef converter)
{
    delete converter;
}
