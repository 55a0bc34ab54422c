#include "media/codecs/resampler.h"

#include <cstring>

#include "media/codecs/resampler_kernels.h"
#include "media/codecs/resampler_tables.h"

namespace {

using namespace resampler_kernels;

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

const u16 kDownHistory[kResamplerTypes] = {33, 49, 65, 97, 24, 24, 48};

// Up-sampling: after writing input i of a block, the branches of steps[i] in output order.
struct UpStep {
    u8 count;
    Filter branches[6];
};

struct UpProgram {
    u8 inputs;
    UpStep steps[3];
};

constexpr Filter A{kUpAligned, Kernel::General};
constexpr Filter Half{kUpHalf, Kernel::EvenSymmetric};
constexpr Filter Eighth{kUpEighth, Kernel::General};
constexpr Filter SevenEighths{kUpEighth, Kernel::NewestFirst};
constexpr Filter Sixth{kUpSixth, Kernel::General};
constexpr Filter FiveSixths{kUpSixth, Kernel::NewestFirst};
constexpr Filter Quarter{kUpQuarter, Kernel::General};
constexpr Filter ThreeQuarters{kUpQuarter, Kernel::NewestFirst};
constexpr Filter Third{kUpThird, Kernel::General};
constexpr Filter TwoThirds{kUpThird, Kernel::NewestFirst};
constexpr Filter ThreeEighths{kUpThreeEighths, Kernel::General};
constexpr Filter FiveEighths{kUpThreeEighths, Kernel::NewestFirst};

const UpProgram kUpPrograms[kResamplerTypes] = {
    {1, {{2, {A, Half}}}},
    {1, {{3, {A, Third, TwoThirds}}}},
    {1, {{4, {A, Quarter, Half, ThreeQuarters}}}},
    {1, {{6, {A, Sixth, Third, Half, TwoThirds, FiveSixths}}}},
    {2, {{2, {A, TwoThirds}}, {1, {Third}}}},
    {3, {{2, {A, ThreeQuarters}}, {1, {Half}}, {1, {Quarter}}}},
    {3, {{3, {A, ThreeEighths, ThreeQuarters}}, {3, {Eighth, Half, SevenEighths}}, {2, {Quarter, FiveEighths}}}},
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
    case 0: Down<33>(state, in, blocks, out); break;
    case 1: Down<49>(state, in, blocks, out); break;
    case 2: Down<65>(state, in, blocks, out); break;
    case 3: Down<97>(state, in, blocks, out); break;
    case 4:
    case 5: Down<24>(state, in, blocks, out); break;
    default: Down<48>(state, in, blocks, out); break;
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
    i16 buf[N + kChunk] = {};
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
