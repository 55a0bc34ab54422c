// Hex dumps and packet dumps of the logger.
#include <cstdint>
#include <cstring>

#include "platform/log/platform_log.h"
#include "sdk/common/base/ms_clock.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/wire/byte_writer.h"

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

// The IP header of the record: IPv4 when both addresses are IPv4-mapped, else IPv6.
void WriteIpHeader(ByteWriter& w, const byte* src, const byte* dst, byte protocol, u32 len, byte tos)
{
    if (IsV4Mapped(src) && IsV4Mapped(dst)) {
        size_t start = w.Offset();
        // Version and header length, TOS, total length, identification and fragment (0), TTL,
        // protocol, the checksum (filled in last), addresses.
        w.Write8(0x45);
        w.Write8(tos);
        w.Write16((u16)(len + 20));
        w.WriteZeros(4);
        w.Write8(128);
        w.Write8(protocol);
        w.Write16(0);
        w.WriteBytes(src + 12, 4);
        w.WriteBytes(dst + 12, 4);
        w.Put16At(start + 10, Ipv4HeaderChecksum(w.Data() + start));
        return;
    }
    // Version and flow label (0), payload length, next header, hop limit, addresses.
    w.Write32(0x60000000);
    w.Write16((u16)len);
    w.Write8(protocol);
    w.Write8(255);
    w.WriteBytes(src, 16);
    w.WriteBytes(dst, 16);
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
    // pcap record header (16, filled in last), Ethernet (14), IPv4 (20) or IPv6 (40); all
    // big-endian.
    byte head[16 + 14 + 40];
    ByteWriter w(head, sizeof(head));
    static const byte mac[6] = {0x00, 0x90, 0x33, 0x00, 0x00, 0x00};
    w.WriteZeros(16);
    w.WriteBytes(mac, 6);
    w.WriteBytes(mac, 6);
    w.Write16(IsV4Mapped(src) && IsV4Mapped(dst) ? 0x0800 : 0x86DD);
    WriteIpHeader(w, src, dst, protocol, len, tos);
    u64 ms = MsClock();
    u32 frameLen = (u32)(w.Offset() - 16) + len;
    w.Put32At(0, (u32)(ms / 1000));
    w.Put32At(4, (u32)(ms % 1000) * 1000);
    w.Put32At(8, frameLen);
    w.Put32At(12, frameLen);
    PlatformLog("%s %u", "PCAP", 16 + frameLen);
    PacketHexLines(head, w.Offset(), (const byte*)data, len);
}
