// H.264 compression sessions through libx264: High profile, zero latency, one thread, the
// parameter sets in the format description of every key frame's sample; outputs on the
// session's thread.
#include <cstring>
#include <memory>

extern "C" {
#include <x264.h>
}

#include "platform/video_toolbox/vt_objects.h"

const CFStringRef kVTCompressionPropertyKey_RealTime = "RealTime";
const CFStringRef kVTCompressionPropertyKey_AllowFrameReordering = "AllowFrameReordering";
const CFStringRef kVTCompressionPropertyKey_MaxKeyFrameIntervalDuration = "MaxKeyFrameIntervalDuration";
const CFStringRef kVTCompressionPropertyKey_AverageBitRate = "AverageBitRate";
const CFStringRef kVTCompressionPropertyKey_ProfileLevel = "ProfileLevel";
const CFStringRef kVTCompressionPropertyKey_ExpectedFrameRate = "ExpectedFrameRate";
const CFStringRef kVTProfileLevel_H264_High_AutoLevel = "H264_High_AutoLevel";
const CFStringRef kVTEncodeFrameOptionKey_ForceKeyFrame = "ForceKeyFrame";

namespace {

class CompressionSession : public VTSession {
public:
    CompressionSession(int w, int h, VTCompressionOutputCallback callback, void* refCon)
        : width(w), height(h), callback(callback), refCon(refCon)
    {
    }
    ~CompressionSession() override { Invalidate(); }

    OSStatus SetProperty(const std::string& key, CFTypeRef value) override
    {
        std::lock_guard<std::mutex> l(configLock);
        if (key == kVTCompressionPropertyKey_AverageBitRate) bitrate = CFNumberValue(value);
        else if (key == kVTCompressionPropertyKey_ExpectedFrameRate) fps = CFNumberValue(value);
        else if (key == kVTCompressionPropertyKey_MaxKeyFrameIntervalDuration) keyInterval = CFNumberValue(value);
        else if (key == kVTCompressionPropertyKey_RealTime || key == kVTCompressionPropertyKey_AllowFrameReordering ||
                 key == kVTCompressionPropertyKey_ProfileLevel) {
            // Real time, no reordering and High profile are what the stand-in always does.
        }
        else return kVTParameterErr;
        if (encoder) x264_encoder_reconfig(encoder, Params().get());
        return noErr;
    }

    OSStatus Prepare()
    {
        std::lock_guard<std::mutex> l(configLock);
        return Open() ? noErr : kVTCouldNotFindVideoEncoderErr;
    }

    OSStatus Encode(CVBuffer* picture, CMTime pts, CMTime duration, bool forceKey, void* sourceRefCon)
    {
        if (invalid) return kVTInvalidSessionErr;
        if (!picture || picture->planes != 2 || picture->width != (size_t)width || picture->height != (size_t)height)
            return kVTParameterErr;
        {
            std::lock_guard<std::mutex> l(configLock);
            if (!encoder && !Open()) return kVTCouldNotFindVideoEncoderErr;
        }
        CVPixelBufferRetain(picture);
        thread->Async([=, this] { EncodeOne(picture, pts, duration, forceKey, sourceRefCon); });
        return noErr;
    }

    void Complete() { thread->Sync([] {}); }

    void Invalidate() override
    {
        if (invalid.exchange(true)) return;
        thread.reset();  // the frames given so far are output first
        if (encoder) x264_encoder_close(encoder);
        encoder = nullptr;
    }

private:
    std::unique_ptr<x264_param_t> Params()
    {
        auto p = std::make_unique<x264_param_t>();
        x264_param_default_preset(p.get(), "veryfast", "zerolatency");
        p->i_threads = 1;
        p->i_width = width;
        p->i_height = height;
        p->i_csp = X264_CSP_NV12;
        p->i_fps_num = (uint32_t)(fps > 0 ? fps : 30);
        p->i_fps_den = 1;
        p->i_keyint_max = (int)(keyInterval > 0 ? keyInterval * (fps > 0 ? fps : 30) : 250);
        p->rc.i_rc_method = X264_RC_ABR;
        p->rc.i_bitrate = (int)(bitrate > 0 ? bitrate / 1000 : 1000);
        p->rc.i_vbv_max_bitrate = p->rc.i_bitrate;
        p->rc.i_vbv_buffer_size = p->rc.i_bitrate;
        p->i_scenecut_threshold = 0;  // key frames only when asked for or when the interval ends
        p->i_log_level = X264_LOG_ERROR;
        p->b_repeat_headers = 1;
        p->b_annexb = 0;  // four-byte lengths, as the platform's samples carry them
        p->b_vfr_input = 0;
        p->vui.b_fullrange = 1;
        x264_param_apply_profile(p.get(), "high");
        return p;
    }

    bool Open()
    {
        if (!encoder) encoder = x264_encoder_open(Params().get());
        return encoder != nullptr;
    }

    void EncodeOne(CVBuffer* picture, CMTime pts, CMTime duration, bool forceKey, void* sourceRefCon)
    {
        x264_picture_t in;
        x264_picture_init(&in);
        in.img.i_csp = X264_CSP_NV12;
        in.img.i_plane = 2;
        for (int i = 0; i < 2; i++) {
            in.img.plane[i] = (uint8_t*)picture->base[i];
            in.img.i_stride[i] = (int)picture->pitch[i];
        }
        in.i_pts = frameIndex++;
        in.i_type = forceKey ? X264_TYPE_IDR : X264_TYPE_AUTO;
        x264_picture_t out;
        x264_nal_t* nals = nullptr;
        int count = 0;
        int bytes;
        {
            std::lock_guard<std::mutex> l(configLock);
            bytes = x264_encoder_encode(encoder, &nals, &count, &in, &out);
        }
        if (bytes < 0) {
            callback(refCon, sourceRefCon, kVTVideoEncoderMalfunctionErr, 0, nullptr);
            CVPixelBufferRelease(picture);
            return;
        }
        if (bytes == 0) {
            callback(refCon, sourceRefCon, noErr, kVTEncodeInfo_FrameDropped, nullptr);
            CVPixelBufferRelease(picture);
            return;
        }
        auto* format = new CMFormatDescriptionObject;
        auto* block = new CMBlockBufferObject;
        for (int i = 0; i < count; i++) {
            const x264_nal_t& n = nals[i];
            if (n.i_type == NAL_SPS || n.i_type == NAL_PPS) {
                // The payload starts with the four-byte length.
                format->parameterSets.emplace_back(n.p_payload + 4, n.p_payload + n.i_payload);
                continue;
            }
            block->owned.insert(block->owned.end(), n.p_payload, n.p_payload + n.i_payload);
        }
        block->data = block->owned.data();
        block->length = block->owned.size();
        format->dimensions = {width, height};
        auto* sample = new CMSampleBufferObject;
        sample->block = block;
        sample->format = format;
        sample->size = block->length;
        sample->notSync = !out.b_keyframe;
        sample->timing.presentationTimeStamp = pts;
        sample->timing.decodeTimeStamp = pts;
        sample->timing.duration = duration;
        callback(refCon, sourceRefCon, noErr, 0, sample);
        CFRelease(sample);
        CVPixelBufferRelease(picture);
    }

    const int width, height;
    const VTCompressionOutputCallback callback;
    void* const refCon;
    std::mutex configLock;
    int64_t bitrate = 0, fps = 0, keyInterval = 0;
    x264_t* encoder = nullptr;
    int64_t frameIndex = 0;
    std::atomic<bool> invalid{false};
    // Outputs run here, as on the platform's own threads.
    std::unique_ptr<PlatformSerialQueue> thread = std::make_unique<PlatformSerialQueue>("VTSession");
};

CompressionSession* AsCompression(VTSessionRef s)
{
    return dynamic_cast<CompressionSession*>(s);
}

} // namespace

OSStatus VTSessionSetProperty(VTSessionRef session, CFStringRef key, CFTypeRef value)
{
    if (!session || !key) return kVTParameterErr;
    return session->SetProperty(key, value);
}

OSStatus VTCompressionSessionCreate(CFAllocatorRef, int32_t width, int32_t height, FourCharCode codecType,
                                    CFDictionaryRef, CFDictionaryRef, CFAllocatorRef,
                                    VTCompressionOutputCallback outputCallback, void* refCon,
                                    VTCompressionSessionRef* out)
{
    if (!out || !outputCallback || width <= 0 || height <= 0 || width > 16384 || height > 16384 || (width & 1) ||
        (height & 1))
        return kVTParameterErr;
    if (codecType != kCMVideoCodecType_H264) return kVTCouldNotFindVideoEncoderErr;
    *out = new CompressionSession(width, height, outputCallback, refCon);
    return noErr;
}

OSStatus VTCompressionSessionPrepareToEncodeFrames(VTCompressionSessionRef session)
{
    CompressionSession* s = AsCompression(session);
    return s ? s->Prepare() : kVTInvalidSessionErr;
}

OSStatus VTCompressionSessionEncodeFrame(VTCompressionSessionRef session, CVImageBufferRef imageBuffer, CMTime pts,
                                         CMTime duration, CFDictionaryRef frameProperties, void* sourceFrameRefcon,
                                         VTEncodeInfoFlags* infoFlagsOut)
{
    CompressionSession* s = AsCompression(session);
    if (!s) return kVTInvalidSessionErr;
    if (infoFlagsOut) *infoFlagsOut = kVTEncodeInfo_Asynchronous;
    bool key = CFBooleanValue(CFDictionaryGetValue(frameProperties, kVTEncodeFrameOptionKey_ForceKeyFrame));
    return s->Encode(imageBuffer, pts, duration, key, sourceFrameRefcon);
}

OSStatus VTCompressionSessionCompleteFrames(VTCompressionSessionRef session, CMTime)
{
    CompressionSession* s = AsCompression(session);
    if (!s) return kVTInvalidSessionErr;
    s->Complete();
    return noErr;
}

void VTCompressionSessionInvalidate(VTCompressionSessionRef session)
{
    if (CompressionSession* s = AsCompression(session)) s->Invalidate();
}
