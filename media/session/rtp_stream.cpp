#include "media/session/rtp_stream.h"

#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "media/media_config.h"
#include "media/srtp/srtp.h"
#include "sdk/common/crypto/random.h"
#include "sdk/common/log/instance_log.h"

RtpStream::RtpStream(URtpStream* user, MediaType mediaType, bool noReport)
    : user(user), mediaType(mediaType), noReport(noReport)
{
    ssrc = (u32)random_number();
    sequence = (u16)((random_number() & 0xFFFF) >> 1);
}

RtpStream::~RtpStream()
{
    for (ISrtpSession* s : srtp) delete s;
}

void RtpStream::SetPayload(u8 pt, u16 factor, u32 rate, u8 dtmfSend, u8 dtmfRecv)
{
    payloadType = pt & 0x7F;
    clockFactor = factor ? factor : 1;
    clockRate = rate ? rate : 8000u * clockFactor;
    anchored = false; // timestamps of another codec's clock
    dtmfPtSend = dtmfSend;
    dtmfPtRecv = dtmfRecv;
}

void RtpStream::SetSrtp(ISrtpSession* txRtp, ISrtpSession* rxRtp, ISrtpSession* txRtcp, ISrtpSession* rxRtcp)
{
    ISrtpSession* next[4] = {txRtp, rxRtp, txRtcp, rxRtcp};
    if (next[0] != srtp[0]) sentPackets.Clear();  // protected with the keys they replace
    for (int i = 0; i < 4; i++) {
        if (srtp[i] != next[i]) delete srtp[i];
        srtp[i] = next[i];
    }
}

void RtpStream::SetSrtpPair(RtpComponent component, ISrtpSession* transmit, ISrtpSession* receive)
{
    int at = component == RtpComponent::Rtp ? 0 : 2;
    SetSrtp(at ? srtp[0] : transmit, at ? srtp[1] : receive, at ? transmit : srtp[2], at ? receive : srtp[3]);
}

void RtpStream::SetDrop(unsigned transmitPercent, unsigned receivePercent)
{
    dropPercent[0] = transmitPercent > 100 ? 100 : transmitPercent;
    dropPercent[1] = receivePercent > 100 ? 100 : receivePercent;
    for (int i = 0; i < 2; i++) dropCountdown[i] = dropPercent[i] ? 100 / dropPercent[i] : 0;
}

void RtpStream::SetLocalAddress(const char* text)
{
    snprintf(cname, sizeof cname, "client@%s", text ? text : "");
}

void RtpStream::SetLog(IInstanceLog* l, u64 flag, const void* o)
{
    log = l;
    logFlag = flag;
    owner = o;
}

void RtpStream::Log(const char* fmt, ...) const
{
    if (!log || !(log->logFlags & logFlag)) return;
    char line[256];
    va_list args;
    va_start(args, fmt);
    vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    InstanceLogPrintf(log, logFlag, "MediaChannel(%p)::%s", owner, line);
}

void RtpStream::StartMedia()
{
    started = true;
    if (HasRtcp(mediaType) && !noReport) user->RtpTimerStart(RtpTimer::Report, 5000);
    stats.Restart();
    lsr = 0;
    lsrArrival = 0;
    haveLsr = false;
}

void RtpStream::Stop()
{
    started = false;
    for (RtpTimer t : {RtpTimer::Report, RtpTimer::Dtmf, RtpTimer::FullIntraRequest, RtpTimer::LossWindow})
        user->RtpTimerStop(t);
}

void RtpStream::TimerExpired(RtpTimer timer)
{
    switch (timer) {
    case RtpTimer::Report:
        user->RtpTimerStart(RtpTimer::Report, 5000);
        sendReport();
        break;
    case RtpTimer::Dtmf:
        dtmfTimer();
        break;
    case RtpTimer::FullIntraRequest:
        if (!firPending) break;
        SendFullIntraRequest(true);
        if (++firRepeats >= 5) {
            firPending = false;
            user->RtpTimerStop(RtpTimer::FullIntraRequest);
        }
        break;
    case RtpTimer::LossWindow: {
        u32 percent = 0;
        if (lossWindow.Judge(stats.PacketsReceived(), &percent) && !reported) {
            char text[64];
            snprintf(text, sizeof text, "Excessive loss of Data (%u%%/10s)", percent);
            Log("TimerOnTimeout msg=(%s)", text);
            raiseError(MEDIA_ERROR_LOSS, text);
        }
        break;
    }
    }
}

void RtpStream::countLoss(u32 n)
{
    if (reported || n == 0) return;
    if (lossWindow.Count(n, stats.PacketsReceived())) user->RtpTimerStart(RtpTimer::LossWindow, 10000);
}

void RtpStream::raiseError(int code, const char* text)
{
    reported = true;
    user->RtpEvent(CHANNEL_MEDIA_ERROR, new MediaChannelError(code, text, "RTP"));
}

// The test drop of one direction (0 transmit, 1 receive): about p per cent of the packets, in
// bursts of 1 to 4; a transmit drop leaves the gap in the sequence numbers.
bool RtpStream::drop(int dir)
{
    if (!dropPercent[dir]) return false;
    dropCountdown[dir]--;
    if (dropBurst[dir] == 0 && dropCountdown[dir] != 0) return false;
    Log("%s drop message numAllowPackets=%u dropSeveral=%u", dir ? "mediaRecvEvent" : "RtpSend", dropCountdown[dir],
        dropBurst[dir]);
    if (dropBurst[dir]) {
        dropBurst[dir]--;
        return true;
    }
    unsigned r = (unsigned)random_number() & 3;
    dropBurst[dir] = r;
    if (dir == 0) pendingGap = (u16)(pendingGap + r + 1);
    dropCountdown[dir] = 100 / dropPercent[dir] * (r + 1);
    return true;
}
