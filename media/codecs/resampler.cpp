#include "media/codecs/resampler.h"

#include <cstring>

#include "media/codecs/resampler_kernels.h"
#include "media/codecs/resampler_tables.h"

namespace {

using namespace resampler_kernels;

constexpr u16 LongestDown()
{
    u16 n = 0;
    for (u16 v : kResamplerDownLengths)
        n = v > n ? v : n;
    return n;
}

static_assert(LongestDown() == kResamplerDownHistory, "the down-sampler's history fits the longest filter");
static_assert(kResamplerUpLength == kResamplerUpHistory, "the up-sampler's history fits its filters");
static_assert(kMaxTaps == Padded(LongestDown()), "the expanded tap lists fit the longest filter");

// One block of a conversion: `inputs` samples in; after writing input afterInput[j] (0-based),
// output j is taken with filters[j].
struct DownProgram {
    u8 inputs;
    u8 outputs;
    u8 afterInput[3];
    Filter filters[3];
};

const DownProgram kDownPrograms[kResamplerTypes] = {
    {2, 1, {0}, {{kDown0, Kernel::OddSymmetric}}},
    {3, 1, {0}, {{kDown1, Kernel::OddSymmetric}}},
    {4, 1, {0}, {{kDown2, Kernel::OddSymmetric}}},
    {6, 1, {0}, {{kDown3, Kernel::OddSymmetric}}},
    {3, 2, {0, 1}, {{kDown4First, Kernel::General}, {kDown4Second, Kernel::EvenSymmetric}}},
    {4, 3, {0, 1, 2}, {{kDown5[0], Kernel::General}, {kDown5[1], Kernel::General}, {kDown5[2], Kernel::General}}},
    {8, 3, {0, 2, 5}, {{kDown6[0], Kernel::General}, {kDown6[1], Kernel::General}, {kDown6[2], Kernel::General}}},
};

const u16* const kDownHistory = kResamplerDownLengths;

// Up-sampling: after writing input i of a block, the branches of steps[i] in output order.
struct UpStep {
    u8 count;
    Filter branches[6];
};

struct UpProgram {
    u8 inputs;
    UpStep steps[3];
};

// Branch f of a sample after A; the branch at 1 - f is the one at f read newest first.
constexpr Filter Early(const i16* c) { return {c, Kernel::General}; }
constexpr Filter Late(const i16* c) { return {c, Kernel::NewestFirst}; }
constexpr Filter Half(const i16* c) { return {c, Kernel::EvenSymmetric}; }

// Each ratio takes the branches of the interpolator with the matching step (1/2, 1/3, 1/4, 1/6
// or 1/8 of a sample): 2:3 those of 1:3, 3:4 those of 1:4.
const UpProgram kUpPrograms[kResamplerTypes] = {
    {1, {{2, {Early(kUp2Aligned), Half(kUp2Half)}}}},
    {1, {{3, {Early(kUp3Aligned), Early(kUp3Third), Late(kUp3Third)}}}},
    {1, {{4, {Early(kUp4Aligned), Early(kUp4Quarter), Half(kUp4Half), Late(kUp4Quarter)}}}},
    {1,
     {{6,
       {Early(kUp6Aligned), Early(kUp6Sixth), Early(kUp6Third), Half(kUp6Half), Late(kUp6Third), Late(kUp6Sixth)}}}},
    {2, {{2, {Early(kUp3Aligned), Late(kUp3Third)}}, {1, {Early(kUp3Third)}}}},
    {3, {{2, {Early(kUp4Aligned), Late(kUp4Quarter)}}, {1, {Half(kUp4Half)}}, {1, {Early(kUp4Quarter)}}}},
    {3,
     {{3, {Early(kUp8Aligned), Early(kUp8ThreeEighths), Late(kUp8Quarter)}},
      {3, {Early(kUp8Eighth), Half(kUp8Half), Late(kUp8Eighth)}},
      {2, {Early(kUp8Quarter), Late(kUp8ThreeEighths)}}}},
};

// A block's outputs in order: each taken from the window of the block's input `input` with its
// full tap list. Built once from the programs above.
struct Output {
    u8 input;
    Taps taps;
};

struct Flat {
    u8 count;
    Output outputs[8];
};

struct Expanded {
    Flat down[kResamplerTypes];
    Flat up[kResamplerTypes];
};

const Expanded& Kernels()
{
    static const Expanded e = [] {
        Expanded x{};
        for (u16 t = 0; t < kResamplerTypes; t++) {
            const DownProgram& d = kDownPrograms[t];
            for (u8 j = 0; j < d.outputs; j++)
                x.down[t].outputs[x.down[t].count++] = {d.afterInput[j], Expand(d.filters[j], kDownHistory[t])};
            const UpProgram& u = kUpPrograms[t];
            for (u8 i = 0; i < u.inputs; i++)
                for (u8 b = 0; b < u.steps[i].count; b++)
                    x.up[t].outputs[x.up[t].count++] = {i, Expand(u.steps[i].branches[b], kResamplerUpHistory)};
        }
        return x;
    }();
    return e;
}

// Runs whole blocks over a linear buffer whose window for the block's first input starts at w.
template <int N>
inline i16* RunBlocks(const Flat& f, const i16* w, u32 blocks, u32 step, i16* out)
{
    for (u32 b = 0; b < blocks; b++, w += step)
        for (u8 k = 0; k < f.count; k++)
            *out++ = Dot<N>(f.outputs[k].taps, w + f.outputs[k].input);
    return out;
}

// Inputs are taken in chunks of whole blocks of every type (2, 3, 4, 6 and 8 divide it).
constexpr u32 kChunk = 240;

// The ring in time order: lin[k] = the k-th oldest sample.
void Linearise(const i16* ring, u16 pos, u16 n, i16* lin)
{
    memcpy(lin, ring + pos, size_t(n - pos) * sizeof(i16));
    memcpy(lin + (n - pos), ring, size_t(pos) * sizeof(i16));
}

// Writes `count` inputs into the ring as one-by-one writes would; newest = the last n of them.
void Store(i16* ring, u16* pos, u16 n, const i16* newest, u32 count)
{
    u16 end = u16((*pos + count) % n);
    for (u16 k = 0; k < n; k++) {
        u32 at = end + k;
        ring[at >= n ? at - n : at] = newest[k];
    }
    *pos = end;
}

// The filters run over one linear buffer: the n history samples, then the chunk's inputs, so
// the window of the sample written at buffer place p is buf[p - n + 1 .. p].
template <int N>
void Down(ResamplerDownState* state, const i16* in, u32 blocks, i16* out)
{
    const DownProgram& p = kDownPrograms[state->type];
    const Flat& flat = Kernels().down[state->type];
    i16 buf[N + kChunk + 8] = {};  // the tail pads the last windows for the padded taps
    while (blocks > 0) {
        u32 chunkBlocks = blocks < kChunk / p.inputs ? blocks : kChunk / p.inputs;
        u32 count = chunkBlocks * p.inputs;
        Linearise(state->history, state->pos, N, buf);
        memcpy(buf + N, in, count * sizeof(i16));  // read before any output is stored (in place)
        out = RunBlocks<N>(flat, buf + 1, chunkBlocks, p.inputs, out);
        Store(state->history, &state->pos, N, buf + count, count);
        in += count;
        blocks -= chunkBlocks;
    }
}

}  // namespace

void ResamplerDownInit(ResamplerDownState* state, u16 type)
{
    state->type = type;
    state->pos = 0;
    if (type < kResamplerTypes)
        memset(state->history, 0, kDownHistory[type] * sizeof(i16));
}

void ResamplerDown(ResamplerDownState* state, const i16* in, u16 outCount, i16* out)
{
    if (state->type >= kResamplerTypes)
        return;
    u32 blocks = outCount / kDownPrograms[state->type].outputs;
    switch (state->type) {
    case 0: Down<kResamplerDownLengths[0]>(state, in, blocks, out); break;
    case 1: Down<kResamplerDownLengths[1]>(state, in, blocks, out); break;
    case 2: Down<kResamplerDownLengths[2]>(state, in, blocks, out); break;
    case 3: Down<kResamplerDownLengths[3]>(state, in, blocks, out); break;
    case 4: Down<kResamplerDownLengths[4]>(state, in, blocks, out); break;
    case 5: Down<kResamplerDownLengths[5]>(state, in, blocks, out); break;
    default: Down<kResamplerDownLengths[6]>(state, in, blocks, out); break;
    }
}

void ResamplerUpInit(ResamplerUpState* state, u16 type)
{
    state->type = type;
    state->pos = 0;
    memset(state->history, 0, sizeof state->history);
}

void ResamplerUp(ResamplerUpState* state, const i16* in, u16 inCount, i16* out)
{
    if (state->type >= kResamplerTypes)
        return;
    constexpr int N = kResamplerUpHistory;
    const UpProgram& p = kUpPrograms[state->type];
    const Flat& flat = Kernels().up[state->type];
    u32 remaining = inCount / p.inputs * p.inputs;
    i16 buf[N + kChunk + 8] = {};  // the tail pads the last windows for the padded taps
    while (remaining > 0) {
        u32 count = remaining < kChunk ? remaining : kChunk;
        Linearise(state->history, state->pos, N, buf);
        // The chunk is read before its outputs are written: in place, they run over its head.
        memcpy(buf + N, in, count * sizeof(i16));
        out = RunBlocks<N>(flat, buf + 1, count / p.inputs, p.inputs, out);
        Store(state->history, &state->pos, N, buf + count, count);
        in += count;
        remaining -= count;
    }
}
