// VP8 and H.264 video calls between our media session and aiortc, and headless Chromium. Our pictures
// go through the real encoder (its transcoder slot served by a transcoding session, as the
// application's main-thread side serves it) and the video endpoint, paced, and our channel drops
// some of them: the far end keeps decoding, and NACKs for packets of a key frame are answered
// with a new key frame (VP8; H.264 goes out at once and answers picture loss indications only).
// The far end's pictures reach our depacketizer whole (and, for H.264, our decoder); where our
// channel drops some of them, key frames end the loss.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "media/media_names.h"
#include "media_io/media_coder_if.h"
#include "media_io/video_format.h"
#include "platform/main_queue/main_queue.h"
#include "platform/serial_queue/serial_queue.h"
#include "test/interop/media/session/chromium_start.h"
#include "test/interop/media/session/media_aiortc_fixture.h"
#include "test/sdk/common/logged_lines.h"
#include "test/video/pictures.h"
#include "test/video/rtp/frame_sink.h"
#include "video/rtp/annex_b.h"
#include "video/rtp/h264_depacketizer.h"
#include "video/rtp/video_endpoint.h"
#include "video/rtp/vp8_depacketizer.h"
#include "video/transcoding/transcoding_session.h"
#include "video/video_coders.h"
#include "video/video_transcoder.h"

namespace {

const int W = 320, H = 180;

// A VP8 frame with the P bit clear, or H.264 access unit with an IDR slice.
bool KeyFrame(int coder, const byte* data, int len)
{
    if (len <= 0) return false;
    if (coder != CODEC_H264) return !(data[0] & 0x01);
    AnnexBSplitter units(data, (size_t)len);
    const byte* unit = nullptr;
    size_t n = 0;
    while (units.Next(&unit, &n))
        if (n && (unit[0] & 0x1f) == 5) return true;
    return false;
}

class VideoCallTest : public MediaAiortcTest, UMediaEncoder, UMediaDecoder, UTranscodingEvents, UVideoTranscodeRequests {
protected:
    void SetUp() override
    {
        MediaAiortcTest::SetUp();
        provider.reset(CreateMediaProvider({VideoEndpointFactory::Instance()}));
        user.video = {coder};
        VideoTranscoderSetRequests(this);
        encoder.reset(CreateVideoEncoder(mux, this, nullptr, coder));
        if (coder == CODEC_H264) {
            depacketizer = std::make_unique<H264Depacketizer>(&frames, nullptr, this);
            decoder.reset(CreateVideoDecoder(mux, this, nullptr, coder));
        }
        else {
            depacketizer = std::make_unique<Vp8Depacketizer>(&frames, nullptr, this);
        }
        format.width = format.planeWidth = W;
        format.height = format.planeHeight = H;
        format.stride = W;
        format.frameSize = H * (W + W / 2);
        format.bitrateKbps = 500;
        format.bitrate = 500000;
        format.format = VIDEO_FORMAT_I420;
        format.fpsNum = 25;
        format.fpsDen = 1;
        ASSERT_TRUE(encoder->Initialize(&format));
        user.onMediaEvent = [this](unsigned type, void* data) { Feedback(type, data); };
        user.onRtp = [this](const byte* data, int len, u32 timestamp, i16 seqDiff, bool marker) {
            if (len > 0) payloads[coder == CODEC_H264 ? data[0] & 0x1f : 0]++;
            depacketizer->Recv(data, len, timestamp, seqDiff, marker);
            if (decoder && !closing) decoder->Recv(data, len, timestamp, seqDiff, marker);
        };
        frames.onFrame = [this](const byte* data, int len, bool afterGap) {
            gaps += afterGap ? 1 : 0;
            keysAfterGap += gaps > 0 && KeyFrame(coder, data, len) ? 1 : 0;
        };
    }
    void TearDown() override
    {
        // The coders end through their slots' end requests, answered as the main-thread side does.
        encoder->Close();
        if (decoder) decoder->Close();
        for (int i = 0; i < 500 && !(encoderClosed && (!decoder || decoderClosed)); i++) {
            AnswerEnds();
            mux->RunExecs();
        }
        EXPECT_TRUE(encoderClosed) << "the encoder did not close";
        EXPECT_TRUE(!decoder || decoderClosed) << "the decoder did not close";
        for (auto& session : sessions)
            if (session) session->stop();
        queue.Sync([] {});
        encoder.reset();
        decoder.reset();
        VideoTranscoderSetRequests(nullptr);
        MediaAiortcTest::TearDown();
    }

    // The application's side of the transcoder slots.
    void VideoTranscode(int slot, u32 timestamp, u32 duration, int seqDiff, const void* data, u32 len, u32 width,
                        u32 height, u32 stride, u32 flags, int from, int to) override
    {
        if (!data) {
            if (sessions[slot]) {
                sessions[slot]->stop();
                queue.Sync([] {});
                sessions[slot].reset();
            }
            ends.push_back(slot);
            return;
        }
        if (!sessions[slot]) {
            sessions[slot] = TranscodingSession::Create(slot, this, &queue);
            sessions[slot]->start();
        }
        byte* copy = (byte*)malloc(len);
        memcpy(copy, data, len);
        sessions[slot]->transcode(timestamp, duration, (i16)seqDiff, copy, len, (int)width, (int)height, (int)stride,
                                  flags, from, to);
    }
    void TranscodeResult(int session, u32 timestamp, u32 duration, i16 seqDiff, byte* data, u32 len, u32 width,
                         u32 height, u32 stride, u32 flags) override
    {
        VideoTranscoderResult(session, timestamp, duration, seqDiff, data ? len : 0, data, width, height, stride, flags);
        free(data);
    }
    void AnswerEnds()
    {
        PlatformMainQueueDrain();
        std::vector<int> now;
        now.swap(ends);
        for (int slot : now) VideoTranscoderResult(slot, 0, 0, 0, 0, nullptr, 0, 0, 0, 0);
    }

    // Coded frames go out paced, as the conference fan-out sends them.
    void EncodeResult(IMediaEncoder*, const void* data, int len, u32 timestamp, u32) override
    {
        if (!media || closing || len <= 0) return;
        bool key = KeyFrame(coder, (const byte*)data, len);
        if (coder == CODEC_H264) {
            AnnexBSplitter units((const byte*)data, (size_t)len);
            const byte* unit = nullptr;
            size_t n = 0;
            while (units.Next(&unit, &n)) largestUnit = std::max(largestUnit, (int)n);
        }
        keysSent += key ? 1 : 0;
        if (key && nackedKeyFrame && !intraRequestSinceNack) nackAnswered++;
        if (key) nackedKeyFrame = false;
        media->RtpSend((const byte*)data, len, timestamp, 0, 2, false);
    }
    void MediaEncoderCloseResult(IMediaEncoder*) override { encoderClosed = true; }
    void DecodeResult(IMediaDecoder*, const void*, int, u32, u32, const VideoFormat* f) override
    {
        decoded++;
        decodedWidth = f->width;
        decodedHeight = f->height;
    }
    void MediaDecoderCloseResult(IMediaDecoder*) override { decoderClosed = true; }

    void Feedback(unsigned type, void* data)
    {
        if (type == MEDIA_EVENT_NACK) {
            u32 v = (u32)(uintptr_t)data;
            byte item[4] = {(byte)(v >> 24), (byte)(v >> 16), (byte)(v >> 8), (byte)v};
            u16 pid = (u16)(v >> 16);
            nacks++;
            nackedPids.push_back(pid);
            // A NACK inside the last key frame's range makes the encoder send a new key frame.
            if (haveRange && (u16)(pid - firstSeq) <= (u16)(lastSeq - firstSeq) && !nackedKeyFrame) {
                nackedKeyFrame = true;
                intraRequestSinceNack = false;
            }
            encoder->RtpNackMessage(item);
        }
        if (type == VideoEndpoint::keyFrameSequencesEvent) {
            const byte* p = (const byte*)data;
            lastSeq = (u16)(p[4] << 8 | p[5]);
            firstSeq = (u16)(p[6] << 8 | p[7]);
            haveRange = true;
            encoder->KeyFrameSequences(data);
        }
        if (type == MEDIA_EVENT_PLI || type == MEDIA_EVENT_FIR) {
            intraRequests++;
            intraRequestSinceNack = true;
            encoder->FullIntraRequest();
        }
    }

    // One picture every other tick (25 a second), with a key frame asked for every second so that
    // the losses hit key frames too.
    void Tick()
    {
        AnswerEnds();
        if (!connected || closing || (ticks++ & 1)) return;
        if (picturesSent % 25 == 24 && keyEverySecond) encoder->FullIntraRequest();
        std::vector<byte> picture = MovingPicture(W, H, W, picturesSent);
        encoder->EncodeSample(picture.data(), (int)picture.size(), (u32)picturesSent * 3600, 40, &format);
        picturesSent++;
    }

    // The far end's statistics, asked for every second without holding up the loop (the peer may
    // answer slowly); true when a fresh answer is in last.
    bool FreshStats()
    {
        bool fresh = false;
        for (; statsSeen < peer->seen.size(); statsSeen++) {
            if (peer->seen[statsSeen]["ev"] != "stats") continue;
            last = peer->seen[statsSeen];
            statsAsked = false;
            fresh = true;
        }
        if (!statsAsked && picturesSent >= nextStats) {
            peer->Request(R"({"op": "stats"})");
            statsAsked = true;
            nextStats = picturesSent + 25;
        }
        return fresh;
    }
    size_t statsSeen = 0;
    bool statsAsked = false;
    int nextStats = 100;
    AiortcEvent last;

    PlatformSerialQueue queue{"videoDispatchQueue"};
    std::shared_ptr<TranscodingSession> sessions[VideoTranscoder::slots];
    std::vector<int> ends;
    // Set by a test's constructor: the coder both ways.
    int coder = CODEC_VP8;
    std::unique_ptr<IMediaEncoder> encoder;
    // The far end's frames decoded here (H.264).
    std::unique_ptr<IMediaDecoder> decoder;
    int decoded = 0, decodedWidth = 0, decodedHeight = 0;
    bool decoderClosed = false;
    // Our largest H.264 NAL unit: beyond a packet's payload it went as FU-A fragments.
    int largestUnit = 0;
    // Received payloads by H.264 NAL unit type (single units, 24 STAP-A, 28 FU-A); VP8 under 0.
    std::map<int, int> payloads;
    std::string PayloadKinds() const
    {
        std::string kinds;
        for (auto [type, n] : payloads) kinds += " " + std::to_string(type) + ":" + std::to_string(n);
        return kinds;
    }
    VideoFormat format{};
    bool encoderClosed = false;
    int ticks = 0, picturesSent = 0, keysSent = 0, nacks = 0, intraRequests = 0, nackAnswered = 0;
    bool nackedKeyFrame = false, intraRequestSinceNack = false, haveRange = false, keyEverySecond = true;
    std::vector<u16> nackedPids;
    u16 firstSeq = 0, lastSeq = 0;
    struct CountingSink : FrameSink {
        void FrameComplete(const byte* data, int len, u32 timestamp, bool afterGap) override
        {
            FrameSink::FrameComplete(data, len, timestamp, afterGap);
            if (onFrame) onFrame(data, len, afterGap);
        }
        std::function<void(const byte* data, int len, bool afterGap)> onFrame;
    } frames;
    // Whole frames that followed a gap, and whole key frames since the first gap.
    int gaps = 0, keysAfterGap = 0;
    std::unique_ptr<Depacketizer> depacketizer;
};

TEST_F(VideoCallTest, AiortcDecodesAPacedLossyReorderedCall)
{
    AiortcCall c;
    c.type = MediaType::Video;
    c.sendTone = false;
    c.dropTx = 3;  // per cent of our packets
    c.offeredOptions = R"(, "reorder": 7)";
    long decoded = 0;
    bool ok = Run(c, [&] {
        Tick();
        if (!FreshStats()) return false;
        decoded = Number(last, "video.frames");
        return decoded >= 100 && frames.frames.size() > 25;
    }, 90);
    EXPECT_TRUE(ok) << "aiortc decoded " << decoded << " of our " << picturesSent << " pictures; NACKs " << nacks
                    << ", answered with a key frame " << nackAnswered << "; " << Trace();
    EXPECT_GT(nacks, 0) << "aiortc asked for no lost packet";
    EXPECT_GT(keysSent, 1) << "no key frame after the first";
    AiortcEvent s = Stats();
    EXPECT_EQ(Number(s, "video.width"), W);
    EXPECT_EQ(Number(s, "video.height"), H);
    EXPECT_GT(Number(s, "video.keys"), 1) << "aiortc decoded no key frame after the first";
    EXPECT_GT(frames.frames.size(), 25u) << "aiortc's pictures did not reach our depacketizer whole";
    printf("aiortc decoded %ld of %d pictures, %ld key frames; NACKs %d, %d inside a key frame answered by one; "
           "full intra requests %d\n", Number(s, "video.frames"), picturesSent, Number(s, "video.keys"), nacks,
           nackAnswered, intraRequests);
}

// aiortc asks for lost packets only (no picture loss indications) and drops a packet inside
// our second key frame: its NACK names that packet, and the encoder answers it with a new key
// frame; no full intra request or PLI arrives at all.
TEST_F(VideoCallTest, NackInsideAKeyFrameAnsweredWithAKeyFrame)
{
    AiortcCall c;
    c.type = MediaType::Video;
    c.sendTone = false;
    c.offeredOptions = R"(, "nopli": true, "dropkey": 2)";
    keyEverySecond = false;
    long dropped = -1;
    long decoded = 0, decodedBeforeAnswer = -1;
    bool ok = Run(c, [&] {
        // One more key frame than the one at the start, for aiortc to drop a packet of.
        if (picturesSent == 25 && !(ticks & 1)) encoder->FullIntraRequest();
        Tick();
        for (AiortcEvent& e : peer->seen)
            if (e["ev"] == "dropped") dropped = Number(e, "seq");
        if (nackAnswered && decodedBeforeAnswer < 0) decodedBeforeAnswer = decoded;
        if (!FreshStats()) return false;
        decoded = Number(last, "video.frames");
        // aiortc goes on decoding after the key frame that answered the NACK.
        return decodedBeforeAnswer >= 0 && decoded > decodedBeforeAnswer + 25;
    }, 60);
    EXPECT_TRUE(ok) << "dropped " << dropped << ", NACKs " << nacks << ", answered with a key frame " << nackAnswered
                    << ", key frames sent " << keysSent << ", pictures decoded by aiortc " << decoded << "; " << Trace();
    ASSERT_GE(dropped, 0) << "aiortc dropped no packet of a key frame";
    bool named = false;
    for (u16 pid : nackedPids) named = named || pid == dropped;
    EXPECT_TRUE(named) << "no NACK named packet " << dropped;
    EXPECT_EQ(intraRequests, 0) << "a PLI or FIR came: the key frame may not answer the NACK";
    EXPECT_GE(keysSent, 3) << "no key frame after the NACK";
    printf("aiortc dropped packet %ld of our second key frame; NACKs %d; key frames sent %d (%d answering a NACK); "
           "aiortc decoded %ld pictures, %ld before the answer; PLIs and FIRs %d\n", dropped, nacks, keysSent,
           nackAnswered, decoded, decodedBeforeAnswer, intraRequests);
}

class H264CallTest : public VideoCallTest {
protected:
    H264CallTest() { coder = CODEC_H264; }
};

// Our H.264 (FU-A for the larger units) goes out at once; aiortc loses and reorders some of it and
// asks for pictures, which our key frames answer; aiortc's H.264 reaches our decoder, and where our
// channel drops some of it, its next key frame ends the loss (aiortc's coder sends one every 250
// pictures: it does not act on picture loss indications for H.264).
TEST_F(H264CallTest, AiortcAndWeDecodeEachOthersLossyReorderedStream)
{
    AiortcCall c;
    c.type = MediaType::Video;
    c.sendTone = false;
    c.dropTx = 3;
    c.dropRx = 2;
    c.offeredOptions = R"(, "reorder": 7)";
    long theirs = 0, keys = 0;
    bool ok = Run(c, [&] {
        Tick();
        if (!FreshStats()) return false;
        theirs = Number(last, "video.frames");
        keys = Number(last, "video.keys");
        return theirs >= 100 && keys >= 2 && decoded >= 50 && keysAfterGap >= 1;
    }, 90);
    EXPECT_TRUE(ok) << "aiortc decoded " << theirs << " of our " << picturesSent << " pictures (" << keys
                    << " key frames); we decoded " << decoded << " of its, " << frames.frames.size() << " whole, "
                    << gaps << " after a gap, " << keysAfterGap << " key frames after the first gap; NACKs " << nacks
                    << ", picture requests " << intraRequests << "; " << Trace();
    EXPECT_GT(intraRequests, 0) << "aiortc asked for no picture";
    EXPECT_GT(nacks, 0) << "aiortc asked for no lost packet";
    AiortcEvent s = Stats();
    EXPECT_EQ(Number(s, "video.width"), W);
    EXPECT_EQ(Number(s, "video.height"), H);
    EXPECT_EQ(decodedWidth, 320);
    EXPECT_EQ(decodedHeight, 240);
    EXPECT_GE(gaps, 1) << "our drops left no gap";
    EXPECT_GT(largestUnit, VideoEndpoint::maxPayloadSize) << "no unit of ours needed FU-A fragments";
    // aiortc packs its units in packetization mode 1 as well.
    EXPECT_GT(payloads[24] + payloads[28], 0) << "no STAP-A or FU-A packet from aiortc";
    printf("aiortc decoded %ld of %d pictures, %ld key frames; NACKs %d, picture requests %d, key frames sent %d; we "
           "decoded %d of its pictures (%dx%d), %d after a gap; our largest unit %d bytes; its payloads by NAL type%s\n",
           Number(s, "video.frames"), picturesSent, Number(s, "video.keys"), nacks, intraRequests, keysSent, decoded,
           decodedWidth, decodedHeight, gaps, largestUnit, PayloadKinds().c_str());
}

// Chromium as the far end of a call in the test's coder: it decodes our stream through our drops
// and sends its fake camera, of which we drop some: our full intra requests bring key frames that
// arrive whole. H.264 is offered alone, so Chromium answers it (packetization mode 1), and its
// pictures reach our decoder too.
class VideoChromiumTest : public VideoCallTest {
protected:
    AiortcPeer* NewPeer() override { return StartChromium(""); }
    void BothWaysWithLossRecovered();
};

class H264ChromiumTest : public VideoChromiumTest {
protected:
    H264ChromiumTest() { coder = CODEC_H264; }
};

void VideoChromiumTest::BothWaysWithLossRecovered()
{
    AiortcCall c;
    c.type = MediaType::Video;
    c.sendTone = false;
    c.dropTx = 3;
    c.dropRx = 3;
    const bool h264 = coder == CODEC_H264;
    long theirs = 0, keys = 0;
    // Whole key frames our endpoint counted and its supervision's full intra requests, read from
    // the log as the call runs.
    LoggedLines logged;
    int keyFramesCounted = 0, supervisionRequests = 0;
    auto countRequests = [&] {
        for (const std::string& l : logged.Take()) {
            keyFramesCounted += l.find(" keyframe len=") != std::string::npos ? 1 : 0;
            supervisionRequests += l.find("::TimerOnTimeout received gotKeyFrame=") != std::string::npos ? 1 : 0;
        }
    };
    bool ok = Run(c, [&] {
        Tick();
        countRequests();
        if (!FreshStats()) return false;
        theirs = Number(last, "inbound-rtp.framesDecoded");
        keys = Number(last, "inbound-rtp.keyFramesDecoded");
        return theirs >= 100 && keys >= 2 && (!h264 || decoded >= 50) && Number(last, "outbound-rtp.firCount") >= 1 &&
               keysAfterGap >= 2;
    }, 90);
    EXPECT_TRUE(ok) << "chromium decoded " << theirs << " of our " << picturesSent << " pictures (" << keys
                    << " key frames); we decoded " << decoded << " of its, " << frames.frames.size() << " whole, "
                    << gaps << " after a gap, " << keysAfterGap << " key frames after the first gap; " << Trace();
    countRequests();
    // Its key frames (for H.264 a STAP-A or FU-A first) count, so the supervision ends after four
    // whole ones instead of asking every 5 s for the whole call.
    EXPECT_GE(keyFramesCounted, 1) << "our endpoint counted none of its key frames";
    EXPECT_LE(supervisionRequests, 6) << "our key-frame supervision did not end";
    AiortcEvent s = Stats();
    EXPECT_GE(Number(s, "inbound-rtp.nackCount"), 1) << "chromium asked for no lost packet";
    EXPECT_EQ(Number(s, "inbound-rtp.frameWidth"), W);
    EXPECT_GE(gaps, 1) << "our drops left no gap";
    if (h264) {
        EXPECT_NE(remoteSdp.find("H264/90000"), std::string::npos) << remoteSdp;
        EXPECT_NE(remoteSdp.find("packetization-mode=1"), std::string::npos) << remoteSdp;
        EXPECT_GT(decodedWidth, 0);
        EXPECT_GT(largestUnit, VideoEndpoint::maxPayloadSize) << "no unit of ours needed FU-A fragments";
    }
    printf("chromium decoded %ld of %d pictures, %ld key frames, sent %ld NACKs, %ld PLIs; it got %ld FIRs; we "
           "decoded %d of its pictures (%dx%d), %zu whole, %d after a gap, %d key frames after the first gap, "
           "%d whole key frames counted, %d full intra requests from the supervision; its payloads by NAL type (0: VP8)%s\n",
           Number(s, "inbound-rtp.framesDecoded"), picturesSent, Number(s, "inbound-rtp.keyFramesDecoded"),
           Number(s, "inbound-rtp.nackCount"), Number(s, "inbound-rtp.pliCount"), Number(s, "outbound-rtp.firCount"),
           decoded, decodedWidth, decodedHeight, frames.frames.size(), gaps, keysAfterGap, keyFramesCounted, supervisionRequests,
           PayloadKinds().c_str());
}

TEST_F(VideoChromiumTest, BothWaysWithLossRecovered)
{
    BothWaysWithLossRecovered();
}

TEST_F(H264ChromiumTest, BothWaysWithLossRecovered)
{
    BothWaysWithLossRecovered();
}

} // namespace
