#include <cstring>
#include <vector>

#include "audio/audioio/audio_io.h"
#include "bench/audio/audioio/audio_io_bench.h"
#include "media_io/media_io_settings.h"
#include "sdk/common/loop/iomux.h"
#include "test/audio/audioio/fake_audio_phone.h"

namespace {

class Discard : public UMediaIoChannel {
public:
    void MediaIoRtpSend(const u8*, size_t, u32, int, bool) override { sent++; }
    unsigned sent = 0;
};

}  // namespace

struct ServiceConference::Impl {
    explicit Impl(const ConferenceInput& input) : input(input) {}
    const ConferenceInput& input;
    IoMux* mux = IoMux::Create(false, 0, false);
    MediaIoSettings settings;
    FakeAudioPhone phone;
    Discard sink;
    IAudioIo* io = nullptr;
    std::vector<IAudioIoChannel*> channels;
    int frame = 0;
    u32 timestamp = 0;
};

ServiceConference::ServiceConference(const ConferenceInput& input) : impl(new Impl(input))
{
    Impl& m = *impl;
    m.io = IAudioIo::Create(m.mux, &m.phone, 160, &m.settings);
    m.channels.resize(input.packets.size());
    for (IAudioIoChannel*& ch : m.channels) {
        ch = m.io->CreateChannel(&m.sink);
        m.io->InitializeChannel(ch, 22, false, 20);
        ch->Open();
    }
}

ServiceConference::~ServiceConference()
{
    Impl& m = *impl;
    for (IAudioIoChannel* ch : m.channels) {
        ch->Close();
        delete ch;
    }
    m.mux->RunExecs();
    delete m.io;  // not closed: the stand-in device needs no close
    delete m.mux;
}

void ServiceConference::Frame()
{
    Impl& m = *impl;
    for (size_t p = 0; p < m.channels.size(); p++)
        m.channels[p]->RtpRecv(m.input.packets[p].data() + m.frame * 160, 160, m.timestamp, 0, false);
    memcpy(m.phone.input, m.input.microphone.data() + m.frame * 320, 320 * sizeof(i16));
    m.phone.Frame();
    m.timestamp += 160;
    m.frame = (m.frame + 1) % kPacketFrames;
}
