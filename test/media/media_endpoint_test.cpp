#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appsharing/endpoint/app_sharing_endpoint.h"
#include "media/app_sharing_container.h"
#include "media/audio_endpoint.h"
#include "test/sdk/common/logged_lines.h"

namespace {

// Records what the endpoint calls on its channel.
class Channel : public UMediaEndpoint {
public:
    void RtpRecv(const byte* data, int len, u32 timestamp, i16 diff, bool marker) override
    {
        calls.push_back("RtpRecv " + std::to_string(len) + " " + std::to_string(timestamp) + " " +
                        std::to_string(diff) + " " + std::to_string(marker));
        lastData = data;
    }
    void RtpSendResult(unsigned, unsigned, unsigned) override { calls.push_back("RtpSendResult"); }
    void RtpSend(const byte* data, int len, u32 timestamp, i16 gap, bool marker) override
    {
        calls.push_back("RtpSend " + std::to_string(len) + " " + std::to_string(timestamp) + " " + std::to_string(gap) +
                        " " + std::to_string(marker));
        lastData = data;
    }
    void RtcpSend(const byte*, int) override { calls.push_back("RtcpSend"); }
    void SctpRecv(const byte* data, int len) override
    {
        calls.push_back("SctpRecv " + std::to_string(len));
        lastData = data;
    }
    void SctpRecvAck(unsigned) override { calls.push_back("SctpRecvAck"); }
    void EndpointEvent(uintptr_t, uintptr_t, uintptr_t, uintptr_t) override { calls.push_back("EndpointEvent"); }
    void SctpSend(const byte* data, int len, unsigned number) override
    {
        calls.push_back("SctpSend " + std::to_string(len) + " " + std::to_string(number));
        lastData = data;
    }
    u16 GetRtpSequence() override { return 0; }
    void SendFullIntraRequest(bool) override { calls.push_back("SendFullIntraRequest"); }
    void MediaEvent(unsigned, void*) override { calls.push_back("MediaEvent"); }

    std::vector<std::string> calls;
    const byte* lastData = nullptr;
};

std::vector<std::string> statsLines(LoggedLines& log)
{
    std::vector<std::string> out;
    for (auto& l : log.Take())
        if (l.find("::AudioEndpoint stats") != std::string::npos) out.push_back(l);
    return out;
}

TEST(AudioEndpoint, PassesPayloadsAndCountsSequenceDifferences)
{
    Channel ch;
    LoggedLines log;
    byte data[40] = {};
    {
        AudioEndpoint ep(22, &ch, nullptr);
        i16 diffs[] = {1, 3, -2, 0};
        for (i16 d : diffs) ep.Recv(data, 40, 160, d, true);
        EXPECT_EQ(std::vector<std::string>({"RtpRecv 40 160 1 1", "RtpRecv 40 160 3 1", "RtpRecv 40 160 -2 1",
                                            "RtpRecv 40 160 0 1"}),
                  ch.calls);
        EXPECT_EQ(data, ch.lastData);
        EXPECT_EQ(4u, ep.packets);
        EXPECT_EQ(2u, ep.lostEvents);
        EXPECT_EQ(4, ep.lostSum);
        EXPECT_EQ(1u, ep.oooEvents);
        EXPECT_EQ(-2, ep.oooSum);
        EXPECT_EQ(160u, ep.bytes);
        EXPECT_NE(0u, ep.firstPacketMs);

        ch.calls.clear();
        ep.Send(data, 20, 320, 5, 3, true);
        EXPECT_EQ(std::vector<std::string>({"RtpSend 20 320 0 0"}), ch.calls);

        // Same millisecond for first and last packet: bit rate 0.
        ep.firstPacketMs = ep.lastPacketMs = 1000;
    }
    std::vector<std::string> lines = statsLines(log);
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("stats seq=4 ooo(1)=-2 lost(2)=4 bitrate(160,0)=0 kbps")) << lines[0];

    {
        AudioEndpoint ep(1, &ch, nullptr);
        ep.Recv(data, 40, 0, 0, false);
        ep.firstPacketMs = 5000;
        ep.lastPacketMs = 5020;
    }
    lines = statsLines(log);
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("bitrate(40,20)=16 kbps")) << lines[0];

    // Deleted before any packet: nothing logged.
    { AudioEndpoint ep(1, &ch, nullptr); }
    EXPECT_TRUE(statsLines(log).empty());
}

TEST(AppSharingEndpoint, CarriesMessagesOverSctp)
{
    Channel ch;
    byte data[8] = {};
    AppSharingEndpoint ep(192, &ch, nullptr);
    ep.Recv(data, 8, 0, 0, false);
    ep.Send(data, 6, 0, 42, 3, false);
    EXPECT_EQ(std::vector<std::string>({"SctpRecv 8", "SctpSend 6 42"}), ch.calls);
    EXPECT_EQ(data, ch.lastData);
}

class Target : public UMediaContainer {
public:
    void ContainerSample(const byte* data, u32 len) override
    {
        samples.push_back(len);
        lastData = data;
    }
    std::vector<u32> samples;
    const byte* lastData = nullptr;
};

TEST(AppSharingContainer, ForwardsSamplesUnchanged)
{
    Target target;
    byte data[100] = {};
    AppSharingContainer c(&target, nullptr);
    IMediaContainer* container = &c;
    container->Initialize();
    container->PutSample(data, 100, 9);
    container->PutSample(data + 1, 3, 10);
    EXPECT_EQ(std::vector<u32>({100, 3}), target.samples);
    EXPECT_EQ(data + 1, target.lastData);
}

} // namespace
