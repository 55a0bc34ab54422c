#include "video/recording/webm_cluster.h"

#include "video/recording/ebml.h"

namespace webm {
namespace {

enum : u32 {
    kCluster = 0x1F43B675,
    kTimecode = 0xE7,
    kBlockGroup = 0xA0,
    kReferencePriority = 0xFA,
    kReferenceBlock = 0xFB,
    kBlockDuration = 0x9B,
    kBlock = 0xA1,
};

const size_t kBlockHeader = 4;  // track number, relative timecode, flags

// The referenced key frame lies before the block: a negative relative timecode.
i64 Reference(const Block& b)
{
    return -(i64)b.sinceKey;
}

size_t Element(u32 id, size_t content)
{
    return ebml::IdLength(id) + ebml::SizeLength(content) + content;
}

size_t GroupContent(const Block& b)
{
    size_t n = Element(kReferencePriority, 1);
    if (b.hasReference) n += Element(kReferenceBlock, ebml::SintLength(Reference(b)));
    n += Element(kBlockDuration, ebml::UintLength(b.duration));
    return n + Element(kBlock, kBlockHeader + b.len);
}

size_t ClusterContent(const Block& b)
{
    return Element(kTimecode, ebml::UintLength(b.timecode)) + Element(kBlockGroup, GroupContent(b));
}

}  // namespace

size_t ClusterSize(const Block& b)
{
    return Element(kCluster, ClusterContent(b));
}

bool WriteCluster(ByteWriter& w, const Block& b, size_t* durationAt)
{
    ebml::WriteId(w, kCluster);
    ebml::WriteSize(w, ClusterContent(b));
    ebml::WriteUint(w, kTimecode, b.timecode);
    ebml::WriteId(w, kBlockGroup);
    ebml::WriteSize(w, GroupContent(b));
    ebml::WriteUint(w, kReferencePriority, b.key ? 0 : 1);
    if (b.hasReference) ebml::WriteSint(w, kReferenceBlock, Reference(b));
    ebml::WriteUint(w, kBlockDuration, b.duration);
    if (durationAt) *durationAt = w.Offset() - ebml::UintLength(b.duration);
    ebml::WriteId(w, kBlock);
    ebml::WriteSize(w, kBlockHeader + b.len);
    w.Write8(0x81);  // track 1
    w.Write16(0);    // at the cluster's timecode
    w.Write8(0);
    w.WriteBytes(b.frame, b.len);
    return !w.Failed();
}

}  // namespace webm
