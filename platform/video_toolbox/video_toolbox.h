#pragma once
// Stand-in for the parts of VideoToolbox, CoreMedia and CoreVideo that the transcoding session
// calls: H.264 compression sessions (libx264: High profile, zero latency, one thread) and
// decompression sessions (libavcodec, low delay), NV12 pixel buffers over caller memory, sample
// and block buffers, format descriptions from parameter sets. Names, types and constants are
// the platform's; objects are reference counted and released with CFRelease. Output callbacks
// run on a thread of the session, as on the platform.
#include <cstddef>
#include <cstdint>

typedef int32_t OSStatus;
typedef uint32_t OSType;
typedef uint32_t FourCharCode;
typedef long CFIndex;
typedef unsigned char Boolean;
enum : OSStatus {
    noErr = 0,
    kCVReturnInvalidArgument = -6661,
    kCMBlockBufferBadCustomBlockSourceErr = -12702,
    kCMFormatDescriptionError_InvalidParameter = -12710,
    kCMSampleBufferError_RequiredParameterMissing = -12731,
    kVTParameterErr = -12902,
    kVTInvalidSessionErr = -12903,
    kVTVideoDecoderBadDataErr = -12909,
    kVTVideoEncoderMalfunctionErr = -12912,
    kVTCouldNotFindVideoEncoderErr = -12908,
};

// Core Foundation: every object below is a CFTypeRef. Strings are constants only (keys and
// attachment values), compared by identity; dictionaries do not retain their values, which are
// read when the dictionary is handed over.
struct CFObject;
typedef const void* CFTypeRef;
typedef const CFObject* CFAllocatorRef;
typedef const CFObject* CFBooleanRef;
typedef const CFObject* CFNumberRef;
typedef const char* CFStringRef;  // keys and constant values only
typedef const CFObject* CFDictionaryRef;
extern const CFAllocatorRef kCFAllocatorDefault;
extern const CFAllocatorRef kCFAllocatorNull;
extern const CFBooleanRef kCFBooleanTrue;
extern const CFBooleanRef kCFBooleanFalse;
enum CFNumberType { kCFNumberSInt32Type = 3, kCFNumberSInt64Type = 4 };
CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType type, const void* value);
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* valuePtr);
CFTypeRef CFRetain(CFTypeRef object);  // platform/core_foundation
void CFRelease(CFTypeRef object);
CFIndex CFGetRetainCount(CFTypeRef object);
// A dictionary of string keys.
CFDictionaryRef CFDictionaryCreate(CFAllocatorRef allocator, const void** keys, const void** values, CFIndex n,
                                   const void* keyCallBacks, const void* valueCallBacks);
const void* CFDictionaryGetValue(CFDictionaryRef dict, const void* key);
Boolean CFEqual(CFTypeRef a, CFTypeRef b);

// CoreMedia time.
typedef int64_t CMTimeValue;
typedef int32_t CMTimeScale;
typedef uint32_t CMTimeFlags;
struct CMTime {
    CMTimeValue value;
    CMTimeScale timescale;
    CMTimeFlags flags;
    int64_t epoch;
};
enum : CMTimeFlags { kCMTimeFlags_Valid = 1 };
CMTime CMTimeMake(int64_t value, int32_t timescale);
// -1, 0 or 1 as time1 is earlier than, equal to or later than time2 (valid times).
int32_t CMTimeCompare(CMTime time1, CMTime time2);
extern const CMTime kCMTimeInvalid;
struct CMSampleTimingInfo {
    CMTime duration;
    CMTime presentationTimeStamp;
    CMTime decodeTimeStamp;
};

// CoreVideo pixel buffers: bi-planar 4:2:0 over caller memory, or owned by a decoder.
struct CVBuffer;
typedef CVBuffer* CVPixelBufferRef;
typedef CVBuffer* CVImageBufferRef;
typedef int32_t CVReturn;
enum : OSType {
    kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange = 0x34323076,  // '420v'
    kCVPixelFormatType_420YpCbCr8BiPlanarFullRange = 0x34323066,   // '420f'
    kCVPixelFormatType_420YpCbCr8Planar = 0x79343230,              // 'y420'
    kCVPixelFormatType_420YpCbCr8PlanarFullRange = 0x66343230,     // 'f420'
    kCVPixelFormatType_422YpCbCr8_yuvs = 0x79757673,               // 'yuvs'
    kCVPixelFormatType_422YpCbCr8 = 0x32767579,                    // '2vuy'
    kCVPixelFormatType_32ARGB = 0x00000020,
    kCVPixelFormatType_32BGRA = 0x42475241,                        // 'BGRA'
    kCVPixelFormatType_32ABGR = 0x41424752,                        // 'ABGR'
    kCVPixelFormatType_32RGBA = 0x52474241,                        // 'RGBA'
};
typedef void (*CVPixelBufferReleasePlanarBytesCallback)(void* releaseRefCon, const void* dataPtr, size_t dataSize,
                                                         size_t numberOfPlanes, const void* planeAddresses[]);
CVReturn CVPixelBufferCreateWithPlanarBytes(CFAllocatorRef allocator, size_t width, size_t height,
                                            OSType pixelFormatType, void* dataPtr, size_t dataSize,
                                            size_t numberOfPlanes, void* planeBaseAddress[], size_t planeWidth[],
                                            size_t planeHeight[], size_t planeBytesPerRow[],
                                            CVPixelBufferReleasePlanarBytesCallback releaseCallback,
                                            void* releaseRefCon, CFDictionaryRef pixelBufferAttributes,
                                            CVPixelBufferRef* pixelBufferOut);
// A buffer with memory of its own: the 4:2:0 formats above in their planes, the packed 4:2:2 and
// 32-bit formats in one plane; rows padded to 64 bytes.
CVReturn CVPixelBufferCreate(CFAllocatorRef allocator, size_t width, size_t height, OSType pixelFormatType,
                             CFDictionaryRef pixelBufferAttributes, CVPixelBufferRef* pixelBufferOut);
void CVPixelBufferRelease(CVPixelBufferRef buffer);
CVPixelBufferRef CVPixelBufferRetain(CVPixelBufferRef buffer);
enum : uint64_t { kCVPixelBufferLock_ReadOnly = 1 };
CVReturn CVPixelBufferLockBaseAddress(CVPixelBufferRef buffer, uint64_t lockFlags);
CVReturn CVPixelBufferUnlockBaseAddress(CVPixelBufferRef buffer, uint64_t unlockFlags);
size_t CVPixelBufferGetWidth(CVPixelBufferRef buffer);
size_t CVPixelBufferGetHeight(CVPixelBufferRef buffer);
size_t CVPixelBufferGetDataSize(CVPixelBufferRef buffer);
OSType CVPixelBufferGetPixelFormatType(CVPixelBufferRef buffer);
size_t CVPixelBufferGetPlaneCount(CVPixelBufferRef buffer);
void* CVPixelBufferGetBaseAddressOfPlane(CVPixelBufferRef buffer, size_t plane);
size_t CVPixelBufferGetBytesPerRowOfPlane(CVPixelBufferRef buffer, size_t plane);
size_t CVPixelBufferGetWidthOfPlane(CVPixelBufferRef buffer, size_t plane);
size_t CVPixelBufferGetHeightOfPlane(CVPixelBufferRef buffer, size_t plane);
Boolean CVPixelBufferIsPlanar(CVPixelBufferRef buffer);
// The start of the buffer's memory; of a planar buffer, its planar description.
void* CVPixelBufferGetBaseAddress(CVPixelBufferRef buffer);
size_t CVPixelBufferGetBytesPerRow(CVPixelBufferRef buffer);
enum CVAttachmentMode { kCVAttachmentMode_ShouldNotPropagate = 0, kCVAttachmentMode_ShouldPropagate = 1 };
typedef CVBuffer* CVBufferRef;
void CVBufferSetAttachment(CVBufferRef buffer, CFStringRef key, CFTypeRef value, CVAttachmentMode mode);
CFTypeRef CVBufferGetAttachment(CVBufferRef buffer, CFStringRef key, CVAttachmentMode* mode);
extern const CFStringRef kCVImageBufferColorPrimariesKey;
extern const CFStringRef kCVImageBufferTransferFunctionKey;
extern const CFStringRef kCVImageBufferYCbCrMatrixKey;
extern const CFStringRef kCVImageBufferColorPrimaries_ITU_R_709_2;
extern const CFStringRef kCVImageBufferTransferFunction_ITU_R_709_2;
extern const CFStringRef kCVImageBufferYCbCrMatrix_ITU_R_709_2;
extern const CFStringRef kCVImageBufferYCbCrMatrix_ITU_R_601_4;
extern const CFStringRef kCVPixelBufferPixelFormatTypeKey;
extern const CFStringRef kCVPixelBufferWidthKey;
extern const CFStringRef kCVPixelBufferHeightKey;
extern const CFStringRef kCVPixelBufferOpenGLCompatibilityKey;

// CoreMedia block buffers, format descriptions and sample buffers.
struct CMBlockBufferObject;
typedef CMBlockBufferObject* CMBlockBufferRef;
typedef uint32_t CMBlockBufferFlags;
// With blockAllocator kCFAllocatorNull the memory stays the caller's.
OSStatus CMBlockBufferCreateWithMemoryBlock(CFAllocatorRef structureAllocator, void* memoryBlock, size_t blockLength,
                                            CFAllocatorRef blockAllocator, const void* customBlockSource,
                                            size_t offsetToData, size_t dataLength, CMBlockBufferFlags flags,
                                            CMBlockBufferRef* blockBufferOut);
OSStatus CMBlockBufferGetDataPointer(CMBlockBufferRef buffer, size_t offset, size_t* lengthAtOffsetOut,
                                     size_t* totalLengthOut, char** dataPointerOut);

struct CMFormatDescriptionObject;
typedef CMFormatDescriptionObject* CMFormatDescriptionRef;
typedef CMFormatDescriptionRef CMVideoFormatDescriptionRef;
struct CMVideoDimensions {
    int32_t width;
    int32_t height;
};
OSStatus CMVideoFormatDescriptionCreateFromH264ParameterSets(CFAllocatorRef allocator, size_t parameterSetCount,
                                                             const uint8_t* const* parameterSetPointers,
                                                             const size_t* parameterSetSizes,
                                                             int NALUnitHeaderLength,
                                                             CMFormatDescriptionRef* formatDescriptionOut);
OSStatus CMVideoFormatDescriptionGetH264ParameterSetAtIndex(CMFormatDescriptionRef desc, size_t index,
                                                            const uint8_t** parameterSetPointerOut,
                                                            size_t* parameterSetSizeOut,
                                                            size_t* parameterSetCountOut, int* NALUnitHeaderLengthOut);
CMVideoDimensions CMVideoFormatDescriptionGetDimensions(CMVideoFormatDescriptionRef desc);
typedef FourCharCode CMVideoCodecType;
OSStatus CMVideoFormatDescriptionCreate(CFAllocatorRef allocator, CMVideoCodecType codecType, int32_t width,
                                        int32_t height, CFDictionaryRef extensions,
                                        CMVideoFormatDescriptionRef* formatDescriptionOut);

struct CMSampleBufferObject;
typedef CMSampleBufferObject* CMSampleBufferRef;
OSStatus CMSampleBufferCreate(CFAllocatorRef allocator, CMBlockBufferRef dataBuffer, Boolean dataReady,
                              const void* makeDataReadyCallback, void* makeDataReadyRefcon,
                              CMFormatDescriptionRef formatDescription, CFIndex numSamples,
                              CFIndex numSampleTimingEntries, const CMSampleTimingInfo* sampleTimingArray,
                              CFIndex numSampleSizeEntries, const size_t* sampleSizeArray,
                              CMSampleBufferRef* sampleBufferOut);
// A sample of one picture, as a capture output delivers it.
OSStatus CMSampleBufferCreateForImageBuffer(CFAllocatorRef allocator, CVImageBufferRef imageBuffer, Boolean dataReady,
                                            const void* makeDataReadyCallback, void* makeDataReadyRefcon,
                                            CMVideoFormatDescriptionRef formatDescription,
                                            const CMSampleTimingInfo* sampleTiming, CMSampleBufferRef* sampleBufferOut);
CVImageBufferRef CMSampleBufferGetImageBuffer(CMSampleBufferRef sbuf);
Boolean CMSampleBufferDataIsReady(CMSampleBufferRef sbuf);
CMBlockBufferRef CMSampleBufferGetDataBuffer(CMSampleBufferRef sbuf);
CMFormatDescriptionRef CMSampleBufferGetFormatDescription(CMSampleBufferRef sbuf);
CMTime CMSampleBufferGetPresentationTimeStamp(CMSampleBufferRef sbuf);
CMTime CMSampleBufferGetDuration(CMSampleBufferRef sbuf);
size_t CMSampleBufferGetTotalSampleSize(CMSampleBufferRef sbuf);
// The stand-in's sample attachments: whether the first sample is not a sync (key) frame, and
// the display-immediately mark.
bool CMSampleBufferIsNotSync(CMSampleBufferRef sbuf);
void CMSampleBufferSetDisplayImmediately(CMSampleBufferRef sbuf);

// VideoToolbox sessions.
enum : FourCharCode { kCMVideoCodecType_H264 = 0x61766331 };  // 'avc1'
typedef uint32_t VTEncodeInfoFlags;
typedef uint32_t VTDecodeInfoFlags;
typedef uint32_t VTDecodeFrameFlags;
enum : uint32_t { kVTEncodeInfo_Asynchronous = 1, kVTEncodeInfo_FrameDropped = 2 };
enum : uint32_t { kVTDecodeInfo_Asynchronous = 1, kVTDecodeInfo_FrameDropped = 2 };
enum : uint32_t { kVTDecodeFrame_EnableAsynchronousDecompression = 1 };
struct VTSession;
typedef VTSession* VTSessionRef;
typedef VTSession* VTCompressionSessionRef;
typedef VTSession* VTDecompressionSessionRef;
extern const CFStringRef kVTCompressionPropertyKey_RealTime;
extern const CFStringRef kVTCompressionPropertyKey_AllowFrameReordering;
extern const CFStringRef kVTCompressionPropertyKey_MaxKeyFrameIntervalDuration;
extern const CFStringRef kVTCompressionPropertyKey_AverageBitRate;
extern const CFStringRef kVTCompressionPropertyKey_ProfileLevel;
extern const CFStringRef kVTCompressionPropertyKey_ExpectedFrameRate;
extern const CFStringRef kVTProfileLevel_H264_High_AutoLevel;
extern const CFStringRef kVTEncodeFrameOptionKey_ForceKeyFrame;
extern const CFStringRef kVTDecompressionPropertyKey_RealTime;
OSStatus VTSessionSetProperty(VTSessionRef session, CFStringRef key, CFTypeRef value);

typedef void (*VTCompressionOutputCallback)(void* outputCallbackRefCon, void* sourceFrameRefCon, OSStatus status,
                                            VTEncodeInfoFlags infoFlags, CMSampleBufferRef sampleBuffer);
OSStatus VTCompressionSessionCreate(CFAllocatorRef allocator, int32_t width, int32_t height, FourCharCode codecType,
                                    CFDictionaryRef encoderSpecification, CFDictionaryRef sourceImageBufferAttributes,
                                    CFAllocatorRef compressedDataAllocator, VTCompressionOutputCallback outputCallback,
                                    void* outputCallbackRefCon, VTCompressionSessionRef* compressionSessionOut);
OSStatus VTCompressionSessionPrepareToEncodeFrames(VTCompressionSessionRef session);
OSStatus VTCompressionSessionEncodeFrame(VTCompressionSessionRef session, CVImageBufferRef imageBuffer,
                                         CMTime presentationTimeStamp, CMTime duration, CFDictionaryRef frameProperties,
                                         void* sourceFrameRefcon, VTEncodeInfoFlags* infoFlagsOut);
// Waits until every frame given so far has been output.
OSStatus VTCompressionSessionCompleteFrames(VTCompressionSessionRef session, CMTime completeUntilPresentationTimeStamp);
void VTCompressionSessionInvalidate(VTCompressionSessionRef session);

typedef void (*VTDecompressionOutputCallback)(void* decompressionOutputRefCon, void* sourceFrameRefCon,
                                              OSStatus status, VTDecodeInfoFlags infoFlags,
                                              CVImageBufferRef imageBuffer, CMTime presentationTimeStamp,
                                              CMTime presentationDuration);
struct VTDecompressionOutputCallbackRecord {
    VTDecompressionOutputCallback decompressionOutputCallback;
    void* decompressionOutputRefCon;
};
OSStatus VTDecompressionSessionCreate(CFAllocatorRef allocator, CMVideoFormatDescriptionRef videoFormatDescription,
                                      CFDictionaryRef videoDecoderSpecification,
                                      CFDictionaryRef destinationImageBufferAttributes,
                                      const VTDecompressionOutputCallbackRecord* outputCallback,
                                      VTDecompressionSessionRef* decompressionSessionOut);
Boolean VTDecompressionSessionCanAcceptFormatDescription(VTDecompressionSessionRef session,
                                                         CMFormatDescriptionRef newFormatDesc);
OSStatus VTDecompressionSessionDecodeFrame(VTDecompressionSessionRef session, CMSampleBufferRef sampleBuffer,
                                           VTDecodeFrameFlags decodeFlags, void* sourceFrameRefCon,
                                           VTDecodeInfoFlags* infoFlagsOut);
// Waits until every frame given so far has been output.
OSStatus VTDecompressionSessionWaitForAsynchronousFrames(VTDecompressionSessionRef session);
// Outputs what is pending, then ends the session's thread; no callback follows.
void VTDecompressionSessionInvalidate(VTDecompressionSessionRef session);
