#pragma once
// Receive statistics of one RTP stream (RFC 3550 section 6.4 and appendix A.8): the extended
// highest sequence number, the cumulative loss, the interarrival jitter, and the losses that a
// window of recent packets watches.
#include "sdk/common/base/types.h"

struct RtpSequenceResult {
    bool newSource;  // the SSRC changed: the statistics started again
    i16 difference;  // sequence number - previous highest - 1; what the endpoint is told
    u32 windowLoss;  // packets to count into the loss window
    bool uncounted;  // a late packet took one loss back (also from the window)
};

class RtpReceiveStats {
public:
    // A packet's place in the sequence. A jump of 2 to 9 counts the packets in between as
    // lost, a larger one counts 1 (a restart, not a burst); a marker packet never counts loss.
    // A late packet that is not a repeat of one of the last four seen uncounts one loss and
    // leaves the highest sequence number where it was.
    RtpSequenceResult OnSequence(u32 ssrc, u16 sequence, bool marker);
    // Jitter of a media packet; arrival in RTP ticks, factor the ticks per ms / 8. True when
    // the packet is more than 200 ms later than its timestamp predicts (one loss for the window).
    bool OnTiming(u32 timestamp, u32 arrival, u16 factor);
    void Restart();

    u32 RemoteSsrc() const { return remoteSsrc; }
    u32 ExtendedHighest() const { return extHighest; }
    u32 PacketsReceived() const { return received; }
    i32 CumulativeLost() const { return lost; }
    u32 Jitter() const { return jitter; } // eighths of a millisecond
    // Fraction of the received count lost, in 1/256, from 0 to 255.
    u8 FractionLost() const;

private:
    u32 remoteSsrc = 0;
    u32 extHighest = 0;
    u32 lastTimestamp = 0;
    u32 lastArrival = 0;
    bool haveArrival = false;
    u32 jitter = 0;
    u32 received = 0;
    i32 lost = 0;
    u16 lastSeen[4] = {};
};

// The 16.16 seconds between two times in eighths of a millisecond, as RTCP carries them
// (the middle of an NTP timestamp, LSR, DLSR).
u32 RtcpTime16(u32 now8, u32 since8);

// The recent losses that decide whether the stream is excessively lossy: a window opens with
// the first loss and is judged after 10 s against the packets received meanwhile.
class LossWindow {
public:
    // True when this loss opens a window (the caller starts its 10 s timer).
    bool Count(u32 n, u32 packetsReceived);
    // A late packet taken back.
    void Uncount();
    // At the timer: true when fewer than 30 packets arrived per lost one; *percent the losses
    // per hundred. Otherwise the window closes and the next loss opens another.
    bool Judge(u32 packetsReceived, u32* percent);
    u32 Lost() const { return lost; }

private:
    u8 lost = 0; // saturates
    u32 start = 0;
};
