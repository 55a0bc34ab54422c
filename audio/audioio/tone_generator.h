#pragma once
// The dual-tone generator of the audio service: a list of DualTone records played one after the
// other at 16 kHz phase resolution, with each burst finished at its waveform's next zero
// crossing so that no click is heard. The generator replaces a signal in place: bursts write the
// tone, pauses write silence (or keep the signal with TONE_PASSTHROUGH) and once the tone is over
// the signal passes unchanged.
//
// The per-frame state is a plain record, so that the network and the loudspeaker copies of one
// frame can start from the same state. Core thread; nothing is allocated while running.
#include "audio/audioio/dual_tone.h"

// Q15 gain (0x8000 = 1.0) of an absolute level, and of a modulation depth (level1 - level0).
u16 ToneLevelGain(int level);
u16 ToneDepthGain(int depth);
// 2^(x / 1536) in Q15 for x <= 0: 1536 units of 1/256 dB halve the gain.
u16 DbToLinear(int x);
// The interpolated sine of a 32-bit phase, peak 32767.
int ToneSine(u32 phase);

struct ToneState {
    u32 index = 0;      // current record
    u32 remaining = 0;  // 16 kHz samples left in the segment; 0: no tone
    u32 phase0 = 0, phase1 = 0;
    u32 step0 = 0, step1 = 0;
    u16 gain0 = 0, gain1 = 0;
    i16 last = 0;  // the last generated sample; non-zero while a burst is being finished
    u8 on = 0;     // in a burst
};

class ToneGenerator {
public:
    // More records than this in one sequence are dropped (a request crosses the remote link).
    static constexpr unsigned kMaxRecords = 4096;

    ToneGenerator();
    ~ToneGenerator();
    ToneGenerator(const ToneGenerator&) = delete;
    ToneGenerator& operator=(const ToneGenerator&) = delete;

    // Adds a request: a new sequence (replacing one that plays), or with the same flags, no loop
    // and a sequence still playing, the records appended after the ones not yet played. True
    // when this started or ended a tone (the device may start or stop).
    bool Start(unsigned flags, unsigned count, const DualTone* tones);
    // Ends the sequence; with a started device a burst is finished at its zero crossing. True
    // when the tone ended at once (the device may stop).
    bool Stop(bool deviceStarted);
    // The received media arrived: end the sequence as when its last record was played.
    void AutoOff(ToneState& s) const;
    // Replaces count samples in place; step is 16000 / rate (1 at 16 kHz, 2 at 8 kHz); quarter
    // plays both sines at a quarter of their gain.
    void Run(ToneState& s, i16* samples, unsigned count, unsigned step, bool quarter) const;
    // Only the last waveform is being finished: past the last record, one sample left.
    bool Finishing() const;
    // Ends the tone at once, without finishing its waveform.
    void EndNow();

    bool InProgress() const { return state.remaining != 0; }
    unsigned Flags() const { return flags; }
    unsigned Count() const { return count; }

    ToneState state;  // stored between frames

private:
    void Load(ToneState& s) const;
    void Next(ToneState& s) const;
    int Sample(ToneState& s, unsigned step, bool quarter) const;
    void Discard();

    DualTone* records;
    unsigned capacity;
    unsigned count = 0;
    unsigned flags = 0;
};
