// The frame work of the audio service over real codec channels: the N-1 conference mix, the
// loudspeaker mix, the loop test and the directions of a tone.
#include <cmath>

#include "test/audio/audioio/audio_io_test_fixture.h"
#include "test/audio/audioio/tone_measure.h"
#include "test/audio/channel_loop.h"

namespace {

constexpr unsigned kFrame = 320;  // 20 ms at 16 kHz

void Sine(i16* out, unsigned n, double f, double amplitude, unsigned start)
{
    for (unsigned i = 0; i < n; i++)
        out[i] = static_cast<i16>(std::lround(amplitude * std::sin(2 * M_PI * f * (start + i) / 16000)));
}

// One party of a conference: a far end that sends a tone into the service's channel, and a far
// end that decodes what the service's channel sends.
struct Party {
    double frequency;
    PacketTap toService;   // the far end's packets, handed to the service's channel
    PacketTap fromService; // the service channel's packets, handed to the listener
    std::unique_ptr<IAudioIoChannel> talker, listener;
    IAudioIoChannel* channel = nullptr;
    std::vector<i16> heard;
};

class AudioIoFrame : public AudioIoTest {
protected:
    void Open(Party& p)
    {
        const ChannelConfig g711u = {2, 20, 16000, 16000};
        p.listener = OpenChannel(g711u, nullptr);
        p.fromService.receiver = p.listener.get();
        p.talker = OpenChannel(g711u, &p.toService);
        p.channel = io->CreateChannel(&p.fromService);
        p.toService.receiver = p.channel;
        io->InitializeChannel(p.channel, 2, false, 20);
        p.channel->Open();
    }
};

TEST_F(AudioIoFrame, EachPartyHearsTheOthersAndTheMicrophoneButNotItself)
{
    Make();
    Party parties[3];
    const double frequencies[3] = {500, 800, 1300};
    const double amplitude = 5000, micFrequency = 2000, micAmplitude = 4000;
    for (int i = 0; i < 3; i++) {
        parties[i].frequency = frequencies[i];
        Open(parties[i]);
    }
    std::vector<i16> speaker;
    i16 frame[kFrame];
    const unsigned frames = 100;
    for (unsigned n = 0; n < frames; n++) {
        for (Party& p : parties) {
            Sine(frame, kFrame, p.frequency, amplitude, n * kFrame);
            p.talker->SendFrame(frame);
        }
        Sine(phone.input, kFrame, micFrequency, micAmplitude, n * kFrame);
        phone.Frame();
        speaker.insert(speaker.end(), phone.output, phone.output + kFrame);
        for (Party& p : parties) {
            p.listener->ReceiveFrame();
            p.heard.insert(p.heard.end(), p.listener->GetReceiveSamples(), p.listener->GetReceiveSamples() + kFrame);
        }
    }
    // The last second, past the jitter buffers' start.
    const size_t from = (frames - 50) * kFrame, to = frames * kFrame;
    for (const Party& p : parties) {
        EXPECT_NEAR(Db(ToneAmplitude(speaker.data(), from, to, p.frequency) / amplitude), 0, 0.5) << p.frequency;
        EXPECT_NEAR(Db(ToneAmplitude(p.heard.data(), from, to, micFrequency) / micAmplitude), 0, 0.5) << p.frequency;
        for (const Party& other : parties) {
            const double level = ToneAmplitude(p.heard.data(), from, to, other.frequency);
            if (&other == &p)
                EXPECT_LT(Db(level / amplitude), -40) << p.frequency << " hears itself";
            else
                EXPECT_NEAR(Db(level / amplitude), 0, 0.5) << p.frequency << " hearing " << other.frequency;
        }
    }
    EXPECT_LT(Db(ToneAmplitude(speaker.data(), from, to, micFrequency) / micAmplitude), -40);
    for (Party& p : parties) {
        p.channel->Close();
        delete p.channel;
    }
}

TEST_F(AudioIoFrame, SumsBeyondFullScaleAreClipped)
{
    Make();
    Party parties[3];
    for (Party& p : parties) {
        p.frequency = 0;
        Open(p);
    }
    i16 frame[kFrame];
    i16 lowest = 0, highest = 0;
    for (unsigned n = 0; n < 60; n++) {
        for (Party& p : parties) {
            Sine(frame, kFrame, 400, 16000, n * kFrame);  // half scale: 32000 on the wire
            p.talker->SendFrame(frame);
        }
        Sine(phone.input, kFrame, 400, 16000, n * kFrame);
        phone.Frame();
        for (unsigned i = 0; i < kFrame; i++) {
            lowest = std::min(lowest, phone.output[i]);
            highest = std::max(highest, phone.output[i]);
        }
    }
    // Three in-phase parties of about 16000 sum beyond 32767 and must not wrap around.
    EXPECT_EQ(highest, 32767);
    EXPECT_EQ(lowest, -32768);
    for (Party& p : parties) {
        p.channel->Close();
        delete p.channel;
    }
}

TEST_F(AudioIoFrame, TheLoopTestPlaysTheMicrophoneOneSecondLate)
{
    Make();
    io->Mute(true, false);  // the loop takes the microphone before the mute
    io->LoopTest(true);
    mux->RunExecs();
    ASSERT_TRUE(phone.running);
    std::vector<i16> mic, played;
    for (unsigned n = 0; n < 100; n++) {
        for (unsigned i = 0; i < kFrame; i++) phone.input[i] = static_cast<i16>((n * kFrame + i) % 30000 + 1);
        mic.insert(mic.end(), phone.input, phone.input + kFrame);
        phone.Frame();
        played.insert(played.end(), phone.output, phone.output + kFrame);
    }
    for (size_t i = 0; i < 16000; i++) ASSERT_EQ(played[i], 0) << i;
    for (size_t i = 16000; i < played.size(); i++) ASSERT_EQ(played[i], mic[i - 16000]) << i;
    io->LoopTest(false);
    mux->RunExecs();
}

struct DirectionCase {
    unsigned flags;
    bool network, speaker;
    double speakerGain;
};

TEST_F(AudioIoFrame, ATonePlaysTowardsTheDirectionsItsFlagsName)
{
    const DirectionCase cases[] = {
        {TONE_PEER, true, false, 0},
        {TONE_BOTH, true, true, 1},
        {TONE_PEER | TONE_BOTH, true, true, 0.25},
        {0, false, true, 1},
    };
    for (const DirectionCase& c : cases) {
        SCOPED_TRACE(c.flags);
        Make();
        Party party;
        party.frequency = 0;
        Open(party);
        const DualTone tone = {1000, 0, 1000, 0, 0, kToneLevelOff};  // 0 dB: 10 dB below full scale
        io->StartDualTones(c.flags, 1, &tone);
        std::vector<i16> speaker;
        for (unsigned n = 0; n < 30; n++) {
            phone.Frame();
            speaker.insert(speaker.end(), phone.output, phone.output + kFrame);
            party.listener->ReceiveFrame();
            party.heard.insert(party.heard.end(), party.listener->GetReceiveSamples(),
                               party.listener->GetReceiveSamples() + kFrame);
        }
        const double full = 32767 * std::pow(2.0, -2560.0 / 1536);
        const double atSpeaker = ToneAmplitude(speaker.data(), 0, speaker.size(), 1000);
        const double atNetwork = ToneAmplitude(party.heard.data(), 10 * kFrame, party.heard.size(), 1000);
        if (c.speaker)
            EXPECT_NEAR(Db(atSpeaker / (full * c.speakerGain)), 0, 0.5);
        else
            EXPECT_LT(atSpeaker, 1);
        if (c.network)
            EXPECT_NEAR(Db(atNetwork / full), 0, 0.5);
        else
            EXPECT_LT(atNetwork, 1);
        party.channel->Close();
        delete party.channel;
        mux->RunExecs();
        CloseService();
        events.closed = 0;
    }
}

}  // namespace
