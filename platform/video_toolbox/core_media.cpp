// Block buffers, H.264 format descriptions and sample buffers.
#include <cstring>

#include "platform/video_toolbox/vt_objects.h"

CMBlockBufferObject::~CMBlockBufferObject() = default;

CMSampleBufferObject::~CMSampleBufferObject()
{
    CFRelease(block);
    CFRelease(image);
    CFRelease(format);
}

OSStatus CMBlockBufferCreateWithMemoryBlock(CFAllocatorRef, void* memoryBlock, size_t blockLength,
                                            CFAllocatorRef blockAllocator, const void* customBlockSource,
                                            size_t offsetToData, size_t dataLength, CMBlockBufferFlags,
                                            CMBlockBufferRef* out)
{
    if (!out || customBlockSource || offsetToData > blockLength || dataLength > blockLength - offsetToData)
        return kCMBlockBufferBadCustomBlockSourceErr;
    auto* b = new CMBlockBufferObject;
    if (memoryBlock) {
        // Memory of another allocator than kCFAllocatorNull would be freed with it; the stand-in
        // only borrows.
        b->data = (uint8_t*)memoryBlock + offsetToData;
    }
    else {
        b->owned.resize(dataLength);
        b->data = b->owned.data();
    }
    (void)blockAllocator;
    b->length = dataLength;
    *out = b;
    return noErr;
}

OSStatus CMBlockBufferGetDataPointer(CMBlockBufferRef buffer, size_t offset, size_t* lengthAtOffset,
                                     size_t* totalLength, char** dataPointer)
{
    if (!buffer || offset > buffer->length) return kCMBlockBufferBadCustomBlockSourceErr;
    if (lengthAtOffset) *lengthAtOffset = buffer->length - offset;
    if (totalLength) *totalLength = buffer->length;
    if (dataPointer) *dataPointer = (char*)buffer->data + offset;
    return noErr;
}

namespace {

// Reads an SPS's bits with the emulation prevention bytes taken out.
class BitReader {
public:
    BitReader(const uint8_t* p, size_t n)
    {
        for (size_t i = 0; i < n; i++) {
            if (i >= 2 && p[i] == 3 && p[i - 1] == 0 && p[i - 2] == 0) continue;
            bytes.push_back(p[i]);
        }
    }
    uint32_t Bit()
    {
        if (pos >= bytes.size() * 8) {
            failed = true;
            return 0;
        }
        uint32_t b = bytes[pos / 8] >> (7 - pos % 8) & 1;
        pos++;
        return b;
    }
    uint32_t Bits(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; i++) v = v << 1 | Bit();
        return v;
    }
    uint32_t Ue()
    {
        int zeros = 0;
        while (!failed && Bit() == 0 && zeros < 32) zeros++;
        if (zeros >= 32) failed = true;
        return failed ? 0 : (1u << zeros) - 1 + Bits(zeros);
    }
    int32_t Se()
    {
        uint32_t v = Ue();
        return v & 1 ? (int32_t)((v + 1) / 2) : -(int32_t)(v / 2);
    }
    bool failed = false;

private:
    std::vector<uint8_t> bytes;
    size_t pos = 0;
};

void SkipScalingList(BitReader& r, int size)
{
    int last = 8, next = 8;
    for (int i = 0; i < size && !r.failed; i++) {
        if (next != 0) next = (last + r.Se() + 256) % 256;
        last = next == 0 ? last : next;
    }
}

} // namespace

CMVideoDimensions H264SpsDimensions(const uint8_t* sps, size_t len)
{
    if (len < 4) return {0, 0};
    BitReader r(sps + 1, len - 1);
    uint32_t profile = r.Bits(8);
    r.Bits(16);  // constraint flags, level
    r.Ue();      // seq_parameter_set_id
    uint32_t chromaFormat = 1;
    if (profile == 100 || profile == 110 || profile == 122 || profile == 244 || profile == 44 || profile == 83 ||
        profile == 86 || profile == 118 || profile == 128 || profile == 138 || profile == 139 || profile == 134 ||
        profile == 135) {
        chromaFormat = r.Ue();
        if (chromaFormat == 3) r.Bit();
        r.Ue();
        r.Ue();
        r.Bit();
        if (r.Bit()) {
            for (int i = 0; i < (chromaFormat != 3 ? 8 : 12); i++)
                if (r.Bit()) SkipScalingList(r, i < 6 ? 16 : 64);
        }
    }
    r.Ue();  // log2_max_frame_num_minus4
    uint32_t pocType = r.Ue();
    if (pocType == 0) r.Ue();
    else if (pocType == 1) {
        r.Bit();
        r.Se();
        r.Se();
        uint32_t n = r.Ue();
        for (uint32_t i = 0; i < n && i < 256 && !r.failed; i++) r.Se();
    }
    r.Ue();  // max_num_ref_frames
    r.Bit();
    uint32_t wMbs = r.Ue() + 1;
    uint32_t hMapUnits = r.Ue() + 1;
    uint32_t frameMbsOnly = r.Bit();
    if (!frameMbsOnly) r.Bit();
    r.Bit();
    uint32_t cropL = 0, cropR = 0, cropT = 0, cropB = 0;
    if (r.Bit()) {
        cropL = r.Ue();
        cropR = r.Ue();
        cropT = r.Ue();
        cropB = r.Ue();
    }
    if (r.failed || wMbs > 1024 || hMapUnits > 1024) return {0, 0};
    uint32_t cropX = chromaFormat == 1 || chromaFormat == 2 ? 2 : 1;
    uint32_t cropY = (chromaFormat == 1 ? 2 : 1) * (2 - frameMbsOnly);
    int64_t w = (int64_t)wMbs * 16 - (int64_t)cropX * (cropL + cropR);
    int64_t h = (int64_t)hMapUnits * 16 * (2 - frameMbsOnly) - (int64_t)cropY * (cropT + cropB);
    if (w <= 0 || h <= 0) return {0, 0};
    return {(int32_t)w, (int32_t)h};
}

OSStatus CMVideoFormatDescriptionCreateFromH264ParameterSets(CFAllocatorRef, size_t count,
                                                             const uint8_t* const* pointers, const size_t* sizes,
                                                             int nalUnitHeaderLength, CMFormatDescriptionRef* out)
{
    if (!out || count < 2 || !pointers || !sizes || (nalUnitHeaderLength != 1 && nalUnitHeaderLength != 2 &&
                                                     nalUnitHeaderLength != 4))
        return kCMFormatDescriptionError_InvalidParameter;
    for (size_t i = 0; i < count; i++)
        if (!pointers[i] || sizes[i] == 0) return kCMFormatDescriptionError_InvalidParameter;
    if ((pointers[0][0] & 0x1f) != 7 || (pointers[1][0] & 0x1f) != 8) return kCMFormatDescriptionError_InvalidParameter;
    CMVideoDimensions d = H264SpsDimensions(pointers[0], sizes[0]);
    if (d.width == 0) return kCMFormatDescriptionError_InvalidParameter;
    auto* f = new CMFormatDescriptionObject;
    for (size_t i = 0; i < count; i++) f->parameterSets.emplace_back(pointers[i], pointers[i] + sizes[i]);
    f->nalLengthSize = nalUnitHeaderLength;
    f->dimensions = d;
    *out = f;
    return noErr;
}

OSStatus CMVideoFormatDescriptionGetH264ParameterSetAtIndex(CMFormatDescriptionRef desc, size_t index,
                                                            const uint8_t** pointer, size_t* size, size_t* count,
                                                            int* nalUnitHeaderLength)
{
    if (!desc || index >= desc->parameterSets.size()) return kCMFormatDescriptionError_InvalidParameter;
    if (pointer) *pointer = desc->parameterSets[index].data();
    if (size) *size = desc->parameterSets[index].size();
    if (count) *count = desc->parameterSets.size();
    if (nalUnitHeaderLength) *nalUnitHeaderLength = desc->nalLengthSize;
    return noErr;
}

OSStatus CMVideoFormatDescriptionCreate(CFAllocatorRef, CMVideoCodecType, int32_t width, int32_t height,
                                        CFDictionaryRef, CMVideoFormatDescriptionRef* out)
{
    if (!out || width <= 0 || height <= 0) return kCMFormatDescriptionError_InvalidParameter;
    auto* f = new CMFormatDescriptionObject;
    f->dimensions = {width, height};
    *out = f;
    return noErr;
}

CMVideoDimensions CMVideoFormatDescriptionGetDimensions(CMVideoFormatDescriptionRef desc)
{
    return desc ? desc->dimensions : CMVideoDimensions{0, 0};
}

OSStatus CMSampleBufferCreate(CFAllocatorRef, CMBlockBufferRef dataBuffer, Boolean dataReady, const void*, void*,
                              CMFormatDescriptionRef formatDescription, CFIndex numSamples,
                              CFIndex numSampleTimingEntries, const CMSampleTimingInfo* timing,
                              CFIndex numSampleSizeEntries, const size_t* sizes, CMSampleBufferRef* out)
{
    if (!out || !dataBuffer || !dataReady || numSamples != 1)
        return kCMSampleBufferError_RequiredParameterMissing;
    auto* s = new CMSampleBufferObject;
    s->block = (CMBlockBufferObject*)CFRetain(dataBuffer);
    s->format = (CMFormatDescriptionObject*)CFRetain(formatDescription);
    if (numSampleTimingEntries > 0 && timing) s->timing = timing[0];
    s->size = numSampleSizeEntries > 0 && sizes ? sizes[0] : dataBuffer->length;
    if (s->size > dataBuffer->length) s->size = dataBuffer->length;
    *out = s;
    return noErr;
}

OSStatus CMSampleBufferCreateForImageBuffer(CFAllocatorRef, CVImageBufferRef imageBuffer, Boolean dataReady,
                                            const void*, void*, CMVideoFormatDescriptionRef formatDescription,
                                            const CMSampleTimingInfo* timing, CMSampleBufferRef* out)
{
    if (!out || !imageBuffer || !dataReady || !timing) return kCMSampleBufferError_RequiredParameterMissing;
    auto* s = new CMSampleBufferObject;
    s->image = (CVBuffer*)CFRetain(imageBuffer);
    s->format = (CMFormatDescriptionObject*)CFRetain(formatDescription);
    s->timing = *timing;
    *out = s;
    return noErr;
}

CVImageBufferRef CMSampleBufferGetImageBuffer(CMSampleBufferRef s)
{
    return s ? s->image : nullptr;
}

Boolean CMSampleBufferDataIsReady(CMSampleBufferRef s)
{
    return s && (s->block || s->image);
}

CMBlockBufferRef CMSampleBufferGetDataBuffer(CMSampleBufferRef s)
{
    return s ? s->block : nullptr;
}

CMFormatDescriptionRef CMSampleBufferGetFormatDescription(CMSampleBufferRef s)
{
    return s ? s->format : nullptr;
}

CMTime CMSampleBufferGetPresentationTimeStamp(CMSampleBufferRef s)
{
    return s ? s->timing.presentationTimeStamp : kCMTimeInvalid;
}

CMTime CMSampleBufferGetDuration(CMSampleBufferRef s)
{
    return s ? s->timing.duration : kCMTimeInvalid;
}

size_t CMSampleBufferGetTotalSampleSize(CMSampleBufferRef s)
{
    return s ? s->size : 0;
}

bool CMSampleBufferIsNotSync(CMSampleBufferRef s)
{
    return s && s->notSync;
}

void CMSampleBufferSetDisplayImmediately(CMSampleBufferRef s)
{
    if (s) s->displayImmediately = true;
}
