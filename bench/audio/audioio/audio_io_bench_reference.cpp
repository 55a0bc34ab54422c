#include <cmath>
#include <cstring>

#include "audio/audioio/conference_mix.h"
#include "bench/audio/audioio/audio_io_bench.h"
#include "media/codecs/g722.h"

ConferenceInput::ConferenceInput(int parties) : packets((size_t)parties), microphone(kPacketFrames * 320)
{
    G722State encoder;
    for (int p = 0; p < parties; p++) {
        std::vector<i16> pcm(kPacketFrames * 320);
        for (size_t i = 0; i < pcm.size(); i++)
            pcm[i] = static_cast<i16>(3000 * std::sin(2 * M_PI * (300 + 50 * p) * static_cast<double>(i) / 16000));
        G722EncoderInit(&encoder);
        packets[(size_t)p].resize(kPacketFrames * 160);
        G722Encode(pcm.data(), packets[(size_t)p].data(), static_cast<i32>(pcm.size()), &encoder);
    }
    for (size_t i = 0; i < microphone.size(); i++)
        microphone[i] = static_cast<i16>(2000 * std::sin(2 * M_PI * 2000 * static_cast<double>(i) / 16000));
}

struct ReferenceConference::Impl {
    explicit Impl(const ConferenceInput& input)
        : input(input), parties(input.packets.size()), decoders(parties), encoders(parties), decoded(parties)
    {
    }
    const ConferenceInput& input;
    size_t parties;
    std::vector<G722DecoderState> decoders;
    std::vector<G722State> encoders;
    std::vector<std::vector<i16>> decoded;
    ConferenceMix mix;
    i16 mixed[320] = {};
    i16 speaker[320] = {};
    u8 sent[160] = {};
    int frame = 0;
};

ReferenceConference::ReferenceConference(const ConferenceInput& input) : impl(new Impl(input))
{
    for (size_t p = 0; p < impl->parties; p++) {
        G722DecoderInit(&impl->decoders[p], false);
        G722EncoderInit(&impl->encoders[p]);
        impl->decoded[p].resize(320);
    }
}

ReferenceConference::~ReferenceConference() = default;

void ReferenceConference::Frame()
{
    Impl& m = *impl;
    const i16* mic = m.input.microphone.data() + m.frame * 320;
    for (size_t p = 0; p < m.parties; p++) {
        const u8* packet = m.input.packets[p].data() + m.frame * 160;
        for (int i = 0; i < 160; i++) G722DecodeByte(&m.decoders[p], 1, packet[i], m.decoded[p].data() + 2 * i);
    }
    // The same mix as the service's: one sum, each party's own part taken out.
    m.mix.Start(mic, 320);
    for (size_t p = 0; p < m.parties; p++) m.mix.Add(m.decoded[p].data());
    for (size_t p = 0; p < m.parties; p++) {
        if (m.parties > 1) m.mix.Without(m.decoded[p].data(), m.mixed);
        G722Encode(m.parties > 1 ? m.mixed : mic, m.sent, 320, &m.encoders[p]);
    }
    m.mix.Start(nullptr, 320);
    for (size_t p = 0; p < m.parties; p++) m.mix.Add(m.decoded[p].data());
    m.mix.Result(m.speaker);
    m.frame = (m.frame + 1) % kPacketFrames;
}
