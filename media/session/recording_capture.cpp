#include "media/session/recording_capture.h"

namespace {

// A locally administered address, as source and destination of every frame.
const byte kMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};

u16 HeaderChecksum(const byte* h, size_t n)
{
    u32 sum = 0;
    for (size_t i = 0; i + 1 < n; i += 2) sum += (u32)(h[i] << 8 | h[i + 1]);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return (u16)~sum;
}

}  // namespace

bool WriteCaptureFileHeader(ByteWriter& w)
{
    w.Write32(0xA1B2C3D4);
    w.Write16(2);
    w.Write16(4);
    w.Write32(0);  // time zone
    w.Write32(0);  // accuracy
    w.Write32(65535);
    w.Write32(1);  // Ethernet
    return !w.Failed();
}

bool WriteCaptureRecordHead(ByteWriter& w, const CaptureRoute& route, size_t payloadLen, u64 unixMs)
{
    if (payloadLen > kCaptureMaxPayload) return w.Fail();
    u32 frameLen = (u32)(14 + 20 + 8 + payloadLen);
    w.Write32((u32)(unixMs / 1000));
    w.Write32((u32)(unixMs % 1000) * 1000);
    w.Write32(frameLen);
    w.Write32(frameLen);
    w.WriteBytes(kMac, 6);
    w.WriteBytes(kMac, 6);
    w.Write16(0x0800);
    size_t ip = w.Offset();
    w.Write8(0x45);
    w.Write8(0);
    w.Write16((u16)(20 + 8 + payloadLen));
    w.Write16(0);
    w.Write16(0x4000);  // don't fragment
    w.Write8(127);
    w.Write8(17);  // UDP
    w.Write16(0);
    w.WriteBytes(route.sourceIp, 4);
    w.WriteBytes(route.destinationIp, 4);
    if (!w.Failed()) w.Put16At(ip + 10, HeaderChecksum(w.Data() + ip, 20));
    w.Write16(route.sourcePort);
    w.Write16(route.destinationPort);
    w.Write16((u16)(8 + payloadLen));
    w.Write16(0);  // no checksum
    return !w.Failed();
}
