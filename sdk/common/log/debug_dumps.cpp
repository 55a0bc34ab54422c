// Hex dumps and packet dumps of the logger.
#include <cstdint>
#include <cstring>

#include "platform/log/platform_log.h"
#include "sdk/common/base/ms_clock.h"
#include "sdk/common/log/debug.h"

namespace {

const char upperHex[] = "0123456789ABCDEF";
const char lowerHex[] = "0123456789abcdef";

// "      AAAAAAAA - XX XX XX XX  XX ...  chars": the character column is at the same place on
// every line, also on a short last line.
void HexDumpLine(const byte* p, size_t n)
{
    char line[96];
    u32 address = (u32)(uintptr_t)p;
    size_t pos = 0;
    memset(line, ' ', 6);
    pos += 6;
    for (int shift = 28; shift >= 0; shift -= 4) line[pos++] = upperHex[(address >> shift) & 0xF];
    line[pos++] = ' ';
    line[pos++] = '-';
    for (size_t i = 0; i < 16; i++) {
        line[pos++] = ' ';
        line[pos++] = i < n ? upperHex[p[i] >> 4] : ' ';
        line[pos++] = i < n ? upperHex[p[i] & 0xF] : ' ';
        if (i % 4 == 3) line[pos++] = ' ';
    }
    line[pos++] = ' ';
    line[pos++] = ' ';
    for (size_t i = 0; i < n; i++) line[pos++] = p[i] >= 0x20 && p[i] <= 0x7E ? (char)p[i] : '.';
    PlatformLogLine(line, pos);
}

void Put16(byte* p, u32 v)
{
    p[0] = (byte)(v >> 8);
    p[1] = (byte)v;
}

void Put32(byte* p, u32 v)
{
    Put16(p, v >> 16);
    Put16(p + 2, v);
}

bool IsV4Mapped(const byte* a)
{
    static const byte prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return memcmp(a, prefix, sizeof(prefix)) == 0;
}

u16 Ipv4HeaderChecksum(const byte* h)
{
    u32 sum = 0;
    for (int i = 0; i < 20; i += 2) sum += (u32)(h[i] << 8 | h[i + 1]);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return (u16)~sum;
}

// The IP header of the record; returns its length.
size_t WriteIpHeader(byte* ip, const byte* src, const byte* dst, byte protocol, u32 len, byte tos)
{
    if (IsV4Mapped(src) && IsV4Mapped(dst)) {
        memset(ip, 0, 20);
        ip[0] = 0x45;
        ip[1] = tos;
        Put16(ip + 2, len + 20);
        ip[8] = 128;
        ip[9] = protocol;
        memcpy(ip + 12, src + 12, 4);
        memcpy(ip + 16, dst + 12, 4);
        Put16(ip + 10, Ipv4HeaderChecksum(ip));
        return 20;
    }
    ip[0] = 0x60;
    ip[1] = ip[2] = ip[3] = 0;
    Put16(ip + 4, len);
    ip[6] = protocol;
    ip[7] = 255;
    memcpy(ip + 8, src, 16);
    memcpy(ip + 24, dst, 16);
    return 40;
}

// Lines of up to 32 bytes in lower-case hexadecimal over the record head and then the packet,
// as if they were one buffer.
void PacketHexLines(const byte* head, size_t headLen, const byte* data, size_t len)
{
    const size_t perLine = 32;
    char line[6 + 2 * perLine];
    memset(line, ' ', 6);
    size_t total = headLen + len;
    for (size_t at = 0; at < total; at += perLine) {
        size_t pos = 6;
        for (size_t i = at; i < total && i < at + perLine; i++) {
            byte b = i < headLen ? head[i] : data[i - headLen];
            line[pos++] = lowerHex[b >> 4];
            line[pos++] = lowerHex[b & 0xF];
        }
        PlatformLogLine(line, pos);
    }
}

}

void Debug::InstanceHexDump(const char* appName, const char* appDomain, const void* data, size_t len)
{
    if (!DumpsOn() || !data || !len) return;
    const byte* p = (const byte*)data;
    for (size_t at = 0; at < len; at += 16) HexDumpLine(p + at, len - at < 16 ? len - at : 16);
}

void Debug::PacketDump(const char* appName, const char* appDomain, const byte* src, const byte* dst, byte protocol,
                       const void* data, u32 len, bool direction, byte tos)
{
    if (!DumpsOn()) return;
    // pcap record header (16), Ethernet (14), IPv4 (20) or IPv6 (40); all big-endian.
    byte head[16 + 14 + 40];
    byte* record = head;
    byte* ethernet = head + 16;
    size_t ipLen = WriteIpHeader(head + 30, src, dst, protocol, len, tos);
    static const byte mac[6] = {0x00, 0x90, 0x33, 0x00, 0x00, 0x00};
    memcpy(ethernet, mac, 6);
    memcpy(ethernet + 6, mac, 6);
    Put16(ethernet + 12, ipLen == 20 ? 0x0800 : 0x86DD);
    u64 ms = MsClock();
    u32 frameLen = (u32)(14 + ipLen) + len;
    Put32(record, (u32)(ms / 1000));
    Put32(record + 4, (u32)(ms % 1000) * 1000);
    Put32(record + 8, frameLen);
    Put32(record + 12, frameLen);
    PlatformLog("%s %u", "PCAP", 16 + frameLen);
    PacketHexLines(head, 16 + 14 + ipLen, (const byte*)data, len);
}
