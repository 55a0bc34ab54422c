#pragma once
// The boxes of the fragmented MP4 stream of one H.264 track (timescale 100000, 10 us units):
// the file header (ftyp and moov, once) and the fragment header (moof) of one sample. Each
// builder writes into a bounded writer and leaves it failed when the box does not fit.
#include "sdk/common/base/types.h"
#include "sdk/common/wire/byte_writer.h"
#include "video/recording/h264_headers.h"

namespace mp4 {

const u32 kTimescale = 100000;
// The bytes of a moof of one sample, and where its default sample duration lies in it.
const size_t kMoofSize = 108;
const size_t kDurationPos = 48;
const u32 kDefaultDuration = 3333;

// Sample flags of the track fragment: a sample that depends on no other (I) is a sync sample,
// any other depends on others and is not.
const u32 kSyncSampleFlags = 0x02000000;
const u32 kNonSyncSampleFlags = 0x01010000;

struct FileHeader {
    const H264SequenceInfo* sequence;
    const byte* sps;
    size_t spsLen;
    const byte* pps;
    size_t ppsLen;
    u32 creationTime;  // seconds since 1904
};

size_t FileHeaderSize(const FileHeader& h);
bool WriteFileHeader(ByteWriter& w, const FileHeader& h);

struct Fragment {
    u32 sequenceNumber;
    u32 sampleSize;  // bytes of the sample in mdat
    bool sync;
    u32 decodeTime;
};

bool WriteMoof(ByteWriter& w, const Fragment& f);

// Seconds since 1904 for milliseconds since 1970, truncated to 32 bits.
u32 CreationTime(u64 unixMs);

}  // namespace mp4
