#include <cstring>

#include "audio/coreaudio/ios_dsp.h"

namespace {

constexpr u32 bit30 = 1u << 30;
constexpr u32 bit31 = 1u << 31;

}  // namespace

OSStatus ios_dsp::CaptureCallback(void* context, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* time,
                                  UInt32 bus, UInt32 frames, AudioBufferList*)
{
    ios_dsp* dsp = (ios_dsp*)context;
    AudioUnit unit = dsp->recordUnit ? dsp->recordUnit : dsp->mainUnit;
    AudioTimeStamp at = *time;
    u32 w = dsp->capture.writeIndex.load(std::memory_order_relaxed);
    for (UInt32 done = 0; done < frames;) {
        UInt32 n = frames - done < scratchSize ? frames - done : scratchSize;
        dsp->scratchList.mNumberBuffers = 1;
        dsp->scratchList.mBuffers[0] = {1, n * (UInt32)sizeof(float), dsp->scratch};
        if (OSStatus s = AudioUnitRender(unit, flags, &at, 1, n, &dsp->scratchList)) {
            dsp->recordFailure.Report(s, bus, frames);
            memset(dsp->scratch, 0, n * sizeof(float));
        }
        w = dsp->capture.Write(w, dsp->scratch, n);
        dsp->capture.writeIndex.store(w, std::memory_order_release);
        at.mSampleTime += n;
        done += n;
    }
    return 0;
}

OSStatus ios_dsp::RenderCallback(void* context, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32,
                                 AudioBufferList* data)
{
    ios_dsp* dsp = (ios_dsp*)context;
    UInt32 frames = 0;
    for (UInt32 b = 0; b < data->mNumberBuffers; b++) frames += data->mBuffers[b].mDataByteSize / sizeof(float);

    u32 x = dsp->handshakeRequest.load(std::memory_order_acquire) ^ dsp->handshakeRenderCopy.load(std::memory_order_relaxed);
    if (x & bit30) {
        dsp->handshakeRenderCopy.fetch_xor(bit30, std::memory_order_relaxed);
        dsp->handshakeAcknowledge.fetch_xor(bit30, std::memory_order_release);
    }

    if (dsp->outputConverter) {
        UInt32 n = frames;
        OSStatus s = AudioConverterFillComplexBuffer(dsp->outputConverter, PlaybackRingProc, dsp, &n, data, nullptr);
        if (s || n != frames) {
            dsp->convertFailure.Report(s, n, frames);
            if (!s && n < frames && data->mNumberBuffers) memset((float*)data->mBuffers[0].mData + n, 0, (frames - n) * sizeof(float));
        }
    } else {
        u32 r = dsp->playback.readIndex.load(std::memory_order_relaxed);
        for (UInt32 b = 0; b < data->mNumberBuffers; b++)
            r = dsp->playback.Read(r, (float*)data->mBuffers[b].mData, data->mBuffers[b].mDataByteSize / sizeof(float));
        dsp->playback.readIndex.store(r, std::memory_order_release);
    }

    x = dsp->handshakeRequest.load(std::memory_order_acquire) ^ dsp->handshakeRenderCopy.load(std::memory_order_relaxed);
    if (x & bit31) {
        dsp->handshakeRenderCopy.fetch_xor(bit31, std::memory_order_relaxed);
        dsp->handshakeAcknowledge.fetch_xor(bit31, std::memory_order_release);
    }
    return 0;
}

OSStatus ios_dsp::PlaybackRingProc(AudioConverterRef, UInt32* packets, AudioBufferList* data,
                                   AudioStreamPacketDescription**, void* context)
{
    ios_dsp* dsp = (ios_dsp*)context;
    u32 r = dsp->playback.readIndex.load(std::memory_order_relaxed);
    u32 n = playbackRingSize - r;
    if (*packets < n) n = *packets;
    u32 next = dsp->playback.Read(r, dsp->renderScratch, n);
    dsp->playback.readIndex.store(next, std::memory_order_release);
    data->mNumberBuffers = 1;
    data->mBuffers[0] = {1, n * (UInt32)sizeof(float), dsp->renderScratch};
    *packets = n;
    return 0;
}

OSStatus ios_dsp::CaptureRingProc(AudioConverterRef, UInt32* packets, AudioBufferList* data,
                                  AudioStreamPacketDescription**, void* context)
{
    ios_dsp* dsp = (ios_dsp*)context;
    u32 r = dsp->capture.readIndex.load(std::memory_order_relaxed);
    // Only what the capture callback has written: past it lies the audio of a ring turn ago.
    u32 n = SampleRing<captureRingSize>::Distance(r, dsp->capture.writeIndex.load(std::memory_order_acquire));
    if (captureRingSize - r < n) n = captureRingSize - r;
    if (*packets < n) n = *packets;
    u32 next = dsp->capture.Read(r, dsp->captureScratch, n);
    dsp->capture.readIndex.store(next, std::memory_order_release);
    data->mNumberBuffers = 1;
    data->mBuffers[0] = {1, n * (UInt32)sizeof(float), dsp->captureScratch};
    *packets = n;
    return 0;
}
