// The call recorder on its own against scripts/http_peer.py: the capture streams as one chunked
// PUT that tshark reads as a SIP call with its RTP, ended by a single last chunk; a close while
// the connection is still being made uploads nothing, reports nothing and finishes at once, also
// when the server never answers. The user deletes the recorder from its close callback, and no
// credential reaches the log.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "media/session/media_recording.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/loop/timer.h"
#include "sdk/common/service/openssl_shared/tlssocket_provider.h"
#include "sdk/common/socket/tcpsocket_provider.h"
#include "test/interop/media/session/upload_server.h"
#include "test/interop/sdk/common/http/http_client_driver.h"

namespace {

const byte kLocal[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 127, 0, 9, 8};
const byte kRemote[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 127, 0, 9, 9};
const byte kGuid[16] = {0xC0, 0xFF, 0xEE, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// Runs one recorder on its own loop: Start, then packets both ways every tick while connected,
// then Close when the script says so. The recorder is deleted from RecordingCloseComplete.
class Recorder : public MediaRecordingUser, public UTimer {
public:
    Recorder() : mux(IoMux::Create(false, 0, false)), log(~0ull), tick(mux, this), limit(mux, this) {}
    ~Recorder()
    {
        // A recorder whose upload never ended is left alone rather than deleted while busy.
        if (closed) delete mux;
    }

    // closeAfterTicks: ticks (10 ms) after Start at which Close is called, counted from the
    // connection when packets is set. False when the close did not complete within seconds.
    bool Run(const std::string& url, const char* password, unsigned closeAfterTicks, unsigned packets, unsigned seconds,
             const char* user = "recorder")
    {
        recorder = new MediaRecording(mux, &tcp, &tls, kLocal, url.c_str(), kGuid, MediaType::Audio, &log, true, "a b", user, password);
        closeAt = closeAfterTicks;
        packetsLeft = packets;
        if (closeAt == 0) {
            recorder->Start(kRemote, 0, 0, 0, 0, this);
            recorder->Close();
        }
        else recorder->Start(kRemote, 0, 0, 101, 0, this);
        tick.Start(10);
        limit.Start(seconds * 1000);
        mux->Run();
        tick.Cancel();
        limit.Cancel();
        return closed;
    }

    void RecordingStopped(const char* error) override { events.push_back(std::string("stopped ") + (error ? error : "")); }
    void RecordingStarted() override { events.push_back("started"); }
    void RecordingCloseComplete() override
    {
        events.push_back("closed");
        closed = true;
        delete recorder;
        recorder = nullptr;
        mux->Shutdown();
    }

    void TimerOnTimeout(ITimer* t) override
    {
        if (t == &limit) {
            mux->Shutdown();
            return;
        }
        tick.Start(10);
        if (!recorder || closing) return;
        bool started = !events.empty() && events[0] == "started";
        if (packetsLeft && !started) return;
        if (packetsLeft) {
            SendPacket();
            packetsLeft--;
        }
        if (++ticks >= closeAt && !packetsLeft) {
            closing = true;
            recorder->Close();
        }
    }

    std::vector<std::string> events;

private:
    // A G.711 packet each way: 12-byte header, 160 bytes of payload.
    void SendPacket()
    {
        byte header[12] = {0x80, 0, (byte)(seq >> 8), (byte)seq, 0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44};
        std::vector<byte> payload(160, 0xFF);
        recorder->RtpSend(header, sizeof header, payload.data(), payload.size());
        header[11] = 0x55;
        std::vector<byte> packet(header, header + sizeof header);
        packet.insert(packet.end(), payload.begin(), payload.end());
        recorder->RtpRecv(packet.data(), packet.size());
        seq++;
    }

    IoMux* mux;
    TCPSocketProvider tcp;
    TLSSocketProvider tls{&tcp};
    HttpLog log;
    ITimer tick;
    ITimer limit;
    MediaRecording* recorder = nullptr;
    unsigned closeAt = 0;
    unsigned packetsLeft = 0;
    unsigned ticks = 0;
    u16 seq = 1;
    bool closing = false;
    bool closed = false;
};

// Also with a user name and password for a server that never asks for them: the client first asks
// with an empty request whether the server wants them (a streamed body cannot be sent again after
// a challenge), then the capture follows on the same connection; neither credential is logged.
TEST(MediaRecordingUpload, CaptureStreamedAndEndedByOneLastChunk)
{
    const struct {
        const char* name;
        const char* user;
        const char* password;
    } cases[] = {
        {"without credentials", nullptr, nullptr},
        {"credentials never asked for", "rec-Us3r", "pw-S3cret"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        UploadServer server;
        ASSERT_TRUE(server.up) << "scripts/http_peer.py did not start";
        Recorder r;
        std::string log;
        {
            StderrCapture capture;
            bool closed = r.Run("http://127.0.0.1:" + std::to_string(server.port) + "/calls/", k.password, 1, 200, 30,
                                k.user);
            log = capture.Text();
            ASSERT_TRUE(closed) << "no RecordingCloseComplete";
        }
        EXPECT_EQ(r.events, (std::vector<std::string>{"started", "closed"}));
        EXPECT_EQ(log.find("S3cret"), std::string::npos) << log;
        EXPECT_EQ(log.find("Us3r"), std::string::npos) << log;
        std::string all = server.Records();
        SCOPED_TRACE(all);
        bool probe = k.user != nullptr;
        ASSERT_EQ(Count(all, "\n"), probe ? 2u : 1u);
        // The capture's request.
        std::string records = probe ? all.substr(all.find('\n') + 1) : all;
        if (probe) {
            std::string first = all.substr(0, all.find('\n'));
            EXPECT_NE(first.find("h.content-length=0\t"), std::string::npos) << "the probe carries a body";
            EXPECT_EQ(first.find("h.authorization"), std::string::npos);
            EXPECT_NE(first.find("conn=1"), std::string::npos);
            EXPECT_NE(records.find("conn=1"), std::string::npos) << "the capture went on another connection";
        }
        EXPECT_NE(records.find("method=PUT"), std::string::npos);
        EXPECT_NE(records.find("transfer=chunked"), std::string::npos);
        EXPECT_NE(records.find("path=/calls/c0ffee000102030405060708090a0b0c-020000000000-"), std::string::npos);
        EXPECT_NE(records.find("--a+b.pcap"), std::string::npos);
        EXPECT_EQ(records.find("error="), std::string::npos);
        // Streamed in pieces of more than 10000 bytes while packets came: 200 packets each way are
        // about 92000 bytes.
        size_t chunks = records.find("chunks=");
        ASSERT_NE(chunks, std::string::npos);
        EXPECT_GE(Count(records.substr(chunks, records.find('\t', chunks) - chunks), ","), 4u);
        EXPECT_EQ(Count(log, "Send size:0 last:1"), 1u) << "the last chunk goes out once";

        std::string pcap = server.Saved();
        ASSERT_FALSE(pcap.empty());
        std::string sip = ShellOutput("tshark -r '" + pcap + "' -Y sip -T fields -e sip.Method -e sip.Status-Code");
        EXPECT_EQ(sip, "INVITE\t\n\t200\nACK\t\nBYE\t\n\t200\n");
        // The SDP of the dialogue lets tshark find both streams of RTP on their ports.
        std::string rtp =
            ShellOutput("tshark -r '" + pcap + "' -Y rtp -T fields -e udp.srcport -e udp.dstport | sort | uniq -c");
        EXPECT_NE(rtp.find("200 16386\t16388"), std::string::npos) << rtp;
        EXPECT_NE(rtp.find("200 16388\t16386"), std::string::npos) << rtp;
        // The recording's table of routes, which a recording server reads: received RTP (SSRC
        // ...55) from the local address and port 16386 to the remote one and 16388, sent RTP (...44)
        // the other way.
        std::string routes = ShellOutput("tshark -r '" + pcap +
                                         "' -Y rtp -T fields -e rtp.ssrc -e ip.src -e ip.dst -e udp.srcport -e "
                                         "udp.dstport | sort | uniq -c");
        EXPECT_NE(routes.find("200 0x11223355\t127.0.9.8\t127.0.9.9\t16386\t16388"), std::string::npos) << routes;
        EXPECT_NE(routes.find("200 0x11223344\t127.0.9.9\t127.0.9.8\t16388\t16386"), std::string::npos) << routes;
    }
}

TEST(MediaRecordingUpload, CloseWhileConnectingUploadsNothing)
{
    UploadServer server;
    ASSERT_TRUE(server.up) << "scripts/http_peer.py did not start";
    ProcessChain();  // the TLS layer's default certificate and trusted root
    SilentListener silent;
    ASSERT_TRUE(silent.up);
    const struct {
        const char* name;
        std::string url;
        unsigned closeAfterTicks;
    } cases[] = {
        {"closed at once", "http://127.0.0.1:" + std::to_string(server.port) + "/calls", 0},
        // The TLS handshake never completes; the client alone would wait a minute.
        {"server silent", "https://127.0.0.1:" + std::to_string(silent.port) + "/calls", 30},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Recorder r;
        EXPECT_TRUE(r.Run(k.url, nullptr, k.closeAfterTicks, 0, 10)) << "no RecordingCloseComplete";
        EXPECT_EQ(r.events, std::vector<std::string>{"closed"});
    }
    EXPECT_EQ(server.Records(), "");
}

// Credentials in the URL and as a password: the whole log of the recorder and its client,
// socket dumps included, shows neither.
TEST(MediaRecordingUpload, LogShowsNoCredentials)
{
    ProcessChain();  // the TLS layer's default certificate and trusted root
    SilentListener silent;
    ASSERT_TRUE(silent.up);
    Recorder r;
    std::string log;
    {
        StderrCapture capture;
        EXPECT_TRUE(r.Run("https://rec:url-S3cret@127.0.0.1:" + std::to_string(silent.port) + "/calls",
                          "pw-S3cret", 30, 0, 10));
        log = capture.Text();
    }
    EXPECT_NE(log.find("MediaRecording("), std::string::npos) << "nothing was logged";
    EXPECT_EQ(log.find("S3cret"), std::string::npos) << log;
}

}  // namespace
