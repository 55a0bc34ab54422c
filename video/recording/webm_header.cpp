#include "video/recording/webm_header.h"

#include "video/recording/ebml.h"

namespace webm {
namespace {

enum : u32 {
    kEbml = 0x1A45DFA3,
    kEbmlVersion = 0x4286,
    kEbmlReadVersion = 0x42F7,
    kEbmlMaxIdLength = 0x42F2,
    kEbmlMaxSizeLength = 0x42F3,
    kDocType = 0x4282,
    kDocTypeVersion = 0x4287,
    kDocTypeReadVersion = 0x4285,
    kSegment = 0x18538067,
    kSeekHead = 0x114D9B74,
    kSeek = 0x4DBB,
    kSeekId = 0x53AB,
    kSeekPosition = 0x53AC,
    kInfo = 0x1549A966,
    kSegmentUid = 0x73A4,
    kTimecodeScale = 0x2AD7B1,
    kDateUtc = 0x4461,
    kMuxingApp = 0x4D80,
    kWritingApp = 0x5741,
    kTracks = 0x1654AE6B,
    kTrackEntry = 0xAE,
    kTrackNumber = 0xD7,
    kTrackUid = 0x73C5,
    kTrackType = 0x83,
    kVoid = 0xEC,
    kTrackTimecodeScale = 0x23314F,
    kCodecId = 0x86,
    kCodecName = 0x258688,
    kVideo = 0xE0,
    kPixelWidth = 0xB0,
    kPixelHeight = 0xBA,
    kCluster = 0x1F43B675,
};

// Positions from the first byte behind the segment's size field.
const u8 kInfoPosition = 47, kTracksPosition = 105, kClusterPosition = 169;
const char kApp[] = "quorv";

// A master element whose content size is known in advance.
void Master(ByteWriter& w, u32 id, size_t size)
{
    ebml::WriteId(w, id);
    ebml::WriteSize(w, size);
}

void Seek(ByteWriter& w, u32 id, u8 position)
{
    Master(w, kSeek, 11);
    ebml::WriteUint(w, kSeekId, id, 4);
    ebml::WriteUint(w, kSeekPosition, position, 1);
}

}  // namespace

i64 DateUtc(u64 unixMs)
{
    return ((i64)unixMs - 978307200000ll) * 1000000;
}

bool WriteHeader(ByteWriter& w, const Track& t)
{
    Master(w, kEbml, 31);
    ebml::WriteUint(w, kEbmlVersion, 1);
    ebml::WriteUint(w, kEbmlReadVersion, 1);
    ebml::WriteUint(w, kEbmlMaxIdLength, 4);
    ebml::WriteUint(w, kEbmlMaxSizeLength, 8);
    ebml::WriteBytes(w, kDocType, "webm", 4);
    ebml::WriteUint(w, kDocTypeVersion, 1);
    ebml::WriteUint(w, kDocTypeReadVersion, 1);

    ebml::WriteId(w, kSegment);
    w.Write64(0x01FFFFFFFFFFFFFFull);  // unknown size
    Master(w, kSeekHead, 42);
    Seek(w, kInfo, kInfoPosition);
    Seek(w, kTracks, kTracksPosition);
    Seek(w, kCluster, kClusterPosition);

    Master(w, kInfo, 53);
    ebml::WriteBytes(w, kSegmentUid, t.segmentUid, 16);
    ebml::WriteUint(w, kTimecodeScale, 1000000);
    ebml::WriteUint(w, kDateUtc, (u64)DateUtc(t.unixMs), 8);
    ebml::WriteBytes(w, kMuxingApp, kApp, 5);
    ebml::WriteBytes(w, kWritingApp, kApp, 5);

    Master(w, kTracks, 59);
    Master(w, kTrackEntry, 57);
    ebml::WriteUint(w, kTrackNumber, 1);
    ebml::WriteBytes(w, kTrackUid, t.trackUid, 8);
    ebml::WriteUint(w, kTrackType, 1);  // video
    // No DefaultDuration: the frame rate is not known in advance, and a guessed one makes readers
    // retime the frames. A Void element of its size keeps the positions of what follows.
    ebml::WriteId(w, kVoid);
    ebml::WriteSize(w, 6);
    w.WriteZeros(6);
    ebml::WriteUint(w, kTrackTimecodeScale, 0x3F800000, 4);  // float 1.0
    ebml::WriteBytes(w, kCodecId, t.vp9 ? "V_VP9" : "V_VP8", 5);
    ebml::WriteBytes(w, kCodecName, t.vp9 ? "VP9" : "VP8", 3);
    Master(w, kVideo, 8);
    ebml::WriteUint(w, kPixelWidth, (u16)t.width, 2);
    ebml::WriteUint(w, kPixelHeight, (u16)t.height, 2);
    return !w.Failed();
}

}  // namespace webm
