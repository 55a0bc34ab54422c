#pragma once
// Test helper: an association whose packets, messages and timers are recorded for the test, and
// a pair of them joined by a bridge that the test steps by hand (drop, hold, deliver).
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "media/sctp/sctp_packet.h"
#include "media/sctp/sctp_rtc.h"

typedef std::vector<byte> Packet;

class RecordingSctp : public SctpRtc, public USctpRtc {
public:
    explicit RecordingSctp(int sendDrop = 0, int receiveDrop = 0) : SctpRtc(this, nullptr, sendDrop, receiveDrop) {}

    void SctpFailed(int result) override { results.push_back(result); }
    void SctpTransmit(byte* packet, size_t length) override
    {
        sent.emplace_back(packet, packet + length);
        free(packet);
    }
    void SctpDataReceived(const byte* data, size_t length) override { received.emplace_back(data, data + length); }
    void SctpDataAcked(int number) override { acked.push_back(number); }
    void DataTimerStart(unsigned ms) override { dataTimer = (int)ms; }
    void DataTimerStop() override { dataTimer = -1; }
    void HandshakeTimerStart(unsigned ms) override { handshakeTimer = (int)ms; }
    void HandshakeTimerStop() override { handshakeTimer = -1; }

    void Receive(const Packet& p) { SctpRecv(p.data(), p.size()); }
    std::vector<Packet> Take()
    {
        std::vector<Packet> out;
        out.swap(sent);
        return out;
    }

    std::vector<Packet> sent;
    std::vector<Packet> received;
    std::vector<int> acked;
    std::vector<int> results;
    int dataTimer = -1;       // ms of the running timer, -1 when stopped
    int handshakeTimer = -1;
};

// The first chunk type of a packet.
inline int FirstChunk(const Packet& p)
{
    return p.size() > SCTP_HEADER_SIZE ? p[SCTP_HEADER_SIZE] : -1;
}

// Every chunk type of a packet.
inline std::vector<int> ChunkTypes(const Packet& p)
{
    std::vector<int> types;
    ByteReader r(p.data(), p.size());
    SctpHeader h;
    SctpReadHeader(&r, &h);
    SctpChunk c;
    while (SctpNextChunk(&r, &c)) types.push_back(c.type);
    return types;
}

// Moves packets between a and b until both are quiet; keep(p, fromA) may drop one.
inline void Exchange(RecordingSctp& a, RecordingSctp& b,
                     const std::function<bool(const Packet&, bool fromA)>& keep = nullptr)
{
    for (int round = 0; round < 1000; round++) {
        std::vector<Packet> fromA = a.Take(), fromB = b.Take();
        if (fromA.empty() && fromB.empty()) return;
        for (const Packet& p : fromA)
            if (!keep || keep(p, true)) b.Receive(p);
        for (const Packet& p : fromB)
            if (!keep || keep(p, false)) a.Receive(p);
    }
}

// a as initiator, b as responder, both established and the data channel open.
inline void Connect(RecordingSctp& a, RecordingSctp& b)
{
    b.DoSctpHandshake(true, 5000, 5000);
    a.DoSctpHandshake(false, 5000, 5000);
    Exchange(a, b);
}
