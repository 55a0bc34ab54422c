// Sender reports of an audio and video call through the running hublioPlugin (the call of
// plugin_av_sync_test, PCMU and VP8 at 30 pictures a second, each media with its own aiortc),
// read by tshark from the RTP and RTCP each aiortc received (captured after SRTP): for each
// stream, a packet's RTP timestamp translated through the latest report before it (RFC 3550
// 6.4.1: the report's NTP time plus the timestamp's distance from the report's RTP time) gives
// the time the packet arrived, which on loopback is when it was sent, within one packet (audio)
// or one picture (video; its timestamp is the picture's capture, a picture's coding comes
// between). The report's NTP time is the wall clock when it arrives.
//
// Under the sanitizers the picture's way (drawing, conversion, coding) runs several times slower
// and its coding delay exceeds a picture's time: there the video bound is 200 ms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "test/client/ios/plugin/plugin_call.h"
#include "test/remote_services/call/av_call_run.h"
#include "test/remote_services/call/session_client.h"

namespace {

#ifdef HUBLIO_SLOW_PICTURES
constexpr double videoBoundMs = 200;
#else
constexpr double videoBoundMs = 1000.0 / 30;
#endif
constexpr double audioBoundMs = 20;

std::string Output(const std::string& cmd)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

struct Report {
    double arrival; // s since 1970
    double ntp;     // the report's NTP time, s since 1970
    unsigned rtp;
};

// What the reports make of one stream's packets: per packet after the first report, the
// translated time minus the arrival (ms), and each report's NTP time minus its arrival (ms).
struct Translation {
    unsigned ssrc = 0;
    std::vector<double> packetErrors, reportErrors;

    std::string Text() const
    {
        auto stats = [](std::vector<double> v) {
            if (v.empty()) return std::string("none");
            std::sort(v.begin(), v.end(), [](double a, double b) { return std::fabs(a) < std::fabs(b); });
            std::vector<double> s = v;
            std::sort(s.begin(), s.end());
            char text[160];
            std::snprintf(text, sizeof text, "%zu, median %+.1f ms, 90%% within %.1f ms, largest %.1f ms", v.size(),
                          s[s.size() / 2], std::fabs(v[v.size() * 9 / 10]), std::fabs(v.back()));
            return std::string(text);
        };
        return "packets " + stats(packetErrors) + "; reports " + stats(reportErrors);
    }
};

// tshark's reading of a peer's capture: the RTP packets and the sender reports of one stream.
Translation Translate(const std::string& pcap, double rate)
{
    Translation t;
    std::string out = Output("tshark -r '" + pcap +
                             "' -d udp.port==5004,rtp -d udp.port==5005,rtcp -T fields -E separator=/t "
                             "-e frame.time_epoch -e udp.dstport -e rtp.ssrc -e rtp.timestamp -e rtcp.senderssrc "
                             "-e rtcp.timestamp.ntp.msw -e rtcp.timestamp.ntp.lsw -e rtcp.timestamp.rtp 2>/dev/null");
    std::istringstream lines(out);
    std::string line;
    bool haveReport = false;
    Report latest = {};
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '\t')) f.push_back(field);
        f.resize(8);
        double arrival = std::atof(f[0].c_str());
        if (f[1] == "5005" && !f[5].empty()) {
            latest = {arrival,
                      std::strtod(f[5].c_str(), nullptr) - 2208988800.0 + std::strtod(f[6].c_str(), nullptr) / 4294967296.0,
                      (unsigned)std::strtoul(f[7].c_str(), nullptr, 0)};
            t.reportErrors.push_back((latest.ntp - arrival) * 1000);
            haveReport = true;
            continue;
        }
        if (f[1] != "5004" || f[3].empty()) continue;
        t.ssrc = (unsigned)std::strtoul(f[2].c_str(), nullptr, 0);
        if (!haveReport) continue;
        unsigned ts = (unsigned)std::strtoul(f[3].c_str(), nullptr, 0);
        double translated = latest.ntp + (double)(int)(ts - latest.rtp) / rate;
        t.packetErrors.push_back((translated - arrival) * 1000);
    }
    return t;
}

// The share of values within bound of zero.
double Within(const std::vector<double>& v, double bound)
{
    size_t n = 0;
    for (double x : v)
        if (std::fabs(x) <= bound) n++;
    return v.empty() ? 0 : (double)n / (double)v.size();
}

TEST(PluginSenderReports, TranslatePacketTimestampsToTheirSendTime)
{
    PluginChild plugin;
    AiortcPeer audio("127.0.0.53"), video("127.0.0.54");
    PluginChild::Environment env = CallEnvironment(plugin, "127.0.0.55", false);
    env.push_back({"HUBLIO_AV_MARKS", AvMarksSetting()});
    ASSERT_TRUE(plugin.Start(env));
    ASSERT_TRUE(plugin.WaitForSocket()) << plugin.Log();
    SessionClient link;
    ASSERT_TRUE(link.Connect(plugin.socketPath, 30000));
    CallHarness call(&link);
    AvCallPlan plan;
    plan.audioMarks = plugin.dir + "/audio-marks";
    plan.videoMarks = plugin.dir + "/video-marks";
    plan.audioPlain = plugin.dir + "/audio.pcap";
    plan.videoPlain = plugin.dir + "/video.pcap";
    plan.marks = 12; // reports every 5 s: two or more of each stream
    plan.progress = [](const std::string& what) { printf("sender reports: %s\n", what.c_str()); };
    AvCallOutcome outcome = RunAvCall(&call, &audio, &video, plan);
    ASSERT_EQ(outcome.failure, "") << plugin.Log();
    printf("lip-sync: %s\n", outcome.Text().c_str());
    for (AiortcPeer* peer : {&audio, &video}) {
        peer->Request(R"({"op": "close"})");
        AiortcEvent closed;
        EXPECT_TRUE(peer->Wait("closed", &closed));
    }

    const struct {
        const char* name;
        std::string pcap;
        double rate, boundMs;
    } streams[] = {{"audio (PCMU)", plan.audioPlain, 8000, audioBoundMs},
                   {"video (VP8)", plan.videoPlain, 90000, videoBoundMs}};
    for (const auto& s : streams) {
        SCOPED_TRACE(s.name);
        Translation t = Translate(s.pcap, s.rate);
        printf("%s: %s\n", s.name, t.Text().c_str());
        ASSERT_GE(t.reportErrors.size(), 2u) << "sender reports that did not arrive";
        ASSERT_GE(t.packetErrors.size(), 100u) << "packets after the first report that did not arrive";
        // The peer's event loop now and then holds a packet back for a while (a decode, a
        // report of its own): most packets, not every one.
        EXPECT_GE(Within(t.packetErrors, s.boundMs), 0.9) << t.Text();
        EXPECT_GE(Within(t.reportErrors, 50), 0.9) << t.Text();
    }
}

} // namespace
