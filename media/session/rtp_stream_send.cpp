#include <cstdlib>
#include <cstring>
#include <vector>

#include "media/media_config.h"
#include "media/rtp/ntp_time.h"
#include "media/rtp/rtcp_build.h"
#include "media/rtp/rtp_header.h"
#include "media/session/rtp_stream.h"
#include "media/srtp/srtp.h"
#include "sdk/common/wire/byte_writer.h"

namespace {

const char kDtmfDigits[] = "0123456789*#ABCD!";

} // namespace

void RtpStream::protectAndSend(const byte* header, const byte* payload, size_t len)
{
    user->RtpPlainSent(header, RTP_HEADER_SIZE, payload, len);
    if (srtp[0]) {
        int outLen = 0;
        byte* p = srtp[0]->ProtectRtp(header, RTP_HEADER_SIZE, payload, (int)len, &outLen);
        if (!p) return;
        if (IsVideo(mediaType)) sentPackets.Keep(sequence, p, (size_t)outLen);
        user->RtpTransmit(RtpComponent::Rtp, p, (size_t)outLen);
        free(p);
        return;
    }
    std::vector<byte> p(header, header + RTP_HEADER_SIZE);
    p.insert(p.end(), payload, payload + len);
    if (IsVideo(mediaType)) sentPackets.Keep(sequence, p.data(), p.size());
    user->RtpTransmit(RtpComponent::Rtp, p.data(), p.size());
}

// The same bytes again: a new protection would reuse the packet's SRTP index.
void RtpStream::resend(u16 seq)
{
    if (!user->RtpTransportUsable()) return;
    const std::vector<byte>* p = sentPackets.Resend(seq);
    if (p) user->RtpTransmit(RtpComponent::Rtp, p->data(), p->size());
}

void RtpStream::RtpSend(const byte* payload, size_t len, u32 timestamp, i16 sequenceGap, bool marker)
{
    anchorTimestamp = timestamp;
    anchorMs = user->RtpNow();
    anchored = true;
    if (drop(0) || !user->RtpTransportUsable()) return;
    if (suppression) {
        if ((i32)(eventTimestamp + suppression - timestamp) < 0) suppression = 0;
        else if ((i32)(timestamp - eventTimestamp) >= 0) return;
    }
    sequence = (u16)(sequence + sequenceGap + pendingGap + 1);
    pendingGap = 0;
    byte header[RTP_HEADER_SIZE];
    ByteWriter w(header, sizeof header);
    RtpWriteHeader(w, marker, payloadType, sequence, timestamp, ssrc);
    packetsSent++;
    octetsSent += (u32)len;
    if (!tsOffsetValid && payloadType != RTP_PT_COMFORT_NOISE) {
        tsOffset = ticksNow() - timestamp;
        tsOffsetValid = true;
    }
    protectAndSend(header, payload, len);
}

void RtpStream::sendRtcp(const byte* packet, size_t len)
{
    ISrtpSession* tx = srtp[rtcpMux ? 0 : 2];
    if (!tx) {
        user->RtpTransmit(RtpComponent::Rtcp, packet, len);
        return;
    }
    int outLen = 0;
    byte* p = tx->ProtectRtcp(packet, (int)len, &outLen);
    if (!p) {
        Log("RtcpSend SRTCP Encryption failed");
        return;
    }
    user->RtpTransmit(RtpComponent::Rtcp, p, (size_t)outLen);
    free(p);
}

void RtpStream::RtcpSend(const byte* packet, size_t len)
{
    std::vector<byte> out;
    if (RtcpPrepareOutgoing(packet, len, ssrc, stats.RemoteSsrc(), &out)) sendRtcp(out.data(), out.size());
}

void RtpStream::SendFullIntraRequest(bool repeat)
{
    if (!repeat) Log("SendFullIntraRequest %d retx=%u", repeat, firRepeats);
    user->RtpTimerStop(RtpTimer::FullIntraRequest);
    // A picture loss indication rides along: peers that never answer a full intra request
    // (aiortc) answer it.
    byte request[RTCP_FIR_SIZE + RTCP_PLI_SIZE];
    ByteWriter w(request, sizeof request);
    RtcpWriteFir(w, ssrc, stats.RemoteSsrc(), repeat ? (u8)(firSequence - 1) : firSequence);
    RtcpWritePli(w, ssrc, stats.RemoteSsrc());
    sendRtcp(request, sizeof request);
    if (!repeat) {
        firPending = true;
        firSequence++;
        firRepeats = 0;
    }
    user->RtpTimerStart(RtpTimer::FullIntraRequest, 100);
}

u32 RtpStream::rtpClockAt(u64 ms) const
{
    if (mediaType != MediaType::Audio || !anchored) return RtpClockAt(ms, clockRate);
    // Samples run on from the latest packet's timestamp at the clock's rate (also backwards,
    // should the wall clock step).
    i64 elapsed = (i64)(ms - anchorMs);
    return anchorTimestamp + (u32)(elapsed * (i64)clockRate / 1000);
}

// The wall clock at the report and the same instant on the stream's RTP clock (RFC 3550 6.4.1).
void RtpStream::sendReport()
{
    u64 nowMs = user->RtpNow();
    u32 now = (u32)(nowMs * 8);
    RtcpSenderReport sr = {};
    sr.ssrc = ssrc;
    sr.ntp = NtpFromUnixMs(nowMs);
    sr.rtpTimestamp = rtpClockAt(nowMs);
    sr.packets = packetsSent;
    sr.octets = octetsSent;
    u8 fraction = stats.FractionLost();
    sr.block = {stats.RemoteSsrc(),
                fraction,
                (u32)stats.CumulativeLost() & 0xFFFFFF,
                stats.ExtendedHighest(),
                stats.Jitter(),
                lsr,
                haveLsr ? RtcpTime16(now, lsrArrival) : 0};
    byte buf[RTCP_SENDER_REPORT_SIZE + 128];
    ByteWriter w(buf, sizeof buf);
    RtcpWriteSenderReport(w, sr);
    RtcpWriteSdes(w, ssrc, cname, "client", "velmora");
    if (!w.Failed()) sendRtcp(buf, w.Offset());
    tsOffsetValid = false;

    u32 lossWord = (u32)fraction << 24 | ((u32)stats.CumulativeLost() & 0xFFFFFF);
    if (lossWord != lastLossWord) {
        lastLossWord = lossWord;
        MediaStatistics* s = new MediaStatistics();
        s->xmit = 0;
        s->loss = (u32)stats.CumulativeLost() & 0xFFFFFF;
        s->jitter = stats.Jitter();
        user->RtpEvent(CHANNEL_MEDIA_STATISTICS, s);
    }
}

void RtpStream::RtpDtmf(char digit, u8 pt)
{
    dtmfPtSend = pt;
    if (digit >= 'a' && digit <= 'z') digit = (char)(digit - 'a' + 'A');
    const char* at = digit ? strchr(kDtmfDigits, digit) : nullptr;
    if (!at || dtmfCount >= 16) return;
    dtmfQueue[dtmfCount++] = (u8)(at - kDtmfDigits);
    if (started && dtmfState == 0) {
        dtmfState = 1;
        sendDtmfEvent(dtmfQueue[0], 960, true, false);
        user->RtpTimerStart(RtpTimer::Dtmf, 20);
    }
}

void RtpStream::sendDtmfEvent(u8 event, u16 duration, bool start, bool end)
{
    if (!user->RtpTransportUsable()) return;
    if (start) {
        eventTimestamp = ticksNow() - tsOffset;
        suppression = ((u32)duration + 800) * clockFactor;
    }
    sequence++;
    byte header[RTP_HEADER_SIZE];
    ByteWriter w(header, sizeof header);
    RtpWriteHeader(w, start, dtmfPtSend, sequence, eventTimestamp, ssrc);
    byte payload[4] = {event, (byte)(end ? 0x80 : 0), (byte)(duration >> 8), (byte)duration};
    protectAndSend(header, payload, sizeof payload);
}

// Packets at 0, 20, 40 ms with the running duration, the end three times at 80, 100, 120 ms;
// the next digit starts at 140 ms.
void RtpStream::dtmfTimer()
{
    if (dtmfState == 0 || dtmfCount == 0) return;
    if (dtmfState <= 5) {
        bool end = dtmfState >= 3;
        sendDtmfEvent(dtmfQueue[0], end ? 1040 : 960, false, end);
        dtmfState++;
        user->RtpTimerStart(RtpTimer::Dtmf, dtmfState == 3 ? 40 : 20);
        return;
    }
    memmove(dtmfQueue, dtmfQueue + 1, --dtmfCount);
    if (dtmfCount == 0) {
        dtmfState = 0;
        return;
    }
    dtmfState = 1;
    sendDtmfEvent(dtmfQueue[0], 960, true, false);
    user->RtpTimerStart(RtpTimer::Dtmf, 20);
}
