#pragma once
// Test helper: the association under test on a real loop, its two timers real timers of the
// loop, its packets handed to a function (the far end), every packet both ways kept for a pcap.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "media/sctp/sctp_rtc.h"
#include "sdk/common/loop/timer.h"

class LoopSctp : public SctpRtc, public USctpRtc, public UTimer {
public:
    LoopSctp(IoMux* loop, int sendDrop = 0, int receiveDrop = 0)
        : SctpRtc(this, nullptr, sendDrop, receiveDrop), dataTimer(loop, this), handshakeTimer(loop, this)
    {
    }

    void Receive(const byte* p, size_t n)
    {
        Record(p, n, false);
        SctpRecv(p, n);
    }

    std::function<void(const byte*, size_t)> out;
    std::function<bool(const byte*, size_t)> drop;  // loses a packet on its way out
    std::vector<std::vector<byte>> received;
    std::vector<int> acked;
    std::vector<int> results;
    int heartbeatAcks = 0;

    // The packets of both directions as a capture (raw IPv4) that tshark reads.
    bool WritePcap(const std::string& path) const
    {
        FILE* f = fopen(path.c_str(), "wb");
        if (!f) return false;
        const u32 header[6] = {0xa1b2c3d4, 0x00040002, 0, 0, 65535, 228};
        fwrite(header, 1, sizeof(header), f);
        u32 second = 1;
        for (const auto& [bytes, outgoing] : capture) {
            std::vector<byte> ip = {0x45, 0, 0, 0, 0, 0, 0x40, 0, 64, 132, 0, 0, 127, 0, 0, 1, 127, 0, 0, 2};
            if (!outgoing) std::swap_ranges(ip.begin() + 12, ip.begin() + 16, ip.begin() + 16);
            size_t total = ip.size() + bytes.size();
            ip[2] = (byte)(total >> 8);
            ip[3] = (byte)total;
            u32 sum = 0;
            for (size_t i = 0; i < 20; i += 2) sum += (u32)(ip[i] << 8 | ip[i + 1]);
            while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
            ip[10] = (byte)(~sum >> 8);
            ip[11] = (byte)~sum;
            const u32 record[4] = {second++, 0, (u32)total, (u32)total};
            fwrite(record, 1, sizeof(record), f);
            fwrite(ip.data(), 1, ip.size(), f);
            fwrite(bytes.data(), 1, bytes.size(), f);
        }
        return fclose(f) == 0;
    }

    std::vector<std::pair<std::vector<byte>, bool>> capture;

private:
    void Record(const byte* p, size_t n, bool outgoing) { capture.emplace_back(std::vector<byte>(p, p + n), outgoing); }

    void SctpFailed(int result) override { results.push_back(result); }
    void SctpTransmit(byte* packet, size_t length) override
    {
        if (!drop || !drop(packet, length)) {
            Record(packet, length, true);
            if (out) out(packet, length);
        }
        free(packet);
    }
    void SctpDataReceived(const byte* data, size_t length) override { received.emplace_back(data, data + length); }
    void SctpDataAcked(int number) override { acked.push_back(number); }
    void DataTimerStart(unsigned ms) override { dataTimer.Start(ms); }
    void DataTimerStop() override { dataTimer.Cancel(); }
    void HandshakeTimerStart(unsigned ms) override { handshakeTimer.Start(ms); }
    void HandshakeTimerStop() override { handshakeTimer.Cancel(); }
    void TimerOnTimeout(ITimer* t) override { SctpRtc::TimerOnTimeout(t == &dataTimer ? dataTimer_ : handshakeTimer_); }

    static constexpr int dataTimer_ = SctpRtc::dataTimer;
    static constexpr int handshakeTimer_ = SctpRtc::handshakeTimer;
    ITimer dataTimer;
    ITimer handshakeTimer;
};
