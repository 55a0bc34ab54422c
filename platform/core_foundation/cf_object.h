#pragma once
// The one object model behind every CoreFoundation-shaped stand-in (strings of the audio layer,
// the video toolbox's buffers and sessions): CFRetain and CFRelease work on any of them.
#include <atomic>

struct CFObject {
    CFObject() = default;
    CFObject(const CFObject&) = delete;
    CFObject& operator=(const CFObject&) = delete;
    virtual ~CFObject() = default;
    mutable std::atomic<int> refs{1};
    bool constant = false;  // kCFBooleanTrue and the like are never freed
};

// Null is ignored by both.
const void* CFRetain(const void* object);
void CFRelease(const void* object);
// The references held; 0 for null.
long CFGetRetainCount(const void* object);
