// The work of one frame: received audio, tones, the N-1 conference mix, the loop test.
#include <cstring>

#include "audio/audioio/audio_io_service.h"
#include "sdk/common/log/debug.h"

void AudioIo::AudioExec(IAudioExec*)
{
    if (!phone) return;
    const unsigned inCount = frameSamples8k * kRates[captureRateIndex] / 8000;
    const unsigned outCount = frameSamples8k * kRates[playbackRateIndex] / 8000;
    if (inCount > AudioIoChannel::kReceiveCapacity || outCount > AudioIoChannel::kReceiveCapacity) return;
    const i16* mic = phone->GetInputFrame();
    i16* out = phone->GetOutputFrame();
    if (!mic || !out) return;

    bool received = false;
    unsigned activeCount = 0;
    for (unsigned i = 0; i < slotsUsed; i++) {
        if (!slots[i].channel || !slots[i].active) continue;
        activeCount++;
        if (slots[i].channel->ReceiveFrame()) received = true;
    }

    const bool toneAtStart = tones.InProgress();
    const unsigned f = tones.Flags();
    const bool toNetwork = f & (TONE_PEER | TONE_BOTH);
    const bool toSpeaker = !((f & TONE_PEER) && !(f & TONE_BOTH));
    const bool autoOff = received && (f & TONE_AUTOOFF);
    ToneState state = tones.state;

    // Towards the network.
    memcpy(outgoing, mic, inCount * sizeof(i16));
    if (toneAtStart && toNetwork) {
        ToneState network = tones.state;
        if (autoOff) tones.AutoOff(network);
        tones.Run(network, outgoing, inCount, 16000 / kRates[captureRateIndex], false);
        state = network;
    }
    if (micMute) memset(outgoing, 0, inCount * sizeof(i16));

    // Each channel sends the local signal and every other party (N-1).
    if (activeCount > 1) {
        mix.Start(outgoing, inCount);
        for (unsigned j = 0; j < slotsUsed; j++)
            if (slots[j].channel && slots[j].active) mix.Add(slots[j].channel->GetReceiveSamplesCodecRate());
    }
    for (unsigned i = 0; i < slotsUsed; i++) {
        if (!slots[i].channel || !slots[i].active) continue;
        if (activeCount == 1) {
            slots[i].channel->SendFrame(outgoing);
            continue;
        }
        mix.Without(slots[i].channel->GetReceiveSamplesCodecRate(), mixed);
        slots[i].channel->SendFrame(mixed);
    }

    // Towards the loudspeaker: every party.
    memset(out, 0, outCount * sizeof(i16));
    if (activeCount) {
        mix.Start(nullptr, outCount);
        for (unsigned j = 0; j < slotsUsed; j++)
            if (slots[j].channel && slots[j].active) mix.Add(slots[j].channel->GetReceiveSamples());
        mix.Result(out);
    }

    if (loopApplied) {
        if (toneAtStart && toSpeaker) {
            memset(loopBuffer, 0, sizeof loopBuffer);
            memset(out, 0, outCount * sizeof(i16));
        } else {
            // The loudspeaker plays the microphone one second late.
            const unsigned playSpan = kRates[playbackRateIndex], captureSpan = kRates[captureRateIndex];
            for (unsigned n = 0; n < outCount; n++) out[n] = loopBuffer[(loopPosition + n) % playSpan];
            for (unsigned n = 0; n < inCount; n++) loopBuffer[(loopPosition + n) % captureSpan] = mic[n];
            loopPosition = (loopPosition + inCount) % captureSpan;
        }
    }

    if (toneAtStart && toSpeaker) {
        ToneState speaker = tones.state;
        if (autoOff) tones.AutoOff(speaker);
        tones.Run(speaker, out, outCount, 16000 / kRates[playbackRateIndex], (f & TONE_PEER) && (f & TONE_BOTH));
        state = speaker;
    }
    tones.state = state;
    if (speakerMute) memset(out, 0, outCount * sizeof(i16));

    if (toneAtStart && !tones.InProgress()) PostUpdate();
}

void AudioIo::StartDualTones(unsigned toneFlags, unsigned toneCount, const DualTone* records)
{
    if (toneCount && !records) return;
    if (tones.Start(toneFlags, toneCount, records)) PostUpdate();
}

void AudioIo::StopDualTones()
{
    if (tones.Stop(started)) PostUpdate();
}

void AudioIo::LoopTest(bool on)
{
    loopPosition = 0;
    memset(loopBuffer, 0, sizeof loopBuffer);
    if (on == static_cast<bool>(loopRequested) || ShutDown()) return;
    loopRequested = on;
    PostUpdate();
}
