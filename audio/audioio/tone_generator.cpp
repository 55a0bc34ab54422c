#include "audio/audioio/tone_generator.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// 32768 x 2^(i / 16), i = 0..16.
constexpr int kPow2[17] = {32768, 34219, 35734, 37316, 38968, 40693, 42495, 44376, 46341,
                           48393, 50535, 52773, 55109, 57549, 60097, 62757, 65536};

struct SineTable {
    int t[129];
    SineTable()
    {
        for (int i = 0; i < 129; i++) {
            long v = std::lround(32768.0 * std::sin(2.0 * M_PI * i / 128.0));
            t[i] = v > 32767 ? 32767 : (v < -32768 ? -32768 : static_cast<int>(v));
        }
    }
};

const SineTable& Sines()
{
    static const SineTable table;
    return table;
}

constexpr u32 kStepPerHz = 268435;  // 2^32 / 16000, truncated
constexpr unsigned kInitialCapacity = 16;

}  // namespace

u16 DbToLinear(int x)
{
    // A base-2 exponent with 16 fraction bits: x / 1536 = x x 21846 / 2^15 / 65536 + 42 x / 65536.
    const int e = ((x * 21846) >> 15) + 42 * x;
    const int n = -(e >> 16);
    if (n > 15) return 0;
    const int i = (e >> 12) & 15;
    const int frac = (e * 16) & 0xFFFF;
    const int value = kPow2[i] + (((kPow2[i + 1] - kPow2[i]) * frac) >> 16);
    return static_cast<u16>((static_cast<i64>(32768 >> n) * value + 16384) >> 15);
}

u16 ToneLevelGain(int level)
{
    if (level < -30207) return 0;
    if (level > 2559) return 0x8000;
    return DbToLinear(level - 2560);
}

u16 ToneDepthGain(int depth)
{
    if (depth < -31231) return 0;
    if (depth > 1535) return 0x8000;
    return DbToLinear(depth - 1536);
}

int ToneSine(u32 phase)
{
    const int* t = Sines().t;
    const u32 h = phase >> 16;
    const u32 index = h >> 9;
    const int frac = static_cast<int>((h * 128) & 0xFFFF);
    return t[index] + (((t[index + 1] - t[index]) * frac) >> 16);
}

ToneGenerator::ToneGenerator() : records(new DualTone[kInitialCapacity]), capacity(kInitialCapacity)
{
    Sines();  // built here, not in the first frame
}

ToneGenerator::~ToneGenerator()
{
    delete[] records;
}

void ToneGenerator::Discard()
{
    count = 0;
    state = ToneState();
}

bool ToneGenerator::Start(unsigned newFlags, unsigned n, const DualTone* tones)
{
    const bool wasPlaying = InProgress();
    // A sequence that plays is replaced by one with other flags or a loop; records of sequences
    // that have ended are not played again. Either way the new records start at the front.
    const bool append = wasPlaying && !(newFlags & TONE_LOOP) && newFlags == flags && state.index < count;
    if (append) {
        // Keep the records not yet played at the front; the new ones follow them.
        memmove(records, records + state.index, (count - state.index) * sizeof(DualTone));
        count -= state.index;
        state.index = 0;
    } else {
        Discard();
    }
    if (n > kMaxRecords - count) n = kMaxRecords - count;
    if (count + n > capacity) {
        unsigned grown = capacity;
        while (grown < count + n) grown *= 2;
        DualTone* larger = new (std::nothrow) DualTone[grown];
        if (!larger) return InProgress() != wasPlaying;
        memcpy(larger, records, count * sizeof(DualTone));
        delete[] records;
        records = larger;
        capacity = grown;
    }
    flags = newFlags;
    if (n) memcpy(records + count, tones, n * sizeof(DualTone));
    count += n;
    if (!append && count != 0) Load(state);
    return InProgress() != wasPlaying;
}

bool ToneGenerator::Stop(bool deviceStarted)
{
    if (!InProgress()) return false;
    state.index = count;
    state.on = 0;
    if (state.last != 0 && deviceStarted) {
        state.remaining = 1;
        return false;
    }
    EndNow();
    return true;
}

void ToneGenerator::EndNow()
{
    state.remaining = 0;
    state.last = 0;
    state.phase0 = state.phase1 = 0;
}

bool ToneGenerator::Finishing() const
{
    return !state.on && state.index >= count && state.remaining == 1;
}

void ToneGenerator::AutoOff(ToneState& s) const
{
    s.on = 0;
    s.index = count;
    if (s.last != 0) {
        s.remaining = 1;
    } else {
        s.remaining = 0;
        s.phase0 = s.phase1 = 0;
    }
}

void ToneGenerator::Load(ToneState& s) const
{
    if (s.index >= count) {
        // Finish the last waveform to its zero crossing, then end.
        s.remaining = s.last != 0 ? 1 : 0;
        return;
    }
    const DualTone& r = records[s.index];
    s.on = r.onTimeMs != 0;
    s.remaining = static_cast<u32>(s.on ? r.onTimeMs : r.offTimeMs) * 16;
    s.step0 = r.frequency0 * kStepPerHz;
    s.step1 = r.frequency1 * kStepPerHz;
    s.gain0 = ToneLevelGain(r.level0);
    s.gain1 = (flags & TONE_MODULATE) ? ToneDepthGain(r.level1 - r.level0) : ToneLevelGain(r.level1);
}

void ToneGenerator::Next(ToneState& s) const
{
    if (s.index < count) {
        s.index++;
        // Only a sequence that just ran out restarts; a stopped or switched-off one ends.
        if (s.index == count && (flags & TONE_LOOP)) s.index = (records[0].onTimeMs == 0 && count > 1) ? 1 : 0;
    }
    Load(s);
}

int ToneGenerator::Sample(ToneState& s, unsigned step, bool quarter) const
{
    s.phase0 += step * s.step0;
    s.phase1 += step * s.step1;
    const i64 a = ToneSine(s.phase0);
    const i64 b = ToneSine(s.phase1);
    const i64 g0 = quarter ? s.gain0 >> 2 : s.gain0;
    const i64 g1 = quarter ? s.gain1 >> 2 : s.gain1;
    i64 h;
    if (flags & TONE_MODULATE)
        h = ((((b * g1) >> 15) - g1 + 32768) * a >> 15) * g0;
    else
        h = a * g0 + b * g1;
    if (h >= (i64{1} << 30)) return 32767;
    if (h < -(i64{1} << 30)) return -32768;
    return static_cast<int>(h >> 15);
}

void ToneGenerator::Run(ToneState& s, i16* samples, unsigned n, unsigned step, bool quarter) const
{
    const bool passthrough = flags & TONE_PASSTHROUGH;
    for (unsigned i = 0; i < n && s.remaining; i++) {
        if (s.on || s.last != 0) {
            const int v = Sample(s, step, quarter);
            samples[i] = static_cast<i16>(v);
            if (s.on) {
                s.last = static_cast<i16>(v);
                if (s.remaining > step) {
                    s.remaining -= step;
                    continue;
                }
                s.on = 0;
                const u16 off = records[s.index].offTimeMs;
                if (off != 0 && v == 0) s.phase0 = s.phase1 = 0;
                if (off == 0)
                    Next(s);
                else
                    s.remaining = static_cast<u32>(off) * 16;
                continue;
            }
            // The burst is over: stop at the first sample on the other side of zero.
            if ((s.last < 0 && v >= 0) || (s.last > 0 && v <= 0)) {
                s.last = 0;
                s.phase0 = s.phase1 = 0;
            }
        } else if (!passthrough) {
            samples[i] = 0;
        }
        if (s.remaining > step)
            s.remaining -= step;
        else
            Next(s);
    }
}
