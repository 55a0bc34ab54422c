// Packet dumps turned back into a capture file that tshark reads, with its checksum
// validation switched on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/common/base/ms_clock.h"
#include "sdk/common/log/debug.h"
#include "test/sdk/common/logged_lines.h"

namespace {

struct Address {
    byte a[16];
};

Address V4(byte a, byte b, byte c, byte d)
{
    return Address{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, a, b, c, d}};
}

Address V6(const char* lastGroups)
{
    Address out{};
    out.a[0] = 0x20;
    out.a[1] = 0x01;
    out.a[2] = 0x0d;
    out.a[3] = 0xb8;
    out.a[15] = (byte)atoi(lastGroups);
    return out;
}

u32 Sum(const byte* p, size_t n, u32 sum = 0)
{
    for (size_t i = 0; i + 1 < n; i += 2) sum += (u32)(p[i] << 8 | p[i + 1]);
    if (n & 1) sum += (u32)(p[n - 1] << 8);
    return sum;
}

// A UDP datagram with the checksum over the pseudo-header of its IP version.
std::vector<byte> Udp(const Address& src, const Address& dst, bool v4, u16 srcPort, u16 dstPort, size_t payloadLen)
{
    std::vector<byte> d(8 + payloadLen);
    d[0] = (byte)(srcPort >> 8);
    d[1] = (byte)srcPort;
    d[2] = (byte)(dstPort >> 8);
    d[3] = (byte)dstPort;
    d[4] = (byte)(d.size() >> 8);
    d[5] = (byte)d.size();
    for (size_t i = 0; i < payloadLen; i++) d[8 + i] = (byte)(i * 7 + 3);
    u32 sum = v4 ? Sum(src.a + 12, 4, Sum(dst.a + 12, 4)) : Sum(src.a, 16, Sum(dst.a, 16));
    sum += 17 + (u32)d.size();
    sum = Sum(d.data(), d.size(), sum);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    u16 check = (u16)~sum;
    if (check == 0) check = 0xFFFF;
    d[6] = (byte)(check >> 8);
    d[7] = (byte)check;
    return d;
}

// Reads the records back from "PCAP <length>" lines and the hex lines after them.
std::vector<std::vector<byte>> Records(const std::vector<std::string>& lines)
{
    std::vector<std::vector<byte>> records;
    for (size_t i = 0; i < lines.size(); i++) {
        unsigned total;
        if (sscanf(lines[i].c_str(), "PCAP %u", &total) != 1) continue;
        std::vector<byte> r;
        while (r.size() < total && ++i < lines.size()) {
            const std::string& hex = lines[i];
            EXPECT_EQ(hex.compare(0, 6, "      "), 0);
            for (size_t at = 6; at + 1 < hex.size(); at += 2) r.push_back((byte)std::stoi(hex.substr(at, 2), nullptr, 16));
        }
        EXPECT_EQ(r.size(), total);
        records.push_back(r);
    }
    return records;
}

// pcap global header in big-endian order, as the records are, then the records as logged.
void WritePcap(const std::string& path, const std::vector<std::vector<byte>>& records)
{
    const byte header[24] = {0xa1, 0xb2, 0xc3, 0xd4, 0, 2, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0, 0, 0, 1};
    std::ofstream out(path, std::ios::binary);
    out.write((const char*)header, sizeof(header));
    for (const auto& r : records) out.write((const char*)r.data(), (std::streamsize)r.size());
}

std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << command;
    return out;
}

std::vector<std::string> Split(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    std::stringstream s(text);
    std::string part;
    while (std::getline(s, part, sep)) parts.push_back(part);
    return parts;
}

}

TEST(PacketDumpPcap, TsharkReadsLengthsAndChecksums)
{
    char dir[] = "/tmp/hublio-pcap-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string pcap = std::string(dir) + "/dump.pcap";

    struct Packet {
        Address src, dst;
        bool v4;
        size_t payload;
        byte tos;
    } packets[] = {
        {V4(127, 0, 0, 1), V4(127, 0, 0, 2), true, 100, 0xB8},
        {V6("1"), V6("2"), false, 100, 0},
        {V4(10, 1, 2, 3), V4(192, 168, 200, 1), true, 1400, 0},
        {V6("7"), V6("9"), false, 0, 0},
    };
    u64 start = MsClock();
    std::vector<std::vector<byte>> records;
    {
        LoggedLines logged;
        for (const Packet& p : packets) {
            std::vector<byte> udp = Udp(p.src, p.dst, p.v4, 40000, 40002, p.payload);
            theDebug->PacketDump(nullptr, nullptr, p.src.a, p.dst.a, 17, udp.data(), (u32)udp.size(), true, p.tos);
        }
        records = Records(logged.Take());
    }
    ASSERT_EQ(records.size(), 4u);
    // A copy of the first with a damaged IPv4 header shows that tshark really checks.
    std::vector<byte> damaged = records[0];
    damaged[16 + 14 + 8] ^= 0x01;
    records.push_back(damaged);
    WritePcap(pcap, records);

    std::string fields = RunCommand("tshark -r " + pcap +
                             " -o ip.check_checksum:TRUE -o udp.check_checksum:TRUE -T fields -E separator=,"
                             " -e frame.len -e frame.cap_len -e frame.time_epoch -e ip.len -e ip.checksum.status"
                             " -e ip.dsfield -e ipv6.plen -e udp.length -e udp.checksum.status 2>/dev/null");
    std::vector<std::string> rows = Split(fields, '\n');
    ASSERT_EQ(rows.size(), 5u) << fields;
    for (size_t i = 0; i < rows.size(); i++) {
        std::vector<std::string> f = Split(rows[i], ',');
        ASSERT_GE(f.size(), 9u) << rows[i];
        const Packet& p = packets[i < 4 ? i : 0];
        size_t udpLen = 8 + p.payload;
        size_t frame = 14 + (p.v4 ? 20 : 40) + udpLen;
        EXPECT_EQ(f[0], std::to_string(frame)) << rows[i];
        EXPECT_EQ(f[1], std::to_string(frame)) << rows[i];
        double when = atof(f[2].c_str()) * 1000;
        EXPECT_GE(when, (double)start - 1) << rows[i];
        EXPECT_LE(when, (double)MsClock() + 1) << rows[i];
        if (p.v4) {
            EXPECT_EQ(f[3], std::to_string(20 + udpLen)) << rows[i];
            EXPECT_EQ(f[4], i < 4 ? "1" : "0") << "ip checksum status (1 good, 0 bad): " << rows[i];
            EXPECT_EQ(strtoul(f[5].c_str(), nullptr, 0), p.tos) << rows[i];
        } else {
            EXPECT_EQ(f[6], std::to_string(udpLen)) << rows[i];
        }
        EXPECT_EQ(f[7], std::to_string(udpLen)) << rows[i];
        if (i < 4) {
            EXPECT_EQ(f[8], "1") << "udp checksum status: " << rows[i];
        }
    }
    ASSERT_EQ(system((std::string("rm -rf ") + dir).c_str()), 0);
}
