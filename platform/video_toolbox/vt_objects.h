#pragma once
// The objects behind the stand-in's references.
#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "platform/core_foundation/cf_object.h"
#include "platform/serial_queue/serial_queue.h"
#include "platform/video_toolbox/video_toolbox.h"

struct CFNumberObject : CFObject {
    int64_t value = 0;
};

struct CFBooleanObject : CFObject {
    explicit CFBooleanObject(bool v) : value(v) { constant = true; }
    bool value;
};

struct CFDictionaryObject : CFObject {
    std::map<std::string, CFTypeRef> values;
};

struct CVBuffer : CFObject {
    ~CVBuffer() override;
    size_t width = 0, height = 0;
    OSType format = 0;
    size_t planes = 0;
    void* base[3] = {};
    size_t pitch[3] = {};
    size_t planeWidth[3] = {};
    size_t planeHeight[3] = {};
    void* data = nullptr;  // the caller's block
    size_t dataSize = 0;
    CVPixelBufferReleasePlanarBytesCallback release = nullptr;
    void* releaseRefCon = nullptr;
    std::vector<uint8_t> owned;  // memory of a decoded picture
    std::map<std::string, CFTypeRef> attachments;
};

struct CMBlockBufferObject : CFObject {
    ~CMBlockBufferObject() override;
    uint8_t* data = nullptr;
    size_t length = 0;
    bool ownsData = false;
    std::vector<uint8_t> owned;
};

struct CMFormatDescriptionObject : CFObject {
    std::vector<std::vector<uint8_t>> parameterSets;  // SPS, PPS
    int nalLengthSize = 4;
    CMVideoDimensions dimensions{0, 0};
};

struct CMSampleBufferObject : CFObject {
    ~CMSampleBufferObject() override;
    CMBlockBufferObject* block = nullptr;
    CVBuffer* image = nullptr;
    CMFormatDescriptionObject* format = nullptr;
    CMSampleTimingInfo timing{};
    size_t size = 0;
    bool notSync = false;
    bool displayImmediately = false;
};

struct VTSession : CFObject {
    virtual OSStatus SetProperty(const std::string& key, CFTypeRef value) = 0;
    virtual void Invalidate() = 0;
};

int64_t CFNumberValue(CFTypeRef number);
bool CFBooleanValue(CFTypeRef boolean);
// An SPS's picture size, 0 x 0 when it cannot be read.
CMVideoDimensions H264SpsDimensions(const uint8_t* sps, size_t len);
