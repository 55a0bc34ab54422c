// The check-list and candidate texts of the agent's log. The password is never part of them.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "media/ice/ice.h"
#include "media/ice/ice_check.h"
#include "media/ice/ice_text.h"
#include "sdk/common/log/instance_log.h"

#define LOG(...) InstanceLogPrintf(log, ICE_LOG_FLAG, __VA_ARGS__)

namespace {

// Appends to a text of size bytes a line, while at least 200 bytes remain.
class LogText {
public:
    LogText(char* out, int size) : out(out), size(size), used(0) { out[0] = 0; }
    void Add(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        if (size - used < 200) return;
        va_list args;
        va_start(args, fmt);
        int n = vsnprintf(out + used, (size_t)(size - used), fmt, args);
        va_end(args);
        if (n > 0) used = n < size - used ? used + n : size - 1;
    }
    int Used() const { return used; }

private:
    char* out;
    int size;
    int used;
};

const char* stateName(const IceCheckComponent& k) { return iceCheckStates.Name(k.state.Get()); }

void recordText(LogText& t, const char* label, const IceCandidateRecord& r)
{
    t.Add("\n      CANDIDATES:%s count=%d fingerprint=%d usr=%s%s%s", label, r.count, r.fingerprintLen, r.usr,
          r.lite ? ",lite" : "", r.rtcpMux ? ",rtcpMux" : "");
    for (int i = 0; i < r.count && i < ICE_MAX_CANDIDATES; i++) {
        const IceCandidateEntry& e = r.candidates[i];
        IceAddrText a(e.addr);
        t.Add("\n    %s:%s addr([%s]:%u/%u)", e.foundation[0] ? e.foundation : " ", IceTypeName(e.type), a.text,
              e.rtpPort, e.rtcpPort);
        static const byte zero[16] = {};
        if (memcmp(e.relatedAddr, zero, 16) || e.relatedRtpPort || e.relatedRtcpPort) {
            IceAddrText ra(e.relatedAddr);
            t.Add(" related([%s]:%u/%u)", ra.text, e.relatedRtpPort, e.relatedRtcpPort);
        }
        if (e.rtpPriority || e.rtcpPriority) t.Add(" prio(%u/%u)", e.rtpPriority, e.rtcpPriority);
    }
}

} // namespace

int Ice::checkListText(char* out, int size, const IceCheck* chosen, bool allMinus) const
{
    LogText t(out, size);
    const char* host = "";
    IceAddrText first(nullptr);
    for (int i = 0; i < local.count; i++)
        if (local.candidates[i].type == 0) {
            first = IceAddrText(local.candidates[i].addr);
            host = first.text;
            break;
        }
    t.Add("ICE(%p)::Checklist for interface %s (%d/%d)", this, host, interfaceNumber, interfaceCount);
    for (IceCheck* c = firstByPriority(); c; c = nextByPriority(c)) {
        IceAddrText l(c->localAddr), r(c->remoteAddr);
        t.Add("\n     %sRTP(%s:%u -> %s:%u %s%s), RTCP(%s:%u -> %s:%u %s%s)", !allMinus && c == chosen ? "+" : "-",
              l.text, c->localRtpPort, r.text, c->remoteRtpPort, stateName(c->rtp), c->rtp.nominated ? " nominated" : "",
              l.text, c->localRtcpPort, r.text, c->remoteRtcpPort, stateName(c->rtcpState),
              c->rtcpState.nominated ? " nominated" : "");
    }
    return t.Used();
}

int Ice::candidatesText(char* out, int size) const
{
    LogText t(out, size);
    t.Add("ICE(%p)::Candidates", this);
    recordText(t, "LOCAL", local);
    recordText(t, "REMOTE", remote);
    return t.Used();
}

void Ice::printIceCandidates()
{
    const IceCandidateRecord* records[] = {&local, &remote};
    for (const IceCandidateRecord* r : records) {
        if (!r->count) continue;
        if (r == &local)
            LOG("ICE(%p) LOCAL count=%d rtcpMux=%d usr=%s fingerprint=%d", this, r->count, r->rtcpMux, r->usr,
                r->fingerprintLen);
        else
            LOG("ICE(%p) REMOTE count=%d rtcpMux=%d usr=%s", this, r->count, r->rtcpMux, r->usr);
        for (int i = 0; i < r->count && i < ICE_MAX_CANDIDATES; i++) {
            const IceCandidateEntry& e = r->candidates[i];
            IceAddrText a(e.addr), ra(e.relatedAddr);
            if (e.type)
                LOG("ICE(%p) [%d] %s:%d,%d relayed (%s:%d,%d)", this, e.type, a.text, e.rtpPort, e.rtcpPort, ra.text,
                    e.relatedRtpPort, e.relatedRtcpPort);
            else
                LOG("ICE(%p) [%d] %s:%d,%d", this, e.type, a.text, e.rtpPort, e.rtcpPort);
        }
    }
}
