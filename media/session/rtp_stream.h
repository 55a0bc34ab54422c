#pragma once
// The media plane of one media channel: it turns payloads into RTP packets (protected when a
// transmit SRTP session exists), sends RTCP (the caller's feedback, the periodic report, full
// intra requests with repeats), sends a video packet again when the peer's NACK asks for it,
// takes received RTP and RTCP apart, keeps the receive
// statistics, sends and recognises RFC 4733 telephone events, and watches the stream for
// excessive loss and SRTP authentication failures. Where packets go, the timers and the results
// belong to the channel (URtpStream); everything runs on the channel's loop thread.
#include <cstddef>

#include "media/media_type.h"
#include "media/rtp/rtp_receive_stats.h"
#include "media/rtp/sent_packets.h"
#include "sdk/common/base/types.h"

class IInstanceLog;
class ISrtpSession;

enum class RtpTimer { Report, Dtmf, FullIntraRequest, LossWindow };
enum class RtpComponent { Rtp, Rtcp };

class URtpStream {
public:
    // The wall clock in ms since 1970 (MsClock in the channel): sender reports carry it, and
    // video timestamps follow it.
    virtual u64 RtpNow() = 0;
    virtual void RtpTimerStart(RtpTimer timer, unsigned ms) = 0;
    virtual void RtpTimerStop(RtpTimer timer) = 0;
    // RTP and DTMF are sent only while the channel's carrier is usable.
    virtual bool RtpTransportUsable() = 0;
    // One finished packet to the component's destination.
    virtual void RtpTransmit(RtpComponent component, const byte* data, size_t len) = 0;
    // A media payload for the endpoint.
    virtual void RtpDeliver(const byte* payload, int len, u32 timestamp, i16 sequenceDifference, bool marker) = 0;
    // The first media packet of the stream.
    virtual void RtpFirstMedia(u32 ssrc, u8 payloadType) = 0;
    virtual void RtpDtmfStart(char digit) = 0;
    virtual void RtpDtmfEnd(char digit) = 0;
    // A checked (and unprotected) packet of this SSRC from the current source; false drops it
    // before it counts (the channel's address latch).
    virtual bool RtpAccept(u32 ssrc) { return true; }
    // Every plain RTP packet as sent (header and payload apart) and as received and checked,
    // for the channel's recording.
    virtual void RtpPlainSent(const byte* header, size_t headerLen, const byte* payload, size_t len) {}
    virtual void RtpPlainReceived(const byte* packet, size_t len) {}
    // A media event (full intra request, PLI, NACK, statistics, error) for the session's user;
    // data is a record the receiver deletes, or for NACK the first feedback word.
    virtual void RtpEvent(unsigned type, void* data) = 0;

protected:
    ~URtpStream() = default;
};

class RtpStream {
public:
    RtpStream(URtpStream* user, MediaType mediaType, bool noReport);
    ~RtpStream();

    // Codec settings of Connect: clockRate is the RTP clock in Hz, clockFactor its ticks per
    // 8-kHz sample for the receive timing. Audio timestamps count samples from a base of the
    // sender's own; any other media's follow the wall clock (RtpClockAt).
    void SetPayload(u8 payloadType, u16 clockFactor, u32 clockRate, u8 dtmfPtSend, u8 dtmfPtRecv);
    // Takes the sessions (null for none); with RTCP multiplexing the RTP pair serves RTCP.
    void SetSrtp(ISrtpSession* txRtp, ISrtpSession* rxRtp, ISrtpSession* txRtcp, ISrtpSession* rxRtcp);
    // Replaces one component's pair (the old sessions are deleted).
    void SetSrtpPair(RtpComponent component, ISrtpSession* transmit, ISrtpSession* receive);
    void SetRtcpMux(bool on) { rtcpMux = on; }
    void SetDrop(unsigned transmitPercent, unsigned receivePercent);
    // The CNAME's address text.
    void SetLocalAddress(const char* text);
    // Lines under flag of log, named after owner (the channel).
    void SetLog(IInstanceLog* log, u64 flag, const void* owner);

    void StartMedia();
    void Stop();
    bool MediaStarted() const { return started; }

    void RtpSend(const byte* payload, size_t len, u32 timestamp, i16 sequenceGap, bool marker);
    // The caller's packet, bounded by len and by its own length field.
    void RtcpSend(const byte* packet, size_t len);
    void SendFullIntraRequest(bool repeat);
    void RtpDtmf(char digit, u8 payloadType);
    u16 GetRtpSequence() const { return sequence; }

    // A received RTP packet, in place (unprotection and padding change the buffer).
    void ReceiveRtp(byte* packet, size_t len);
    // Received RTCP from the remote, in place.
    void ReceiveRtcp(byte* packet, size_t len);

    void TimerExpired(RtpTimer timer);

    u32 Ssrc() const { return ssrc; }
    const RtpReceiveStats& Stats() const { return stats; }
    u32 PacketsSent() const { return packetsSent; }
    u32 OctetsSent() const { return octetsSent; }

private:
    bool drop(int direction);
    void protectAndSend(const byte* header, const byte* payload, size_t len);
    void resend(u16 sequence);
    void sendRtcp(const byte* packet, size_t len);
    void sendReport();
    // The instant ms on this stream's RTP clock, as its packets' timestamps count.
    u32 rtpClockAt(u64 ms) const;
    void sendDtmfEvent(u8 event, u16 duration, bool start, bool end);
    void dtmfTimer();
    void receiveDtmf(const byte* payload, size_t len, u32 timestamp);
    void receiveMedia(const byte* payload, size_t len, u32 timestamp, i16 difference, bool marker, u8 pt);
    void receiveSenderReport(const struct RtcpItem& item);
    void countLoss(u32 n);
    void raiseError(int code, const char* text);
    void receiveFeedback(const struct RtcpItem& item);
    u32 ticksNow() { return (u32)(user->RtpNow() * clockFactor * 8); }

    void Log(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));
    void logRtcp(const struct RtcpItem& item) const;

    URtpStream* user;
    IInstanceLog* log = nullptr;
    u64 logFlag = 0;
    const void* owner = nullptr;
    MediaType mediaType;
    bool noReport;
    bool started = false;
    bool rtcpMux = false;
    char cname[64] = "client@";

    u8 payloadType = 0;
    u8 dtmfPtSend = 0;
    u8 dtmfPtRecv = 0;
    u16 clockFactor = 1;
    u32 clockRate = 8000;
    u32 ssrc;
    u16 sequence;
    u16 pendingGap = 0;
    u32 packetsSent = 0;
    u32 octetsSent = 0;

    // Audio: the latest timestamp handed to RtpSend and when.
    u32 anchorTimestamp = 0;
    u64 anchorMs = 0;
    bool anchored = false;

    u32 tsOffset = 0;
    bool tsOffsetValid = false;
    u32 eventTimestamp = 0;
    u32 suppression = 0;

    u16 dtmfState = 0;
    u8 dtmfQueue[16] = {};
    u8 dtmfCount = 0;

    u8 firSequence = 0;
    bool firPending = false;
    unsigned firRepeats = 0;

    RtpReceiveStats stats;
    u32 lsr = 0;
    u32 lsrArrival = 0;
    bool haveLsr = false;
    bool firstMediaSeen = false;

    LossWindow lossWindow;
    bool reported = false;
    unsigned srtpFailures = 0;
    u32 lastLossWord = 0;
    u32 lastRoundTrip = 0xFFFFFFFF;
    u32 lastJitter = 0xFFFFFFFF;
    u32 lastLost = 0;
    u8 lastFirReceived = 0;
    bool firReceived = false;

    u32 rxDtmfTimestamp = 0;
    bool rxDtmfActive = false;
    bool rxDtmfEnded = false;

    unsigned dropPercent[2] = {};
    unsigned dropCountdown[2] = {};
    unsigned dropBurst[2] = {};

    ISrtpSession* srtp[4] = {}; // transmit RTP, receive RTP, transmit RTCP, receive RTCP
    // Video: what went out, for the peer's NACKs.
    SentPackets sentPackets;
};
