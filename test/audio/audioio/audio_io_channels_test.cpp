// Channels of the audio service: the platform device runs exactly while a channel is active, a
// tone plays or the loop test is on; the close waits for the last channel.
#include "test/audio/audioio/audio_io_test_fixture.h"

namespace {

class NullSink : public UMediaIoChannel {
public:
    void MediaIoRtpSend(const u8*, size_t, u32, int, bool) override { sent++; }
    int sent = 0;
};

class AudioIoChannels : public AudioIoTest {};

TEST_F(AudioIoChannels, TheDeviceRunsWhileAChannelIsActive)
{
    Make();
    NullSink sink;
    io->StartDevice(nullptr, nullptr, "mic", 2);
    IAudioIoChannel* a = io->CreateChannel(&sink);
    IAudioIoChannel* b = io->CreateChannel(&sink);
    io->InitializeChannel(a, 2, false, 20);
    io->InitializeChannel(b, 2, false, 20);
    EXPECT_FALSE(phone.running);  // initialised but not opened: nothing needs sound
    phone.calls.clear();
    a->Open();
    b->Open();
    EXPECT_EQ(phone.calls, (std::vector<std::string>{"start mic 16000 16000"}));
    phone.Frame();
    a->Close();
    EXPECT_TRUE(phone.running);
    b->Close();
    EXPECT_FALSE(phone.running);
    // The service closes only after its channels are gone.
    io->Close(&events);
    mux->RunExecs();
    EXPECT_EQ(events.closed, 0);
    delete a;
    EXPECT_EQ(events.closed, 0);
    delete b;
    phone.user->CloseAudioPhoneComplete();
    mux->RunExecs();
    EXPECT_EQ(events.closed, 1);
    EXPECT_EQ(phone.calls.back(), "close");
    delete io;
    io = nullptr;
}

TEST_F(AudioIoChannels, ToneAndLoopTestStartAndStopTheDevice)
{
    Make();
    const DualTone beep = {20, 0, 1000, 0, 0, kToneLevelOff};
    io->StartDualTones(TONE_BOTH, 1, &beep);
    mux->RunExecs();
    EXPECT_TRUE(phone.running);
    for (int i = 0; i < 3; i++) phone.Frame();
    mux->RunExecs();
    EXPECT_FALSE(phone.running);

    io->LoopTest(true);
    mux->RunExecs();
    EXPECT_TRUE(phone.running);
    io->LoopTest(false);
    mux->RunExecs();
    EXPECT_FALSE(phone.running);
}

// A channel of another service is ignored (logged), never written into this one's table.
TEST_F(AudioIoChannels, AChannelThatIsNotOursIsIgnored)
{
    Make();
    NullSink sink;
    std::unique_ptr<IAudioIoChannel> stranger(IAudioIoChannel::Create(nullptr, &sink));
    io->InitializeChannel(stranger.get(), 2, false, 20);
    io->ChannelOpened(stranger.get());
    io->ChannelClosed(stranger.get());
    io->ChannelDestroyed(stranger.get());
    io->InitializeChannel(nullptr, 2, false, 20);
    EXPECT_TRUE(phone.calls.empty());
}

}  // namespace
