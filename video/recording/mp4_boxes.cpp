#include "video/recording/mp4_boxes.h"

#include <cstring>
#include <initializer_list>

namespace mp4 {
namespace {

// Opens a box: its size is filled in by End once its content is written.
size_t Begin(ByteWriter& w, const char* type)
{
    size_t at = w.Offset();
    w.Write32(0);
    w.WriteBytes(type, 4);
    return at;
}

bool End(ByteWriter& w, size_t at)
{
    return w.Put32At(at, (u32)(w.Offset() - at));
}

void FullBox(ByteWriter& w, u8 version, u32 flags)
{
    w.Write32((u32)version << 24 | flags);
}

void UnityMatrix(ByteWriter& w)
{
    const u32 m[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
    for (u32 v : m) w.Write32(v);
}

void Mvhd(ByteWriter& w, u32 time)
{
    size_t box = Begin(w, "mvhd");
    FullBox(w, 0, 0);
    w.Write32(time);
    w.Write32(time);
    w.Write32(kTimescale);
    w.Write32(0);           // duration: unknown while streaming
    w.Write32(0x00010000);  // rate 1.0
    w.Write16(0x0100);      // volume 1.0
    w.WriteZeros(10);
    UnityMatrix(w);
    w.WriteZeros(24);
    w.Write32(2);  // next track ID
    End(w, box);
}

void Tkhd(ByteWriter& w, u32 time, const H264SequenceInfo& s)
{
    size_t box = Begin(w, "tkhd");
    FullBox(w, 0, 3);  // enabled, in movie
    w.Write32(time);
    w.Write32(time);
    w.Write32(1);  // track ID
    w.Write32(0);
    w.Write32(0);  // duration
    w.WriteZeros(8);
    w.Write16(0);  // layer
    w.Write16(0);  // alternate group
    w.Write16(0);  // volume
    w.Write16(0);
    UnityMatrix(w);
    w.Write32((u32)s.width << 16);
    w.Write32((u32)s.height << 16);
    End(w, box);
}

void Mdhd(ByteWriter& w, u32 time)
{
    size_t box = Begin(w, "mdhd");
    FullBox(w, 0, 0);
    w.Write32(time);
    w.Write32(time);
    w.Write32(kTimescale);
    w.Write32(0);
    w.Write16(0x55C4);  // "und"
    w.Write16(0);
    End(w, box);
}

void Hdlr(ByteWriter& w)
{
    size_t box = Begin(w, "hdlr");
    FullBox(w, 0, 0);
    w.Write32(0);
    w.WriteBytes("vide", 4);
    w.WriteZeros(12);
    w.WriteBytes("VideoHandler", 13);
    End(w, box);
}

void Dinf(ByteWriter& w)
{
    size_t dinf = Begin(w, "dinf");
    size_t dref = Begin(w, "dref");
    FullBox(w, 0, 0);
    w.Write32(1);
    size_t url = Begin(w, "url ");
    FullBox(w, 0, 1);  // media data in this file
    End(w, url);
    End(w, dref);
    End(w, dinf);
}

void AvcC(ByteWriter& w, const FileHeader& h)
{
    size_t box = Begin(w, "avcC");
    w.Write8(1);  // configuration version
    w.Write8(h.sequence->profileIdc);
    w.Write8(h.sequence->constraintFlags);
    w.Write8(h.sequence->levelIdc);
    w.Write8(0xFF);  // 4-byte NAL unit lengths
    w.Write8(0xE1);  // one SPS
    w.Write16((u16)h.spsLen);
    w.WriteBytes(h.sps, h.spsLen);
    w.Write8(1);  // one PPS
    w.Write16((u16)h.ppsLen);
    w.WriteBytes(h.pps, h.ppsLen);
    End(w, box);
}

void Avc1(ByteWriter& w, const FileHeader& h)
{
    size_t box = Begin(w, "avc1");
    w.WriteZeros(6);
    w.Write16(1);  // data reference index
    w.WriteZeros(16);
    w.Write16((u16)h.sequence->width);
    w.Write16((u16)h.sequence->height);
    w.Write32(0x00480000);  // 72 dpi
    w.Write32(0x00480000);
    w.Write32(0);
    w.Write16(1);  // frame count
    byte name[32] = {10, 'A', 'V', 'C', ' ', 'C', 'o', 'd', 'i', 'n', 'g'};
    w.WriteBytes(name, sizeof name);
    w.Write16(0x0018);  // depth
    w.Write16(0xFFFF);  // pre-defined -1
    AvcC(w, h);
    End(w, box);
}

void EmptyTable(ByteWriter& w, const char* type)
{
    size_t box = Begin(w, type);
    FullBox(w, 0, 0);
    if (!strcmp(type, "stsz")) w.Write32(0);  // sample size
    w.Write32(0);                             // entries
    End(w, box);
}

void Stbl(ByteWriter& w, const FileHeader& h)
{
    size_t stbl = Begin(w, "stbl");
    size_t stsd = Begin(w, "stsd");
    FullBox(w, 0, 0);
    w.Write32(1);
    Avc1(w, h);
    End(w, stsd);
    for (const char* type : {"stts", "stsc", "stco", "stsz"}) EmptyTable(w, type);
    End(w, stbl);
}

void Trak(ByteWriter& w, const FileHeader& h)
{
    size_t trak = Begin(w, "trak");
    Tkhd(w, h.creationTime, *h.sequence);
    size_t mdia = Begin(w, "mdia");
    Mdhd(w, h.creationTime);
    Hdlr(w);
    size_t minf = Begin(w, "minf");
    size_t vmhd = Begin(w, "vmhd");
    FullBox(w, 0, 1);
    w.WriteZeros(8);  // graphics mode, colour
    End(w, vmhd);
    Dinf(w);
    Stbl(w, h);
    End(w, minf);
    End(w, mdia);
    End(w, trak);
}

void Mvex(ByteWriter& w)
{
    size_t mvex = Begin(w, "mvex");
    size_t trex = Begin(w, "trex");
    FullBox(w, 0, 0);
    w.Write32(1);  // track ID
    w.Write32(1);  // sample description index
    w.Write32(0);
    w.Write32(0);
    w.Write32(0);
    End(w, trex);
    End(w, mvex);
}

}  // namespace

size_t FileHeaderSize(const FileHeader& h)
{
    return 24 + 497 + 86 + 19 + h.spsLen + h.ppsLen;
}

bool WriteFileHeader(ByteWriter& w, const FileHeader& h)
{
    if (h.spsLen > 0xFFFF || h.ppsLen > 0xFFFF) return w.Fail();
    size_t ftyp = Begin(w, "ftyp");
    w.WriteBytes("iso5", 4);
    w.Write32(0x66000200);
    w.WriteBytes("iso6mp41", 8);
    End(w, ftyp);
    size_t moov = Begin(w, "moov");
    Mvhd(w, h.creationTime);
    Trak(w, h);
    Mvex(w);
    End(w, moov);
    return !w.Failed();
}

bool WriteMoof(ByteWriter& w, const Fragment& f)
{
    u32 flags = f.sync ? kSyncSampleFlags : kNonSyncSampleFlags;
    size_t moof = Begin(w, "moof");
    size_t mfhd = Begin(w, "mfhd");
    FullBox(w, 0, 0);
    w.Write32(f.sequenceNumber);
    End(w, mfhd);
    size_t traf = Begin(w, "traf");
    size_t tfhd = Begin(w, "tfhd");
    FullBox(w, 0, 0x020038);  // base is the moof; default duration, size and flags
    w.Write32(1);
    w.Write32(kDefaultDuration);
    w.Write32(f.sampleSize);
    w.Write32(flags);
    End(w, tfhd);
    size_t tfdt = Begin(w, "tfdt");
    FullBox(w, 0, 0);
    w.Write32(f.decodeTime);
    End(w, tfdt);
    size_t trun = Begin(w, "trun");
    FullBox(w, 0, 0x000605);  // data offset, first sample flags, sample sizes and flags
    w.Write32(1);
    w.Write32((u32)kMoofSize + 8);
    w.Write32(flags);
    w.Write32(f.sampleSize);
    w.Write32(flags);
    End(w, trun);
    End(w, traf);
    End(w, moof);
    return !w.Failed();
}

u32 CreationTime(u64 unixMs)
{
    return (u32)(unixMs / 1000 + 2082844800u);
}

}  // namespace mp4
