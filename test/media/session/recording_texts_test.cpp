// The pieces of a call recording's capture: the record headers around a packet, the synthetic
// SIP dialogue with its SDP, and the upload URL.
#include <gtest/gtest.h>

#include <string>

#include "media/media_names.h"
#include "media/session/recording_capture.h"
#include "media/session/recording_sip.h"
#include "sdk/common/wire/byte_order.h"

namespace {

TEST(RecordingCaptureTest, RecordOfRtpPacket)
{
    const byte local[4] = {127, 0, 0, 2}, remote[4] = {127, 0, 0, 3};
    byte buf[kCaptureRecordHeadSize];
    ByteWriter w(buf, sizeof buf);
    // A 160-byte payload behind its 12-byte RTP header, at 1700000000.123 s.
    ASSERT_TRUE(WriteCaptureRecordHead(w, {local, remote, 16386, 16388}, 172, 1700000000123ull));
    ASSERT_EQ(w.Offset(), 58u);
    EXPECT_EQ(GetBe32(buf), 1700000000u);
    EXPECT_EQ(GetBe32(buf + 4), 123000u);
    EXPECT_EQ(GetBe32(buf + 8), 214u);
    EXPECT_EQ(GetBe32(buf + 12), 214u);
    EXPECT_EQ(GetBe16(buf + 28), 0x0800);
    const byte* ip = buf + 30;
    EXPECT_EQ(ip[0], 0x45);
    EXPECT_EQ(GetBe16(ip + 2), 200);
    EXPECT_EQ(GetBe16(ip + 6), 0x4000);
    EXPECT_EQ(ip[8], 127);
    EXPECT_EQ(ip[9], 17);
    // The ones' complement sum over a header with its checksum is all ones.
    u32 sum = 0;
    for (int i = 0; i < 20; i += 2) sum += GetBe16(ip + i);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    EXPECT_EQ(sum, 0xFFFFu);
    EXPECT_EQ(std::string((const char*)ip + 12, 4), std::string((const char*)local, 4));
    EXPECT_EQ(std::string((const char*)ip + 16, 4), std::string((const char*)remote, 4));
    const byte* udp = ip + 20;
    EXPECT_EQ(GetBe16(udp), 16386);
    EXPECT_EQ(GetBe16(udp + 2), 16388);
    EXPECT_EQ(GetBe16(udp + 4), 180);
    EXPECT_EQ(GetBe16(udp + 6), 0);

    byte big[kCaptureRecordHeadSize];
    ByteWriter refused(big, sizeof big);
    EXPECT_FALSE(WriteCaptureRecordHead(refused, {local, remote, 1, 2}, kCaptureMaxPayload + 1, 0));
}

TEST(RecordingCaptureTest, FileHeader)
{
    byte buf[kCaptureFileHeaderSize];
    ByteWriter w(buf, sizeof buf);
    ASSERT_TRUE(WriteCaptureFileHeader(w));
    const byte want[] = {0xA1, 0xB2, 0xC3, 0xD4, 0, 2, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 1};
    EXPECT_EQ(std::string((const char*)buf, sizeof buf), std::string((const char*)want, sizeof want));
}

std::string Sip(RecordingSip m, u16 coder, u16 pt, u16 localDtmf, u16 remoteDtmf)
{
    RecordingCall call{{127, 0, 0, 2}, {127, 0, 0, 3}, coder, pt, localDtmf, remoteDtmf};
    char text[512];
    size_t n = FormatRecordingSip(m, call, text, sizeof text);
    return std::string(text, n);
}

TEST(RecordingSipTest, InviteWithOpusAndTelephoneEvents)
{
    std::string invite = Sip(RecordingSip::Invite, CODEC_OPUS_WB, 111, 101, 102);
    const std::string sdp =
        "v=0\no=- 1 1 IN IP4 127.0.0.2\ns=-\nc=IN IP4 127.0.0.2\nt=0 0\nm=audio 16386 RTP/AVP 111 101\n"
        "a=rtpmap:111 opus/48000/2\na=rtpmap:101 telephone-event/8000\n";
    EXPECT_EQ(invite, "INVITE sip:100@recording.invalid SIP/2.0\n"
                      "Via: SIP/2.0/UDP 127.0.0.2;branch=z9hG4bK-B89D3277;rport\n"
                      "From: <sip:100@recording.invalid>;tag=3002661604\n"
                      "To: <sip:200@recording.invalid>\n"
                      "Call-ID: 1\n"
                      "CSeq: 372 INVITE\n"
                      "Contact: <sip:100@recording.invalid>\n"
                      "Content-Length: " +
                          std::to_string(sdp.size()) +
                          "\n"
                          "Content-Type: application/sdp\n"
                          "Max-Forwards: 70\n"
                          "\n" +
                          sdp);
    std::string answer = Sip(RecordingSip::InviteOk, CODEC_OPUS_WB, 111, 101, 102);
    EXPECT_NE(answer.find("SIP/2.0 200 OK\nVia: SIP/2.0/UDP 127.0.0.3;branch=z9hG4bK-B89D3277;rport\n"), std::string::npos);
    EXPECT_NE(answer.find("To: <sip:200@recording.invalid>;tag=3424734827\n"), std::string::npos);
    EXPECT_NE(answer.find("m=audio 16388 RTP/AVP 111 102\na=rtpmap:111 opus/48000/2\n"
                          "a=rtpmap:102 telephone-event/8000\n"),
              std::string::npos);
    EXPECT_EQ(answer.find("Max-Forwards"), std::string::npos);
}

TEST(RecordingSipTest, DialogueMessages)
{
    struct Case {
        RecordingSip message;
        bool fromCaller;
        std::string start, via, cseq, contact;
    };
    const Case cases[] = {
        {RecordingSip::Ack, true, "ACK sip:100@", "127.0.0.2;branch=z9hG4bK-B89D3278", "372 ACK", "100"},
        {RecordingSip::Bye, true, "BYE sip:100@", "127.0.0.2;branch=z9hG4bK-C898346E", "13 BYE", "100"},
        {RecordingSip::ByeOk, false, "SIP/2.0 200 OK", "127.0.0.3;branch=z9hG4bK-C898346E", "13 BYE", "200"},
    };
    for (const Case& k : cases) {
        std::string text = Sip(k.message, CODEC_G711U, 0, 0, 0);
        SCOPED_TRACE(text);
        EXPECT_EQ(RecordingSipFromCaller(k.message), k.fromCaller);
        EXPECT_EQ(text.rfind(k.start, 0), 0u);
        EXPECT_NE(text.find("Via: SIP/2.0/UDP " + k.via + ";rport\n"), std::string::npos);
        EXPECT_NE(text.find("CSeq: " + k.cseq + "\n"), std::string::npos);
        EXPECT_NE(text.find("Contact: <sip:" + k.contact + "@recording.invalid>\n"), std::string::npos);
        EXPECT_NE(text.find("To: <sip:200@recording.invalid>;tag=3424734827\n"), std::string::npos);
        EXPECT_NE(text.find("Content-Length: 0\n"), std::string::npos);
        EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
    }
    // G.711 has a static payload type: no rtpmap line for it.
    std::string invite = Sip(RecordingSip::Invite, CODEC_G711U, 0, 0, 0);
    EXPECT_NE(invite.find("m=audio 16386 RTP/AVP 0\n"), std::string::npos) << invite;
    EXPECT_EQ(invite.find("a=rtpmap"), std::string::npos) << invite;
}

TEST(RecordingUrlTest, UploadFileNames)
{
    const byte guid[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                           0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    const std::string name = "00112233445566778899aabbccddeeff-020000000000-1700000000";
    struct Case {
        const char* url;
        const char* sipName;
        const char* want;  // null: no upload
    };
    const std::string withSlashes = "http://127.0.0.1:8080/rec/" + name + "-.pcap";
    const std::string withName = "https://host/a/" + name + "--a+b%2Fc%40d.pcap";
    const std::string root = "http://host/" + name + "-.pcap";
    const Case cases[] = {
        {"http://127.0.0.1:8080/rec/", nullptr, withSlashes.c_str()},
        {"http://127.0.0.1:8080/rec//", nullptr, nullptr},
        {"http://127.0.0.1:8080/rec", "", withSlashes.c_str()},
        {"https://host/a", "a b/c@d", withName.c_str()},
        {"http://host", nullptr, root.c_str()},
        {"http://", nullptr, nullptr},
        {"host/rec", nullptr, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.url);
        char out[256];
        bool ok = FormatRecordingUrl(out, sizeof out, k.url, guid, 1700000000, k.sipName);
        EXPECT_EQ(ok, k.want != nullptr);
        if (ok && k.want) {
            EXPECT_EQ(std::string(out), k.want);
        }
    }
    EXPECT_STREQ(RecordingUrlPath(withName.c_str()), ("/a/" + name + "--a+b%2Fc%40d.pcap").c_str());
    EXPECT_STREQ(RecordingUrlPath(root.c_str()), ("/" + name + "-.pcap").c_str());
    // A URL that does not fit the name's 256 characters gives none.
    std::string longUrl = "http://host/" + std::string(200, 'x');
    char out[256];
    EXPECT_FALSE(FormatRecordingUrl(out, sizeof out, longUrl.c_str(), guid, 1, nullptr));
}

}  // namespace
