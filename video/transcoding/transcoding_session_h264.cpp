// The H.264 paths of the transcoding session: raw pictures through a compression session into
// Annex B access units with the parameter sets in front of every key frame; Annex B access units
// through a decompression session into raw pictures or VP8 frames.
#include <cstdlib>
#include <cstring>

#include "platform/app_bridge/ios_bridge.h"
#include "platform/serial_queue/serial_queue.h"
#include "video/rtp/annex_b.h"
#include "video/rtp/h264_nal.h"
#include "video/transcoding/i420_layout.h"
#include "video/transcoding/transcoding_session.h"

namespace {

const u32 flagKey = 1;
const i32 sequenceDiffBase = 90000;  // the sequence difference rides in the duration's timescale
const byte startCode[4] = {0, 0, 0, 1};

void PutBe32(byte* p, u32 v)
{
    p[0] = (byte)(v >> 24);
    p[1] = (byte)(v >> 16);
    p[2] = (byte)(v >> 8);
    p[3] = (byte)v;
}

void FreeBlock(void* block, const void*, size_t, size_t, const void**)
{
    free(block);
}

size_t RoundUp64(size_t n)
{
    return (n + 63) / 64 * 64;
}

} // namespace

void TranscodingSession::encodeH264(u32 timestamp, u32 duration, i16 seqDiff, byte* frame, u32 length, int w, int h,
                                    int stride, u32 flags)
{
    I420Layout layout{w, h, stride};
    if (!frame || !layout.Fits(length)) {
        ios_printf("H264: frame of %u bytes does not hold %dx%d stride %d", length, w, h, stride);
        free(frame);
        return;
    }
    Picture p{frame, frame + layout.ChromaOffset(), frame + layout.CrOffset(), stride, stride / 2, w, h, true, true};
    PrepareH264Frame(p, timestamp, duration, seqDiff, flags);
    free(frame);
}

bool TranscodingSession::CreateCompressionSession(int w, int h)
{
    OSStatus status = VTCompressionSessionCreate(kCFAllocatorDefault, w, h, kCMVideoCodecType_H264, nullptr, nullptr,
                                                 kCFAllocatorDefault, EncodeH264Callback, this, &encodingSession);
    ios_printf("H264: VTCompressionSessionCreate transcoding %d %d %d", w, h, (int)status);
    if (status != noErr) {
        encodingSession = nullptr;
        ios_printf("H264: Unable to create a H264 transcoding session");
        return false;
    }
    int32_t keyInterval = 10, bitrate = 614400, fps = 10;
    CFNumberRef keyIntervalNumber = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &keyInterval);
    CFNumberRef bitrateNumber = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &bitrate);
    CFNumberRef fpsNumber = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &fps);
    VTSessionSetProperty(encodingSession, kVTCompressionPropertyKey_RealTime, kCFBooleanTrue);
    VTSessionSetProperty(encodingSession, kVTCompressionPropertyKey_AllowFrameReordering, kCFBooleanFalse);
    VTSessionSetProperty(encodingSession, kVTCompressionPropertyKey_MaxKeyFrameIntervalDuration, keyIntervalNumber);
    VTSessionSetProperty(encodingSession, kVTCompressionPropertyKey_AverageBitRate, bitrateNumber);
    VTSessionSetProperty(encodingSession, kVTCompressionPropertyKey_ProfileLevel, kVTProfileLevel_H264_High_AutoLevel);
    VTSessionSetProperty(encodingSession, kVTCompressionPropertyKey_ExpectedFrameRate, fpsNumber);
    CFRelease(keyIntervalNumber);
    CFRelease(bitrateNumber);
    CFRelease(fpsNumber);
    VTCompressionSessionPrepareToEncodeFrames(encodingSession);
    return true;
}

void TranscodingSession::PrepareH264Frame(const Picture& p, u32 timestamp, u32 duration, i16 seqDiff, u32 flags)
{
    encodingTimestamp += (i32)(timestamp - (u32)encodingTimestamp);
    int w = p.width, h = p.height;
    if ((u64)w != width || (u64)h != height) {
        width = (u64)w;
        height = (u64)h;
        if (encodingSession) {
            VTCompressionSessionCompleteFrames(encodingSession, kCMTimeInvalid);
            VTCompressionSessionInvalidate(encodingSession);
            CFRelease(encodingSession);
            encodingSession = nullptr;
        }
        CreateCompressionSession(w, h);
    }
    size_t P = RoundUp64((size_t)w);
    size_t H = (size_t)h;
    size_t dataSize = P * H + P * (H / 2) + 64;
    byte* block = (byte*)malloc(dataSize + 128);
    if (!block) return;
    byte* base = (byte*)(((uintptr_t)block + 63) & ~(uintptr_t)63);
    PutBe32(base, 64);
    PutBe32(base + 4, (u32)P);
    PutBe32(base + 8, (u32)(64 + P * H));
    PutBe32(base + 12, (u32)P);
    byte* y = base + 64;
    byte* uv = y + P * H;
    for (size_t r = 0; r < H; r++) memcpy(y + r * P, p.y + r * (size_t)p.yPitch, (size_t)w);
    if (h > 1) {
        size_t rows = H / 2 ? H / 2 : 1;
        size_t cols = w > 1 ? ((size_t)w / 2 ? (size_t)w / 2 : 1) : 0;
        for (size_t r = 0; r < rows; r++) {
            const byte* cb = p.cb + r * (size_t)p.cPitch;
            const byte* cr = p.cr + r * (size_t)p.cPitch;
            byte* out = uv + r * P;
            for (size_t c = 0; c < cols; c++) {
                out[2 * c] = cb[c];
                out[2 * c + 1] = cr[c];
            }
        }
    }
    void* planes[2] = {y, uv};
    size_t widths[2] = {(size_t)w, (size_t)w / 2};
    size_t heights[2] = {H, H / 2};
    size_t pitches[2] = {P, P};
    CVPixelBufferRef pixelBuffer = nullptr;
    OSType format = p.fullRange ? kCVPixelFormatType_420YpCbCr8BiPlanarFullRange
                                : kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange;
    CVReturn rc = CVPixelBufferCreateWithPlanarBytes(kCFAllocatorDefault, (size_t)w, H, format, base, dataSize, 2,
                                                     planes, widths, heights, pitches, FreeBlock, block, nullptr,
                                                     &pixelBuffer);
    if (rc != noErr) {
        ios_printf("CVPixelBufferCreateWithPlanarBytes transcoding %d", (int)rc);
        free(block);
        return;
    }
    CVBufferSetAttachment(pixelBuffer, kCVImageBufferColorPrimariesKey, kCVImageBufferColorPrimaries_ITU_R_709_2,
                          kCVAttachmentMode_ShouldPropagate);
    CVBufferSetAttachment(pixelBuffer, kCVImageBufferTransferFunctionKey, kCVImageBufferTransferFunction_ITU_R_709_2,
                          kCVAttachmentMode_ShouldPropagate);
    CVBufferSetAttachment(pixelBuffer, kCVImageBufferYCbCrMatrixKey,
                          p.bt601 ? kCVImageBufferYCbCrMatrix_ITU_R_601_4 : kCVImageBufferYCbCrMatrix_ITU_R_709_2,
                          kCVAttachmentMode_ShouldPropagate);
    i64 ts = encodingTimestamp;
    queue->Async([self = shared_from_this(), pixelBuffer, ts, duration, seqDiff, flags] {
        self->h264Encode(pixelBuffer, ts, duration, seqDiff, flags);
    });
}

void TranscodingSession::h264Encode(CVPixelBufferRef pixelBuffer, i64 timestamp, u32 duration, i16 seqDiff, u32 flags)
{
    const void* keys[1] = {kVTEncodeFrameOptionKey_ForceKeyFrame};
    const void* values[1] = {(flags & flagKey) ? kCFBooleanTrue : kCFBooleanFalse};
    CFDictionaryRef options = CFDictionaryCreate(kCFAllocatorDefault, keys, values, 1, nullptr, nullptr);
    VTEncodeInfoFlags infoFlags = 0;
    OSStatus status = encodingSession ? VTCompressionSessionEncodeFrame(encodingSession, pixelBuffer,
                                                                        CMTimeMake(timestamp, 90000),
                                                                        CMTimeMake(duration, sequenceDiffBase + seqDiff),
                                                                        options, pixelBuffer, &infoFlags)
                                      : kVTInvalidSessionErr;
    CFRelease(options);
    if (status != noErr) {
        ios_printf("VTCompressionSessionEncodeFrame transcoding failed with %d", (int)status);
        CVPixelBufferRelease(pixelBuffer);
        return;
    }
    if (infoFlags & kVTEncodeInfo_FrameDropped) ios_printf("h264Encode flagOut %x frame dropped", infoFlags);
}

void TranscodingSession::EncodeH264Callback(void* refCon, void* source, OSStatus status, VTEncodeInfoFlags infoFlags,
                                            CMSampleBufferRef sample)
{
    static_cast<TranscodingSession*>(refCon)->EncodedH264((CVPixelBufferRef)source, status, infoFlags, sample);
}

u32 TranscodingSession::RtpTimestamp(CMTime pts)
{
    if (pts.timescale > 0) rtpTimestamp += (u32)((pts.value - presentationTimestamp) * 90000 / pts.timescale);
    presentationTimestamp = pts.value;
    return rtpTimestamp;
}

void TranscodingSession::EncodedH264(CVPixelBufferRef source, OSStatus status, VTEncodeInfoFlags infoFlags,
                                     CMSampleBufferRef sample)
{
    if (status != noErr) {
        ios_printf("didTranscodeH264 status %d", (int)status);
        CVPixelBufferRelease(source);
        return;
    }
    if (infoFlags & kVTEncodeInfo_FrameDropped) ios_printf("didTranscodeH264 infoFlags %x frame dropped", infoFlags);
    if (!sample || !CMSampleBufferDataIsReady(sample)) {
        ios_printf("didTranscodeH264 data is not ready");
        CVPixelBufferRelease(source);
        return;
    }
    std::lock_guard<std::mutex> l(callbackLock);
    bool key = !CMSampleBufferIsNotSync(sample);
    if (key) {
        const uint8_t* set[2] = {};
        size_t setSize[2] = {};
        CMFormatDescriptionRef format = CMSampleBufferGetFormatDescription(sample);
        if (CMVideoFormatDescriptionGetH264ParameterSetAtIndex(format, 0, &set[0], &setSize[0], nullptr, nullptr) ==
                noErr &&
            CMVideoFormatDescriptionGetH264ParameterSetAtIndex(format, 1, &set[1], &setSize[1], nullptr, nullptr) ==
                noErr) {
            sps.assign(set[0], set[0] + setSize[0]);
            pps.assign(set[1], set[1] + setSize[1]);
        }
    }
    u32 ts = RtpTimestamp(CMSampleBufferGetPresentationTimeStamp(sample));
    CMTime duration = CMSampleBufferGetDuration(sample);
    char* data = nullptr;
    size_t total = 0;
    if (CMBlockBufferGetDataPointer(CMSampleBufferGetDataBuffer(sample), 0, nullptr, &total, &data) != noErr || !data) {
        CVPixelBufferRelease(source);
        return;
    }
    size_t length = total + (sps.empty() ? 0 : sps.size() + 4) + (pps.empty() ? 0 : pps.size() + 4);
    byte* out = (byte*)malloc(length ? length : 1);
    if (!out) {
        CVPixelBufferRelease(source);
        return;
    }
    size_t at = 0;
    for (std::vector<byte>* set : {&sps, &pps}) {
        if (set->empty()) continue;
        memcpy(out + at, startCode, 4);
        memcpy(out + at + 4, set->data(), set->size());
        at += set->size() + 4;
        set->clear();
    }
    const byte* p = (const byte*)data;
    size_t offset = 0;
    while (offset + 4 < total) {
        size_t n = (size_t)p[offset] << 24 | (size_t)p[offset + 1] << 16 | (size_t)p[offset + 2] << 8 | p[offset + 3];
        if (n > total - offset - 4) break;
        memcpy(out + at, startCode, 4);
        memcpy(out + at + 4, p + offset + 4, n);
        at += n + 4;
        offset += n + 4;
    }
    onVideoTranscode(ts, (u32)duration.value, (i16)(duration.timescale - sequenceDiffBase), out, (u32)at,
                     (u32)CVPixelBufferGetWidth(source), (u32)CVPixelBufferGetHeight(source),
                     (u32)CVPixelBufferGetWidth(source), key ? flagKey : 0);
    CVPixelBufferRelease(source);
}

void TranscodingSession::h264Decode(u32 timestamp, u32 duration, i16 seqDiff, byte* frame, u32 length, int to)
{
    if (length == 0) {
        sequenceDiff.Add(1);
        free(frame);
        return;
    }
    if (seqDiff != 0) sequenceDiff.Add(seqDiff);
    i16 gap = sequenceDiff.Value();
    AnnexBSplitter split(frame, length);
    const byte* nal;
    size_t n;
    // The picture's slices, each behind its 4-byte length, go to the decoder as one sample: a
    // picture coded in several slices (an encoder on several threads) decodes only whole.
    std::vector<byte>& slices = decodeSlices;
    slices.clear();
    auto keep = [&slices](const byte* unit, size_t len) {
        slices.resize(slices.size() + 4);
        PutBe32(&slices[slices.size() - 4], (u32)len);
        slices.insert(slices.end(), unit, unit + len);
    };
    while (split.Next(&nal, &n)) {
        if (n == 0) continue;
        int type = H264TypeOf(nal[0]);
        if (type == kH264Sps) decodeSps.assign(nal, nal + n);
        else if (type == kH264Pps) decodePps.assign(nal, nal + n);
        else if (type == kH264SliceIdr) {
            sequenceDiff.KeyFrame();
            if (!decodeSps.empty() && !decodePps.empty()) {
                ApplyParameterSets(to);
                decodeSps.clear();
                decodePps.clear();
            }
            if (decodingSession) keep(nal, n);
        }
        else if (type == kH264SliceNonIdr && decodingSession && sequenceDiff.InStep()) keep(nal, n);
    }
    if (!slices.empty()) DecodeSlices(slices, timestamp, duration, gap);
    if (!sequenceDiff.InStep()) sequenceDiff.Add(1);
    free(frame);
}

void TranscodingSession::ApplyParameterSets(int to)
{
    if (formatDesc && sps == decodeSps && pps == decodePps) return;
    const uint8_t* sets[2] = {decodeSps.data(), decodePps.data()};
    size_t sizes[2] = {decodeSps.size(), decodePps.size()};
    CMFormatDescriptionRef desc = nullptr;
    OSStatus status = CMVideoFormatDescriptionCreateFromH264ParameterSets(kCFAllocatorDefault, 2, sets, sizes, 4, &desc);
    if (status != noErr) {
        ios_printf("H264: Unable to create H264 transcoding session parameters %d", (int)status);
        return;
    }
    sps = decodeSps;
    pps = decodePps;
    if (formatDesc) CFRelease(formatDesc);
    formatDesc = desc;
    if (decodingSession && VTDecompressionSessionCanAcceptFormatDescription(decodingSession, formatDesc) &&
        to == decodeTo)
        return;
    CMVideoDimensions d = CMVideoFormatDescriptionGetDimensions(formatDesc);
    width = (u64)d.width;
    height = (u64)d.height;
    OSType pixelFormat = kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange;
    int32_t w = d.width, h = d.height;
    CFNumberRef formatNumber = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &pixelFormat);
    CFNumberRef wNumber = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &w);
    CFNumberRef hNumber = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &h);
    const void* keys[4] = {kCVPixelBufferPixelFormatTypeKey, kCVPixelBufferWidthKey, kCVPixelBufferHeightKey,
                           kCVPixelBufferOpenGLCompatibilityKey};
    const void* values[4] = {formatNumber, wNumber, hNumber, kCFBooleanTrue};
    CFDictionaryRef attributes = CFDictionaryCreate(kCFAllocatorDefault, keys, values, 4, nullptr, nullptr);
    const void* settingKeys[1] = {kVTDecompressionPropertyKey_RealTime};
    const void* settingValues[1] = {kCFBooleanTrue};
    CFDictionaryRef decoderSettings = CFDictionaryCreate(kCFAllocatorDefault, settingKeys, settingValues, 1, nullptr, nullptr);
    if (decodingSession) {
        VTDecompressionSessionInvalidate(decodingSession);
        CFRelease(decodingSession);
        decodingSession = nullptr;
    }
    if (vpxEncoderInitialized) {
        vpxEncoderInitialized = false;
        if (vpx_codec_destroy(vpxEncoder) != VPX_CODEC_OK) ios_printf("VPX: vpx_codec_destroy transcoding failed");
    }
    decodeTo = to;
    VTDecompressionOutputCallbackRecord record{DecodeH264Callback, this};
    status = VTDecompressionSessionCreate(kCFAllocatorDefault, formatDesc, decoderSettings, attributes, &record, &decodingSession);
    ios_printf("H264: VTDecompressionSessionCreate transcoding %d %d %d", w, h, (int)status);
    CFRelease(attributes);
    CFRelease(decoderSettings);
    CFRelease(formatNumber);
    CFRelease(wNumber);
    CFRelease(hNumber);
    UVBuffer.assign((size_t)h * RoundUp64((size_t)w / 2), 0);
    if (vpxEncoder && vpxEncoderCfg) {
        if (vpx_codec_enc_config_default(vpx_codec_vp8_cx(), vpxEncoderCfg, 0) != VPX_CODEC_OK)
            ios_printf("VPX: vpx_codec_enc_config_default transcoding failed");
        else {
            vpxEncoderCfg->g_w = (unsigned)w;
            vpxEncoderCfg->g_h = (unsigned)h;
            vpxEncoderCfg->rc_target_bitrate = 614400 / 1000;  // kbit/s: the same rate as the H.264 side
            if (vpx_codec_enc_init(vpxEncoder, vpx_codec_vp8_cx(), vpxEncoderCfg, 0) != VPX_CODEC_OK)
                ios_printf("VPX: vpx_codec_enc_init transcoding failed");
            else vpxEncoderInitialized = true;
        }
    }
    if (status != noErr) {
        decodingSession = nullptr;
        ios_printf("H264: Unable to create H264 transcoding session %d", (int)status);
    }
}

void TranscodingSession::DecodeSlices(const std::vector<byte>& slices, u32 timestamp, u32 duration, i16 gap)
{
    size_t size = slices.size();
    byte* copy = (byte*)malloc(size);
    if (!copy) return;
    memcpy(copy, slices.data(), size);
    CMBlockBufferRef block = nullptr;
    OSStatus status = CMBlockBufferCreateWithMemoryBlock(kCFAllocatorDefault, copy, size, kCFAllocatorNull, nullptr, 0,
                                                         size, 0, &block);
    if (status != noErr) {
        ios_printf("H264: Unable to create H264 block buffer %d", (int)status);
        free(copy);
        return;
    }
    CMSampleTimingInfo timing{CMTimeMake(duration, sequenceDiffBase + gap), CMTimeMake(timestamp, 90000),
                              CMTimeMake(timestamp, 90000)};
    CMSampleBufferRef sample = nullptr;
    status = CMSampleBufferCreate(kCFAllocatorDefault, block, true, nullptr, nullptr, formatDesc, 1, 1, &timing, 1,
                                  &size, &sample);
    if (status != noErr) {
        ios_printf("H264: Unable to create H264 sample buffer %d", (int)status);
        CFRelease(block);
        free(copy);
        return;
    }
    CMSampleBufferSetDisplayImmediately(sample);
    VTDecodeInfoFlags infoFlags = 0;
    status = VTDecompressionSessionDecodeFrame(decodingSession, sample, kVTDecodeFrame_EnableAsynchronousDecompression,
                                               copy, &infoFlags);
    if (status != noErr) free(copy);  // no callback will have it
    if (infoFlags & kVTDecodeInfo_FrameDropped) ios_printf("h264Decode flagOut %x frame dropped", infoFlags);
    CFRelease(sample);
    CFRelease(block);
}

void TranscodingSession::DecodeH264Callback(void* refCon, void* source, OSStatus status, VTDecodeInfoFlags infoFlags,
                                            CVImageBufferRef picture, CMTime pts, CMTime duration)
{
    static_cast<TranscodingSession*>(refCon)->DecodedH264((byte*)source, status, infoFlags, picture, pts, duration);
}

void TranscodingSession::DecodedH264(byte* copy, OSStatus status, VTDecodeInfoFlags infoFlags,
                                     CVImageBufferRef picture, CMTime pts, CMTime duration)
{
    if (status != noErr) {
        ios_printf("didDecodeH264 status %d", (int)status);
        free(copy);
        return;
    }
    if (infoFlags & kVTDecodeInfo_FrameDropped) ios_printf("didDecodeH264 infoFlags %x frame dropped", infoFlags);
    bool key = copy && H264TypeOf(copy[4]) == kH264SliceIdr;
    free(copy);
    if (!picture) return;
    u32 ts;
    {
        std::lock_guard<std::mutex> l(callbackLock);
        ts = RtpTimestamp(pts);
    }
    vpxEncode(picture, ts, (u32)duration.value, (i16)(duration.timescale - sequenceDiffBase), key, decodeTo);
}

void TranscodingSession::vpxEncode(CVImageBufferRef picture, u32 timestamp, u32 duration, i16 seqDiff, bool key,
                                   int to)
{
    CVPixelBufferLockBaseAddress(picture, 0);
    if (CVPixelBufferGetDataSize(picture) == 0) {
        ios_printf("vpxEncode data size 0");
        CVPixelBufferUnlockBaseAddress(picture, 0);
        return;
    }
    OSType format = CVPixelBufferGetPixelFormatType(picture);
    size_t W = CVPixelBufferGetWidth(picture), H = CVPixelBufferGetHeight(picture);
    CFTypeRef matrix = CVBufferGetAttachment(picture, kCVImageBufferYCbCrMatrixKey, nullptr);
    vpx_image_t img{};
    img.fmt = VPX_IMG_FMT_I420;
    img.bit_depth = 8;
    img.cs = CFEqual(matrix, kCVImageBufferYCbCrMatrix_ITU_R_601_4)   ? VPX_CS_BT_601
             : CFEqual(matrix, kCVImageBufferYCbCrMatrix_ITU_R_709_2) ? VPX_CS_BT_709
                                                                      : VPX_CS_UNKNOWN;
    img.range = format == kCVPixelFormatType_420YpCbCr8BiPlanarFullRange ||
                        format == kCVPixelFormatType_420YpCbCr8PlanarFullRange
                    ? VPX_CR_FULL_RANGE
                    : VPX_CR_STUDIO_RANGE;
    img.w = img.d_w = (unsigned)W;
    img.h = img.d_h = (unsigned)H;
    img.x_chroma_shift = img.y_chroma_shift = 1;
    byte* y = (byte*)CVPixelBufferGetBaseAddressOfPlane(picture, 0);
    byte* c = (byte*)CVPixelBufferGetBaseAddressOfPlane(picture, 1);
    if ((format == kCVPixelFormatType_420YpCbCr8BiPlanarFullRange ||
         format == kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange) && H > 0 && c > y) {
        size_t yPitch = (size_t)(c - y) / H;
        size_t rows = H / 2;
        // The chroma rows are taken apart in place, through a copy of the interleaved plane.
        if (UVBuffer.size() < yPitch * rows) UVBuffer.resize(yPitch * rows);
        memcpy(UVBuffer.data(), c, yPitch * rows);
        size_t k = yPitch / 2;
        if (RoundUp64(W / 2) < k) k = RoundUp64(W / 2);
        if (H >= 2) {
            for (size_t r = 0; r < rows; r++) {
                const byte* in = UVBuffer.data() + r * yPitch;
                byte* cb = c + r * k;
                byte* cr = c + rows * k + r * k;
                for (size_t i = 0; i < W / 2; i++) {
                    cb[i] = in[2 * i];
                    cr[i] = in[2 * i + 1];
                }
            }
        }
        img.planes[VPX_PLANE_Y] = y;
        img.planes[VPX_PLANE_U] = c;
        img.planes[VPX_PLANE_V] = c + rows * k;
        img.stride[VPX_PLANE_Y] = (int)yPitch;
        img.stride[VPX_PLANE_U] = img.stride[VPX_PLANE_V] = (int)k;
    }
    else if (format == kCVPixelFormatType_420YpCbCr8Planar || format == kCVPixelFormatType_420YpCbCr8PlanarFullRange) {
        byte* cr = (byte*)CVPixelBufferGetBaseAddressOfPlane(picture, 2);
        img.planes[VPX_PLANE_Y] = y;
        img.planes[VPX_PLANE_U] = c;
        img.planes[VPX_PLANE_V] = cr;
        img.stride[VPX_PLANE_Y] = (int)CVPixelBufferGetBytesPerRowOfPlane(picture, 0);
        img.stride[VPX_PLANE_U] = img.stride[VPX_PLANE_V] = H >= 2 ? (int)((size_t)(cr - c) / (H / 2)) : 0;
    }
    else {
        ios_printf("vpxEncode unexpected format %u %u/%u", (unsigned)format, (unsigned)W, (unsigned)H);
        CVPixelBufferUnlockBaseAddress(picture, 0);
        return;
    }
    CVPixelBufferUnlockBaseAddress(picture, 0);
    if (to != TRANSCODING_RAW) {
        if (!vpxEncoderInitialized) return;
        vpx_codec_err_t rc =
            vpx_codec_encode(vpxEncoder, &img, vpxFrameIndex, 1, key ? VPX_EFLAG_FORCE_KF : 0, VPX_DL_REALTIME);
        if (rc != VPX_CODEC_OK) ios_printf("vpx_codec_encode transcoding failed %d", (int)rc);
        vpxFrameIndex++;
        DeliverVpxPackets(timestamp, duration, seqDiff, (int)W, (int)H);
        return;
    }
    DeliverResult(&img, timestamp, duration, seqDiff, key ? flagKey : 0);
}

void TranscodingSession::StopH264()
{
    if (encodingSession) {
        VTCompressionSessionCompleteFrames(encodingSession, kCMTimeInvalid);
        VTCompressionSessionInvalidate(encodingSession);
        CFRelease(encodingSession);
        encodingSession = nullptr;
    }
    if (decodingSession) {
        VTDecompressionSessionInvalidate(decodingSession);
        CFRelease(decodingSession);
        decodingSession = nullptr;
    }
    if (formatDesc) CFRelease(formatDesc);
    formatDesc = nullptr;
}
