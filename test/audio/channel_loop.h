#pragma once
// Two audio channels joined back to back: what one sends arrives at the other, and the test
// reads what the other plays.
#include <functional>
#include <memory>
#include <vector>

#include "audio/audio_io_channel.h"

struct SentPacket {
    std::vector<u8> payload;
    u32 timestamp;
};

// Records what a channel sends and hands it on (or not) to a receiver.
class PacketTap : public UMediaIoChannel {
public:
    void MediaIoRtpSend(const u8* data, size_t len, u32 timestamp, int flag, bool marker) override
    {
        sent.push_back({std::vector<u8>(data, data + len), timestamp});
        if (!receiver || (pass && !pass(sent.size() - 1))) return;
        if (replace && replace(sent.size() - 1)) {
            const std::vector<u8>& r = *replace(sent.size() - 1);
            receiver->RtpRecv(r.data(), r.size(), timestamp, 0, false);
            return;
        }
        receiver->RtpRecv(data, len, timestamp, 0, false);
    }
    std::vector<SentPacket> sent;
    IAudioIoChannel* receiver = nullptr;
    std::function<bool(size_t index)> pass;  // null: every packet passes
    // A payload to deliver instead of the one sent, or null.
    std::function<const std::vector<u8>*(size_t index)> replace;
};

struct ChannelConfig {
    int coder;
    int packetMs;
    unsigned playbackRate;
    unsigned captureRate;
    bool sc = false;
};

inline std::unique_ptr<IAudioIoChannel> OpenChannel(const ChannelConfig& c, UMediaIoChannel* user)
{
    std::unique_ptr<IAudioIoChannel> ch(IAudioIoChannel::Create(nullptr, user));
    ch->Initialize(c.coder, c.sc, c.packetMs, 160, 960, c.playbackRate, c.captureRate, 0);
    ch->Open();
    return ch;
}

// What the receiving channel played, at the playback and the capture rate.
struct Played {
    std::vector<i16> playback;
    std::vector<i16> capture;
    int framesReceived = 0;
};

// Runs input (at the capture rate, whole 20 ms frames) through a sending and a receiving
// channel of the same configuration.
inline Played RunLoop(const ChannelConfig& c, const std::vector<i16>& input, PacketTap& tap)
{
    auto receiver = OpenChannel(c, nullptr);
    auto sender = OpenChannel(c, &tap);
    tap.receiver = receiver.get();
    const size_t in = 160 * c.captureRate / 8000, outA = 160 * c.playbackRate / 8000;
    Played played;
    for (size_t pos = 0; pos + in <= input.size(); pos += in) {
        if (receiver->ReceiveFrame()) played.framesReceived++;
        const i16* a = receiver->GetReceiveSamples();
        const i16* b = receiver->GetReceiveSamplesCodecRate();
        played.playback.insert(played.playback.end(), a, a + outA);
        played.capture.insert(played.capture.end(), b, b + in);
        sender->SendFrame(input.data() + pos);
    }
    tap.receiver = nullptr;
    return played;
}
