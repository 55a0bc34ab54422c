// Calls with aiortc recorded by our session: the call's RTP, framed by a synthetic SIP
// dialogue, streams as a pcap capture in one chunked PUT to a Python server over HTTP and over
// HTTPS (the test's own certificate). tshark reads the capture: the SIP dialogue, both RTP
// streams, and the 1 kHz tone of either side in their payloads. An upload that is refused, or
// that cannot keep up, is reported once.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/proxy/proxy_settings_testing.h"
#include "test/interop/media/session/media_aiortc_fixture.h"
#include "test/interop/media/session/upload_server.h"

namespace {

double Ulaw2Linear(unsigned u)
{
    u = ~u & 0xFF;
    int t = ((u & 0x0F) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return (u & 0x80) ? (0x84 - t) : (t - 0x84);
}

// The share of the signal's power at hz (Goertzel), of 8 kHz mu-law samples.
double ToneShare(const std::vector<byte>& ulaw, double hz)
{
    double coeff = 2 * cos(2 * M_PI * hz / 8000), s1 = 0, s2 = 0, total = 0;
    for (byte b : ulaw) {
        double x = Ulaw2Linear(b);
        double s = x + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
        total += x * x;
    }
    double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return total > 0 ? 2 * power / (total * (double)ulaw.size()) : 0;
}

// The mu-law payloads tshark finds in the RTP packets to port.
std::vector<byte> Payloads(const std::string& pcap, int port)
{
    std::string out = ShellOutput("tshark -r '" + pcap + "' -Y 'rtp && udp.dstport == " + std::to_string(port) +
                            " && rtp.p_type == 0' -T fields -e rtp.payload");
    std::vector<byte> samples;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::string hex;
        for (char ch : line)
            if (isxdigit((unsigned char)ch)) hex += ch;
        for (size_t i = 0; i + 1 < hex.size(); i += 2) samples.push_back((byte)std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return samples;
}

class MediaAiortcRecordingTest : public MediaAiortcTest {
protected:
    MediaAiortcRecordingTest()
    {
        ourAddress = "127.0.9.6";
        peerAddress = "127.0.9.7";
    }
    void SetUp() override
    {
        MediaAiortcTest::SetUp();
        PlatformSetProxies({});
    }
    void TearDown() override
    {
        PlatformUseEnvironmentProxies();
        MediaAiortcTest::TearDown();
    }
    int Count(const std::string& event) const
    {
        int n = 0;
        for (const std::string& e : user.events) n += e == event;
        return n;
    }
    bool Has(const std::string& prefix) const
    {
        for (const std::string& e : user.events)
            if (e.rfind(prefix, 0) == 0) return true;
        return false;
    }
};

TEST_F(MediaAiortcRecordingTest, CallUploadedAsPcapReadByTshark)
{
    const struct {
        const char* name;
        bool tls;
    } cases[] = {{"http", false}, {"https", true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.tls) NextCall();
        PeerFolder pem;
        pem.Write("server.pem", ProcessChain().leaf.Pem() + ProcessChain().leafKey.Pem());
        std::vector<std::string> options;
        if (k.tls) options = {"--tls", pem.Path("server.pem")};
        UploadServer server(options);
        ASSERT_TRUE(server.up) << "scripts/http_peer.py did not start";
        AiortcCall c;
        c.sendTone = true;
        c.recordingUrl = std::string(k.tls ? "https://localhost:" : "http://127.0.0.1:") + std::to_string(server.port) +
                         "/calls/";
        c.recordOn = true;
        ASSERT_TRUE(Run(c, [&] { return sent >= 150 && user.rtp.size() >= 150; })) << Trace();
        EXPECT_EQ(Count("recording started"), 1) << Trace();
        EXPECT_FALSE(Has("recording stopped")) << Trace();

        std::string records = server.Records();
        EXPECT_NE(records.find("method=PUT"), std::string::npos) << records;
        EXPECT_NE(records.find("transfer=chunked"), std::string::npos) << records;
        EXPECT_NE(records.find("path=/calls/"), std::string::npos) << records;
        EXPECT_NE(records.find("h.content-type=application/octet-stream"), std::string::npos) << records;
        // Streamed while the call ran: several chunks before the last one.
        EXPECT_NE(records.find("chunks="), std::string::npos) << records;
        EXPECT_EQ(records.find("error="), std::string::npos) << records;
        std::string pcap = server.Saved();
        ASSERT_FALSE(pcap.empty()) << records;

        std::string sip = ShellOutput("tshark -r '" + pcap + "' -Y sip -T fields -e sip.Method -e sip.Status-Code -e sip.CSeq.method");
        EXPECT_EQ(sip, "INVITE\t\tINVITE\n\t200\tINVITE\nACK\t\tACK\nBYE\t\tBYE\n\t200\tBYE\n") << sip;

        std::string streams = ShellOutput("tshark -r '" + pcap + "' -q -z rtp,streams");
        SCOPED_TRACE(streams);
        int found = 0;
        for (const std::string& route : {std::string(ourAddress) + "\\s+16386\\s+" + peerAddress + "\\s+16388",
                                          std::string(peerAddress) + "\\s+16388\\s+" + ourAddress + "\\s+16386"}) {
            std::string grep = ShellOutput("tshark -r '" + pcap + "' -q -z rtp,streams | grep -cE '" + route + ".*g711U'");
            found += atoi(grep.c_str());
        }
        EXPECT_EQ(found, 2);

        // Each direction's audio is the tone: most of its power at 1 kHz.
        for (int port : {16386, 16388}) {
            std::vector<byte> audio = Payloads(pcap, port);
            EXPECT_GE(audio.size(), 100u * 160) << "port " << port;
            EXPECT_GT(ToneShare(audio, kToneHz), 0.8) << "port " << port;
            EXPECT_LT(ToneShare(audio, 1500), 0.05) << "port " << port;
        }
    }
}

TEST_F(MediaAiortcRecordingTest, RefusedUploadReportedOnce)
{
    UploadServer server({"--status", "403", "--early"});
    ASSERT_TRUE(server.up) << "scripts/http_peer.py did not start";
    AiortcCall c;
    c.sendTone = true;
    c.recordingUrl = "http://127.0.0.1:" + std::to_string(server.port) + "/calls";
    c.recordOn = true;
    ASSERT_TRUE(Run(c, [&] { return Has("recording stopped") && sent >= 50; })) << Trace();
    int stops = 0;
    for (const std::string& e : user.events) stops += e.rfind("recording stopped", 0) == 0;
    EXPECT_EQ(stops, 1) << Trace();
    EXPECT_TRUE(Has("recording stopped HTTP_")) << Trace();
    EXPECT_FALSE(Has("recording stopped HTTP_WRITING_TO_SLOW")) << Trace();
}

// A server that takes the connection but never answers the TLS handshake: the capture piles up
// until packets are dropped, which is reported once; the call still closes.
TEST_F(MediaAiortcRecordingTest, UploadTooSlowReportedOnce)
{
    SilentListener listener;
    ASSERT_TRUE(listener.up);
    AiortcCall c;
    c.sendTone = true;
    c.recordingUrl = "https://localhost:" + std::to_string(listener.port) + "/calls";
    c.recordOn = true;
    int after = 0;
    bool ok = Run(c, [&] { return Has("recording stopped") && ++after > 50; }, 30);
    ASSERT_TRUE(ok) << Trace();
    EXPECT_EQ(Count("recording stopped HTTP_WRITING_TO_SLOW"), 1) << Trace();
    EXPECT_EQ(Count("recording started"), 0) << Trace();
}

}  // namespace
