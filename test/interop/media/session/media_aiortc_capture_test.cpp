// A capture of a call between our media session and aiortc, decoded by tshark: STUN checks, a
// DTLS handshake and RTP both ways whose payloads are encrypted (the PCMU tone of either side,
// which repeats every 8 bytes in the clear, appears nowhere). The capture runs dumpcap on the
// loopback interface; without the right to capture the test is skipped.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "test/interop/media/session/media_aiortc_fixture.h"
#include "test/interop/python_lines.h"

namespace {

bool Periodic(const std::string& payload)
{
    return payload.size() > 16 && payload.compare(0, payload.size() - 8, payload, 8, std::string::npos) == 0;
}

// The call on addresses of its own: other tests send plain RTP between the fixture's usual ones,
// and the capture would take it for this call's.
class MediaAiortcCaptureTest : public MediaAiortcTest {
protected:
    MediaAiortcCaptureTest()
    {
        ourAddress = "127.0.9.2";
        peerAddress = "127.0.9.3";
    }
};

TEST_F(MediaAiortcCaptureTest, CaptureShowsStunDtlsAndNoClearRtp)
{
    std::string pcap = "/tmp/hublio-aiortc-" + std::to_string(getpid()) + ".pcapng";
    {
        PeerProcess dumpcap({"/usr/bin/dumpcap", "-q", "-i", "lo", "-f",
                             "udp and host " + ourAddress + " and host " + peerAddress, "-w", pcap});
        // Capturing once the file has its header; dumpcap ends at once without the right to
        // capture, and may take long to start on a loaded machine.
        struct stat st = {};
        bool ended = false;
        for (int i = 0; i < 1200 && !ended && (stat(pcap.c_str(), &st) || st.st_size == 0); i++) {
            usleep(50000);
            siginfo_t exit = {};
            ended = waitid(P_PID, (id_t)dumpcap.Pid(), &exit, WEXITED | WNOHANG | WNOWAIT) == 0 && exit.si_pid != 0;
        }
        if (st.st_size == 0) {
            remove(pcap.c_str());
            if (ended) GTEST_SKIP() << "dumpcap cannot capture on lo here (it ended without a capture)";
            FAIL() << "dumpcap started no capture within 60 s";
        }
        usleep(200000);  // the filter is in place once the file has its header; some slack
        AiortcCall c;
        c.weOffer = true;
        c.sendTone = true;
        // Ten packets each way beyond what the counts below need: on a loaded machine dumpcap may
        // still hold the last ones when it is stopped.
        ASSERT_TRUE(Run(c, [&] { return sent >= 60 && user.rtp.size() >= 60; })) << Trace();
        usleep(200000);
    }
    std::string cmd = "tshark -r " + pcap +
                      " --enable-heuristic rtp_udp -T fields -E separator=';' -e frame.protocols -e rtp.p_type"
                      " -e rtp.payload 2>/dev/null";
    FILE* f = popen(cmd.c_str(), "r");
    ASSERT_TRUE(f);
    int stun = 0, dtls = 0, rtp = 0, clear = 0;
    char line[8192];
    while (fgets(line, sizeof line, f)) {
        std::istringstream in(line);
        std::string protocols, type, payload;
        std::getline(in, protocols, ';');
        std::getline(in, type, ';');
        std::getline(in, payload);
        if (protocols.find(":stun") != std::string::npos) stun++;
        if (protocols.find(":dtls") != std::string::npos) dtls++;
        if (protocols.find(":rtp") == std::string::npos || protocols.find(":rtcp") != std::string::npos) continue;
        rtp++;
        std::string hex;
        for (char ch : payload)
            if (isxdigit((unsigned char)ch)) hex += ch;
        if (Periodic(BytesOf(hex))) clear++;
    }
    pclose(f);
    remove(pcap.c_str());
    EXPECT_GE(stun, 2);
    EXPECT_GE(dtls, 4);  // both flights of each side at least
    EXPECT_GE(rtp, 100);  // 50 each way
    EXPECT_EQ(clear, 0);
    std::vector<byte> tone = ToneFrame(0);
    EXPECT_TRUE(Periodic(std::string(tone.begin(), tone.end()))) << "the check would miss a clear tone";
}

}  // namespace
