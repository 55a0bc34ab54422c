// H.264 decompression sessions through libavcodec (low delay, one thread): samples of
// length-prefixed NAL units in, NV12 pictures out ('420v', or '420f' for a full-range stream),
// on the session's thread.
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}
#include <libyuv/convert_from.h>

#include "platform/video_toolbox/vt_objects.h"

const CFStringRef kVTDecompressionPropertyKey_RealTime = "RealTime";

namespace {

class DecompressionSession : public VTSession {
public:
    DecompressionSession(CMFormatDescriptionObject* format, VTDecompressionOutputCallbackRecord record)
        : format((CMFormatDescriptionObject*)CFRetain(format)), record(record)
    {
    }
    ~DecompressionSession() override
    {
        Invalidate();
        CFRelease(format);
    }

    bool Open()
    {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        if (!codec) return false;
        context = avcodec_alloc_context3(codec);
        if (!context) return false;
        context->thread_count = 1;
        context->flags |= AV_CODEC_FLAG_LOW_DELAY;
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        return frame && packet && avcodec_open2(context, codec, nullptr) == 0;
    }

    OSStatus SetProperty(const std::string& key, CFTypeRef) override
    {
        return key == kVTDecompressionPropertyKey_RealTime ? noErr : kVTParameterErr;
    }

    bool CanAccept(CMFormatDescriptionObject* f) const
    {
        return f && f->dimensions.width == format->dimensions.width &&
               f->dimensions.height == format->dimensions.height && f->nalLengthSize == format->nalLengthSize;
    }

    OSStatus Decode(CMSampleBufferObject* sample, void* sourceRefCon)
    {
        if (invalid) return kVTInvalidSessionErr;
        if (!sample || !sample->block) return kVTParameterErr;
        CFRetain(sample);
        thread->Async([=, this] { DecodeOne(sample, sourceRefCon); });
        return noErr;
    }

    void Wait() { thread->Sync([] {}); }

    void Invalidate() override
    {
        if (invalid.exchange(true)) return;
        thread.reset();
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }

private:
    // Annex B for libavcodec: the parameter sets once, then each NAL unit of the sample.
    std::vector<uint8_t> AnnexB(CMSampleBufferObject* sample)
    {
        std::vector<uint8_t> out;
        static const uint8_t startCode[4] = {0, 0, 0, 1};
        CMFormatDescriptionObject* f = sample->format ? sample->format : format;
        if (f != sentFormat) {
            for (const auto& ps : f->parameterSets) {
                out.insert(out.end(), startCode, startCode + 4);
                out.insert(out.end(), ps.begin(), ps.end());
            }
            sentFormat = f;
        }
        const uint8_t* p = sample->block->data;
        size_t n = sample->size;
        size_t lengthSize = (size_t)f->nalLengthSize;
        size_t at = 0;
        while (at + lengthSize <= n) {
            size_t len = 0;
            for (size_t i = 0; i < lengthSize; i++) len = len << 8 | p[at + i];
            at += lengthSize;
            if (len > n - at) break;
            out.insert(out.end(), startCode, startCode + 4);
            out.insert(out.end(), p + at, p + at + len);
            at += len;
        }
        return out;
    }

    void DecodeOne(CMSampleBufferObject* sample, void* sourceRefCon)
    {
        std::vector<uint8_t> stream = AnnexB(sample);
        CMTime pts = sample->timing.presentationTimeStamp;
        CMTime duration = sample->timing.duration;
        CFRelease(sample);
        packet->data = stream.data();
        packet->size = (int)stream.size();
        if (stream.empty() || avcodec_send_packet(context, packet) < 0) {
            record.decompressionOutputCallback(record.decompressionOutputRefCon, sourceRefCon,
                                               kVTVideoDecoderBadDataErr, 0, nullptr, pts, duration);
            return;
        }
        bool output = false;
        while (avcodec_receive_frame(context, frame) == 0) {
            CVBuffer* picture = Picture();
            if (!picture) continue;
            output = true;
            record.decompressionOutputCallback(record.decompressionOutputRefCon, sourceRefCon, noErr, 0, picture,
                                               pts, duration);
            CVPixelBufferRelease(picture);
        }
        if (!output)
            record.decompressionOutputCallback(record.decompressionOutputRefCon, sourceRefCon, noErr,
                                               kVTDecodeInfo_FrameDropped, nullptr, pts, duration);
    }

    // The decoded frame as one NV12 block: Y rows, then the CbCr rows, same pitch.
    CVBuffer* Picture()
    {
        if (frame->format != AV_PIX_FMT_YUV420P && frame->format != AV_PIX_FMT_YUVJ420P) return nullptr;
        size_t w = (size_t)frame->width, h = (size_t)frame->height;
        if (w == 0 || h == 0) return nullptr;
        size_t pitch = (w + 63) / 64 * 64;
        auto* b = new CVBuffer;
        b->owned.resize(pitch * h + pitch * ((h + 1) / 2));
        b->width = w;
        b->height = h;
        bool full = frame->format == AV_PIX_FMT_YUVJ420P || frame->color_range == AVCOL_RANGE_JPEG;
        b->format = full ? kCVPixelFormatType_420YpCbCr8BiPlanarFullRange
                         : kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange;
        b->planes = 2;
        b->base[0] = b->owned.data();
        b->base[1] = b->owned.data() + pitch * h;
        b->pitch[0] = b->pitch[1] = pitch;
        b->planeHeight[0] = h;
        b->planeHeight[1] = (h + 1) / 2;
        b->data = b->owned.data();
        b->dataSize = b->owned.size();
        libyuv::I420ToNV12(frame->data[0], frame->linesize[0], frame->data[1], frame->linesize[1], frame->data[2],
                           frame->linesize[2], (uint8_t*)b->base[0], (int)pitch, (uint8_t*)b->base[1], (int)pitch,
                           (int)w, (int)h);
        b->attachments[kCVImageBufferYCbCrMatrixKey] = frame->colorspace == AVCOL_SPC_BT709
                                                           ? kCVImageBufferYCbCrMatrix_ITU_R_709_2
                                                           : kCVImageBufferYCbCrMatrix_ITU_R_601_4;
        return b;
    }

    CMFormatDescriptionObject* const format;
    const CMFormatDescriptionObject* sentFormat = nullptr;
    const VTDecompressionOutputCallbackRecord record;
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::atomic<bool> invalid{false};
    // Outputs run here, as on the platform's own threads.
    std::unique_ptr<PlatformSerialQueue> thread = std::make_unique<PlatformSerialQueue>("VTSession");
};

DecompressionSession* AsDecompression(VTSessionRef s)
{
    return dynamic_cast<DecompressionSession*>(s);
}

} // namespace

OSStatus VTDecompressionSessionCreate(CFAllocatorRef, CMVideoFormatDescriptionRef format, CFDictionaryRef,
                                      CFDictionaryRef, const VTDecompressionOutputCallbackRecord* callback,
                                      VTDecompressionSessionRef* out)
{
    if (!out || !format || !callback || !callback->decompressionOutputCallback) return kVTParameterErr;
    auto* s = new DecompressionSession(format, *callback);
    if (!s->Open()) {
        CFRelease(s);
        return kVTCouldNotFindVideoEncoderErr;
    }
    *out = s;
    return noErr;
}

Boolean VTDecompressionSessionCanAcceptFormatDescription(VTDecompressionSessionRef session,
                                                         CMFormatDescriptionRef newFormat)
{
    DecompressionSession* s = AsDecompression(session);
    return s && s->CanAccept(newFormat);
}

OSStatus VTDecompressionSessionDecodeFrame(VTDecompressionSessionRef session, CMSampleBufferRef sample,
                                           VTDecodeFrameFlags, void* sourceFrameRefCon, VTDecodeInfoFlags* infoFlags)
{
    DecompressionSession* s = AsDecompression(session);
    if (!s) return kVTInvalidSessionErr;
    if (infoFlags) *infoFlags = kVTDecodeInfo_Asynchronous;
    return s->Decode(sample, sourceFrameRefCon);
}

OSStatus VTDecompressionSessionWaitForAsynchronousFrames(VTDecompressionSessionRef session)
{
    DecompressionSession* s = AsDecompression(session);
    if (!s) return kVTInvalidSessionErr;
    s->Wait();
    return noErr;
}

void VTDecompressionSessionInvalidate(VTDecompressionSessionRef session)
{
    if (DecompressionSession* s = AsDecompression(session)) s->Invalidate();
}
