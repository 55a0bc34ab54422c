#include <cmath>
#include <cstring>

#include "bench/audio/audioio/audio_io_bench.h"
#include "media/codecs/g722.h"

ConferenceInput::ConferenceInput() : microphone(kPacketFrames * 320)
{
    G722State encoder;
    for (int p = 0; p < kParties; p++) {
        std::vector<i16> pcm(kPacketFrames * 320);
        for (size_t i = 0; i < pcm.size(); i++)
            pcm[i] = static_cast<i16>(3000 * std::sin(2 * M_PI * (300 + 150 * p) * static_cast<double>(i) / 16000));
        G722EncoderInit(&encoder);
        packets[p].resize(kPacketFrames * 160);
        G722Encode(pcm.data(), packets[p].data(), static_cast<i32>(pcm.size()), &encoder);
    }
    for (size_t i = 0; i < microphone.size(); i++)
        microphone[i] = static_cast<i16>(2000 * std::sin(2 * M_PI * 2000 * static_cast<double>(i) / 16000));
}

struct ReferenceConference::Impl {
    const ConferenceInput& input;
    G722DecoderState decoders[kParties];
    G722State encoders[kParties];
    i16 decoded[kParties][320];
    i16 mixed[320];
    i16 speaker[320];
    u8 sent[kParties][160];
    int frame = 0;
};

ReferenceConference::ReferenceConference(const ConferenceInput& input) : impl(new Impl{input, {}, {}, {}, {}, {}, {}})
{
    for (int p = 0; p < kParties; p++) {
        G722DecoderInit(&impl->decoders[p], false);
        G722EncoderInit(&impl->encoders[p]);
    }
}

ReferenceConference::~ReferenceConference() = default;

namespace {

i16 Saturate(i32 v)
{
    return static_cast<i16>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

}  // namespace

void ReferenceConference::Frame()
{
    Impl& m = *impl;
    const i16* mic = m.input.microphone.data() + m.frame * 320;
    for (int p = 0; p < kParties; p++) {
        const u8* packet = m.input.packets[p].data() + m.frame * 160;
        for (int i = 0; i < 160; i++) G722DecodeByte(&m.decoders[p], 1, packet[i], m.decoded[p] + 2 * i);
    }
    for (int p = 0; p < kParties; p++) {
        for (int n = 0; n < 320; n++) {
            i32 sum = mic[n];
            for (int q = 0; q < kParties; q++)
                if (q != p) sum += m.decoded[q][n];
            m.mixed[n] = Saturate(sum);
        }
        G722Encode(m.mixed, m.sent[p], 320, &m.encoders[p]);
    }
    for (int n = 0; n < 320; n++) {
        i32 sum = 0;
        for (int q = 0; q < kParties; q++) sum += m.decoded[q][n];
        m.speaker[n] = Saturate(sum);
    }
    m.frame = (m.frame + 1) % kPacketFrames;
}
