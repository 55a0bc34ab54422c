#include "media/codecs/resampler.h"

#include <cstring>

#include "media/codecs/resampler_kernels.h"
#include "media/codecs/resampler_tables.h"

namespace {

using namespace resampler_kernels;

// One block of a conversion: `inputs` samples in; after writing input afterInput[j] (0-based),
// output j is taken with filters[j].
struct DownProgram {
    u16 n;  // history length
    u8 inputs;
    u8 outputs;
    u8 afterInput[3];
    Filter filters[3];
};

const DownProgram kDownPrograms[kResamplerTypes] = {
    {33, 2, 1, {0}, {{kDown0, Kernel::OddSymmetric}}},
    {49, 3, 1, {0}, {{kDown1, Kernel::OddSymmetric}}},
    {65, 4, 1, {0}, {{kDown2, Kernel::OddSymmetric}}},
    {97, 6, 1, {0}, {{kDown3, Kernel::OddSymmetric}}},
    {24, 3, 2, {0, 1}, {{kDown4First, Kernel::General}, {kDown4Second, Kernel::EvenSymmetric}}},
    {24, 4, 3, {0, 1, 2}, {{kDown5[0], Kernel::General}, {kDown5[1], Kernel::General}, {kDown5[2], Kernel::General}}},
    {48, 8, 3, {0, 2, 5}, {{kDown6[0], Kernel::General}, {kDown6[1], Kernel::General}, {kDown6[2], Kernel::General}}},
};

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

inline void Write(i16* history, u16* pos, u16 n, i16 x)
{
    history[*pos] = x;
    if (++*pos == n)
        *pos = 0;
}

// lin[k] = the k-th oldest sample.
inline void Linearise(const i16* history, u16 pos, u16 n, i16* lin)
{
    memcpy(lin, history + pos, size_t(n - pos) * sizeof(i16));
    memcpy(lin + (n - pos), history, size_t(pos) * sizeof(i16));
}

}  // namespace

void ResamplerDownInit(ResamplerDownState* state, u16 type)
{
    state->type = type;
    state->pos = 0;
    if (type < kResamplerTypes)
        memset(state->history, 0, kDownPrograms[type].n * sizeof(i16));
}

void ResamplerDown(ResamplerDownState* state, const i16* in, u16 outCount, i16* out)
{
    if (state->type >= kResamplerTypes)
        return;
    const DownProgram& p = kDownPrograms[state->type];
    i16 lin[kResamplerDownHistory];
    i16 block[8];
    i16 result[3];
    for (u32 produced = 0; produced + p.outputs <= outCount; produced += p.outputs) {
        // The whole block is read before any output is stored, so out may alias in.
        memcpy(block, in, p.inputs * sizeof(i16));
        in += p.inputs;
        u8 next = 0;
        for (u8 i = 0; i < p.inputs; i++) {
            Write(state->history, &state->pos, p.n, block[i]);
            if (next < p.outputs && p.afterInput[next] == i) {
                Linearise(state->history, state->pos, p.n, lin);
                result[next] = Apply(p.filters[next], lin, p.n);
                next++;
            }
        }
        memcpy(out + produced, result, p.outputs * sizeof(i16));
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
    const UpProgram& p = kUpPrograms[state->type];
    i16 lin[kResamplerUpHistory];
    i16 block[3];
    for (u32 used = 0; used + p.inputs <= inCount; used += p.inputs) {
        // Read the block's inputs first: in place, the outputs run over the input's head.
        memcpy(block, in + used, p.inputs * sizeof(i16));
        for (u8 i = 0; i < p.inputs; i++) {
            Write(state->history, &state->pos, kResamplerUpHistory, block[i]);
            Linearise(state->history, state->pos, kResamplerUpHistory, lin);
            const UpStep& step = p.steps[i];
            for (u8 b = 0; b < step.count; b++)
                *out++ = Apply(step.branches[b], lin, kResamplerUpHistory);
        }
    }
}
