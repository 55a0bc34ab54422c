#include <algorithm>
#include <cstdint>
#include <cstring>

#include "media/media_config.h"
#include "media/rtp/ntp_time.h"
#include "media/rtp/rtcp_read.h"
#include "media/rtp/rtp_header.h"
#include "media/session/rtp_stream.h"
#include "media/srtp/srtp.h"
#include "sdk/common/wire/byte_reader.h"

namespace {

const char kDtmfDigits[] = "0123456789*#ABCD!";
const unsigned kSrtpFailuresReported = 10;

} // namespace

void RtpStream::ReceiveRtp(byte* packet, size_t len)
{
    if (!started || len < RTP_HEADER_SIZE || packet[0] >> 6 != 2) return;
    if (drop(1)) return;
    if (srtp[1]) {
        int n = srtp[1]->UnprotectRtp(packet, (int)len);
        if (n <= 0) {
            Log("mediaRecvEvent Error:SRTP authentication failed len=%d", (int)len);
            if (srtpFailures < kSrtpFailuresReported && ++srtpFailures == kSrtpFailuresReported && !reported) {
                Log("mediaRecvEvent Error:SRTP authentication failed");
                raiseError(MEDIA_ERROR_SRTP, "SRTP authentication failed");
            }
            return;
        }
        if (srtpFailures < kSrtpFailuresReported) srtpFailures = 0;
        len = (size_t)n;
    }
    ByteReader r(packet, len);
    RtpPacketView v;
    if (!RtpRead(r, &v)) return;
    if (!user->RtpAccept(v.ssrc)) return;
    user->RtpPlainReceived(packet, len);
    packet[0] &= ~0x20;

    RtpSequenceResult seq = stats.OnSequence(v.ssrc, v.sequence, v.marker);
    if (seq.newSource) {
        lsr = 0;
        lsrArrival = 0;
        haveLsr = false;
    }
    countLoss(seq.windowLoss);
    if (seq.uncounted) lossWindow.Uncount();
    packet[1] &= 0x7F;

    // The sending type counts only once set: records leave it 0, which is also PCMU's type.
    if (dtmfPtRecv && (v.payloadType == dtmfPtRecv || (dtmfPtSend && v.payloadType == dtmfPtSend))) {
        receiveDtmf(v.payload, v.payloadLen, v.timestamp);
        return;
    }
    if (v.payloadType == RTP_PT_COMFORT_NOISE) return;
    receiveMedia(v.payload, v.payloadLen, v.timestamp, seq.difference, v.marker, v.payloadType);
}

void RtpStream::receiveMedia(const byte* payload, size_t len, u32 timestamp, i16 difference, bool marker, u8 pt)
{
    if (stats.OnTiming(timestamp, ticksNow(), clockFactor)) countLoss(1);
    user->RtpDeliver(payload, (int)len, timestamp, difference, marker);
    if (!firstMediaSeen) {
        firstMediaSeen = true;
        user->RtpFirstMedia(ssrc, pt);
    }
}

void RtpStream::receiveDtmf(const byte* payload, size_t len, u32 timestamp)
{
    if (len < 4) return;
    u8 code = payload[0];
    char digit = kDtmfDigits[std::min<u8>(code, 16)];
    bool end = payload[1] & 0x80;
    if (!end) {
        if (rxDtmfActive && timestamp == rxDtmfTimestamp) return;
        rxDtmfActive = true;
        rxDtmfTimestamp = timestamp;
        rxDtmfEnded = false;
        if (code <= 16) user->RtpDtmfStart(digit);
        return;
    }
    if (!rxDtmfActive || timestamp != rxDtmfTimestamp || rxDtmfEnded) return;
    rxDtmfEnded = true;
    if (code <= 16) user->RtpDtmfEnd(digit);
}

void RtpStream::ReceiveRtcp(byte* packet, size_t len)
{
    ISrtpSession* rx = srtp[rtcpMux ? 1 : 3];
    if (rx) {
        int n = rx->UnprotectRtcp(packet, (int)len);
        if (n <= 0) {
            Log("mediaRtcpRecvEvent Error: SRTCP authentication failed");
            return;
        }
        len = (size_t)n;
    }
    if (len >= 9 && (packet[0] & 0x20) && packet[len - 1] < len) len -= packet[len - 1];
    if (len < 4) return;
    RtcpWalker walk(packet, len);
    RtcpItem item;
    while (walk.Next(&item) == 1) {
        logRtcp(item);
        if (item.type == RTCP_SR) receiveSenderReport(item);
        else receiveFeedback(item);
    }
}

void RtpStream::receiveSenderReport(const RtcpItem& item)
{
    RtcpSenderReport sr;
    if (!RtcpReadSenderReport(item, &sr)) return;
    u64 nowMs = user->RtpNow();
    lsr = NtpMiddle(sr.ntp);
    lsrArrival = (u32)(nowMs * 8);
    haveLsr = true;
    if (!sr.hasBlock || sr.block.lsr == 0) return;
    // Our wall clock's middle 32 bits now, less the echoed report's and the peer's delay.
    u32 roundTrip = NtpMiddle(NtpFromUnixMs(nowMs)) - sr.block.lsr - sr.block.dlsr;
    u32 lost = sr.block.cumulativeLost;
    u32 jitter = sr.block.jitter;
    bool changed = lastRoundTrip == 0xFFFFFFFF || lastJitter == 0xFFFFFFFF ||
                   std::max(roundTrip, lastRoundTrip) - std::min(roundTrip, lastRoundTrip) > 32 ||
                   std::max(jitter, lastJitter) - std::min(jitter, lastJitter) > 4 || lost != lastLost;
    if (!changed) return;
    lastRoundTrip = roundTrip;
    lastJitter = jitter;
    lastLost = lost;
    MediaStatistics* s = new MediaStatistics();
    s->xmit = 1;
    s->loss = lost;
    s->jitter = jitter;
    s->roundTrip = roundTrip;
    user->RtpEvent(CHANNEL_MEDIA_STATISTICS, s);
}

void RtpStream::receiveFeedback(const RtcpItem& item)
{
    if (item.type == RTCP_RTPFB && item.format == RTCP_FMT_NACK) {
        RtcpNack nack;
        if (!RtcpReadNack(item, &nack)) return;
        if (nack.senderSsrc == stats.RemoteSsrc() || nack.mediaSsrc == ssrc)
            user->RtpEvent(MEDIA_EVENT_NACK, (void*)(uintptr_t)((u32)nack.pid << 16 | nack.blp));
        if (!IsVideo(mediaType) || nack.mediaSsrc != ssrc) return;
        RtcpNackEntries entries(item);
        u16 pid = 0, blp = 0, wanted[17];
        while (entries.Next(&pid, &blp)) {
            int n = NackSequences(pid, blp, wanted);
            for (int i = 0; i < n; i++) resend(wanted[i]);
        }
        return;
    }
    if (item.type != RTCP_PSFB) return;
    if (item.format == RTCP_FMT_PLI || item.format == RTCP_FMT_SLI) {
        user->RtpEvent(MEDIA_EVENT_PLI, nullptr);
        return;
    }
    if (item.format != RTCP_FMT_FIR) return;
    RtcpFirEntries entries(item);
    u32 target = 0;
    u8 seq = 0;
    while (entries.Next(&target, &seq)) {
        if (firReceived && seq == lastFirReceived) continue;
        firReceived = true;
        lastFirReceived = seq;
        Log("mediaRtcpRecvEvent Full Intra Request received");
        user->RtpEvent(MEDIA_EVENT_FIR, nullptr);
    }
}

void RtpStream::logRtcp(const RtcpItem& item) const
{
    int len = (int)item.len;
    switch (item.type) {
    case RTCP_SR: Log("mediaRtcpRecvEvent RTCP RR-SR type=%x len=%d", item.type, len); return;
    case RTCP_RR:
    case RTCP_SDES: return;
    case RTCP_BYE: Log("mediaRtcpRecvEvent RTCP Bye message len=%d", len); return;
    case RTCP_RTPFB:
        if (item.format == RTCP_FMT_NACK) Log("mediaRtcpRecvEvent RTCP Transport layer FB NACK message len=%d", len);
        else Log("mediaRtcpRecvEvent RTCP Transport layer FB Unknown message len=%d type=%d", len, item.format);
        return;
    case RTCP_PSFB: {
        static const char* const names[] = {nullptr, "PLI", "SLI", "RPSI", "FIR"};
        if (item.format >= 1 && item.format <= 4)
            Log("mediaRtcpRecvEvent RTCP PSFB %s type=%x len=%d", names[item.format], item.format, len);
        else if (item.format == RTCP_FMT_AFB && item.len >= 16 && !memcmp(item.data + 12, "REMB", 4))
            Log("mediaRtcpRecvEvent RTCP PSFB Application layer FB (AFB) message REMB %d", len);
        else Log("mediaRtcpRecvEvent RTCP PSFB Unknown Message type=%d", item.format);
        return;
    }
    case RTCP_XR: Log("mediaRtcpRecvEvent RTCP Extended Report len=%d", len); return;
    default: Log("mediaRtcpRecvEvent unknown RTCP Message %x", item.type); return;
    }
}
