#pragma once
// Two media planes wired to each other through a scripted host: a clock the test moves, timers
// that fire when the clock passes them, and every transmitted packet handed to the peer (or
// kept, for the test to change or drop).
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "media/media_config.h"
#include "media/session/rtp_stream.h"

typedef std::vector<byte> Bytes;

class ScriptedHost : public URtpStream {
public:
    explicit ScriptedHost(u64* clock) : clock(clock) {}

    u64 RtpNow() override { return *clock; }
    void RtpTimerStart(RtpTimer t, unsigned ms) override { timers[t] = *clock + ms; }
    void RtpTimerStop(RtpTimer t) override { timers.erase(t); }
    bool RtpTransportUsable() override { return usable; }
    void RtpTransmit(RtpComponent c, const byte* data, size_t len) override
    {
        sent.push_back({c, Bytes(data, data + len), *clock});
        if (peer && deliver) {
            Bytes copy(data, data + len);
            if (c == RtpComponent::Rtp) peer->ReceiveRtp(copy.data(), copy.size());
            else peer->ReceiveRtcp(copy.data(), copy.size());
        }
    }
    void RtpDeliver(const byte* payload, int len, u32 ts, i16 diff, bool marker) override
    {
        received.push_back({Bytes(payload, payload + len), ts, diff, marker});
    }
    void RtpFirstMedia(u32, u8 pt) override { firstMedia.push_back(pt); }
    void RtpDtmfStart(char d) override { dtmf += std::string("+") + d; }
    void RtpDtmfEnd(char d) override { dtmf += std::string("-") + d; }
    void RtpEvent(unsigned type, void* data) override
    {
        events.push_back(type);
        if (type == CHANNEL_MEDIA_STATISTICS) {
            stats.push_back(*(MediaStatistics*)data);
            delete (MediaStatistics*)data;
        } else if (type == CHANNEL_MEDIA_ERROR) {
            MediaChannelError* e = (MediaChannelError*)data;
            errors.push_back(e->code);
            errorTexts.push_back(e->errorText);
            free(e->errorText);
            free(e->src);
            delete e;
        }
    }

    // Fires every timer due by the clock, in deadline order.
    void Fire(RtpStream* self)
    {
        for (;;) {
            auto next = timers.end();
            for (auto it = timers.begin(); it != timers.end(); ++it)
                if (it->second <= *clock && (next == timers.end() || it->second < next->second)) next = it;
            if (next == timers.end()) return;
            RtpTimer t = next->first;
            timers.erase(next);
            self->TimerExpired(t);
        }
    }

    struct Sent {
        RtpComponent component;
        Bytes data;
        u64 at;
    };
    struct Received {
        Bytes payload;
        u32 timestamp;
        i16 difference;
        bool marker;
    };
    u64* clock;
    RtpStream* peer = nullptr;
    bool usable = true;
    bool deliver = true;
    std::map<RtpTimer, u64> timers;
    std::vector<Sent> sent;
    std::vector<Received> received;
    std::vector<u8> firstMedia;
    std::string dtmf;
    std::vector<unsigned> events;
    std::vector<MediaStatistics> stats;
    std::vector<int> errors;
    std::vector<std::string> errorTexts;
};

struct RtpStreamPair {
    explicit RtpStreamPair(MediaType media = MediaType::Audio)
        : hostA(&clock), hostB(&clock), a(&hostA, media, false), b(&hostB, media, false)
    {
        hostA.peer = &b;
        hostB.peer = &a;
        for (RtpStream* s : {&a, &b}) s->SetPayload(0, 1, 8000, 101, 101);
    }
    void Start()
    {
        a.StartMedia();
        b.StartMedia();
    }
    // Moves the clock ms on in 1 ms steps, firing timers on both sides.
    void Advance(unsigned ms)
    {
        for (unsigned i = 0; i < ms; i++) {
            clock++;
            hostA.Fire(&a);
            hostB.Fire(&b);
        }
    }

    u64 clock = 100000;
    ScriptedHost hostA, hostB;
    RtpStream a, b;
};
