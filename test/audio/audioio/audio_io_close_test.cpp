// The close of the audio service: it waits for its channels, the platform device's close, its
// posted calls and the device-event users, answers once, and never inside the call that let it
// complete.
#include <functional>

#include "test/audio/audioio/audio_io_test_fixture.h"

namespace {

class NoUser : public UDeviceIo {};

struct Step {
    const char* what;
    std::function<void(IAudioIo* io, FakeAudioPhone& phone)> run;
    bool closed;  // CloseAudioIoComplete has come once the loop ran after the step
};

struct Case {
    const char* name;
    bool withPhone;
    std::vector<Step> steps;
};

NoUser remoteUser;
IAudioIoChannel* channel = nullptr;

const Case cases[] = {
    {"without a platform device", false, {{"Close", [](IAudioIo* io, FakeAudioPhone&) { io->Close(nullptr); }, true}}},
    {"after the platform device closed",
     true,
     {
         {"Close", [](IAudioIo* io, FakeAudioPhone&) { io->Close(nullptr); }, false},
         {"Close again", [](IAudioIo* io, FakeAudioPhone&) { io->Close(nullptr); }, false},
         {"CloseAudioPhoneComplete", [](IAudioIo*, FakeAudioPhone& p) { p.user->CloseAudioPhoneComplete(); }, true},
     }},
    {"after the last device-event user left",
     true,
     {
         {"AddDeviceIoUser", [](IAudioIo* io, FakeAudioPhone&) { io->AddDeviceIoUser(&remoteUser); }, false},
         {"Close", [](IAudioIo* io, FakeAudioPhone&) { io->Close(nullptr); }, false},
         {"CloseAudioPhoneComplete", [](IAudioIo*, FakeAudioPhone& p) { p.user->CloseAudioPhoneComplete(); }, false},
         {"RemoveDeviceIoUser", [](IAudioIo* io, FakeAudioPhone&) { io->RemoveDeviceIoUser(&remoteUser); }, true},
     }},
    {"after the last channel went",
     true,
     {
         {"CreateChannel", [](IAudioIo* io, FakeAudioPhone&) { channel = io->CreateChannel(nullptr); }, false},
         {"Close", [](IAudioIo* io, FakeAudioPhone&) { io->Close(nullptr); }, false},
         {"LoopTest", [](IAudioIo* io, FakeAudioPhone&) { io->LoopTest(true); }, false},
         {"delete channel", [](IAudioIo*, FakeAudioPhone&) { delete channel; }, false},
         {"CloseAudioPhoneComplete", [](IAudioIo*, FakeAudioPhone& p) { p.user->CloseAudioPhoneComplete(); }, true},
     }},
};

class AudioIoClose : public AudioIoTest, public testing::WithParamInterface<Case> {};

TEST_P(AudioIoClose, CompletesOnceFromALaterPass)
{
    const Case& c = GetParam();
    Make(c.withPhone);
    for (const Step& step : c.steps) {
        events.calls.Call([&] { step.run(io, phone); });
        EXPECT_TRUE(events.calls.NoneInside()) << step.what;
        for (int i = 0; i < 10 && mux->HasQueuedCalls(); i++) mux->RunExecs();
        EXPECT_EQ(events.closed, step.closed ? 1 : 0) << "after " << step.what;
    }
    int closes = 0;
    for (const std::string& call : phone.calls) closes += call == "close";
    EXPECT_EQ(closes, c.withPhone ? 1 : 0) << "the platform device is closed once";
    EXPECT_TRUE(phone.calls.empty() || phone.calls.back() == "close") << "nothing starts the device during the close";
    delete io;
    io = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Cases, AudioIoClose, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string n;
                             for (const char* p = info.param.name; *p; p++)
                                 if (isalnum((unsigned char)*p)) n += *p;
                             return n;
                         });

}  // namespace
