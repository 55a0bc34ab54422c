// Numbers, booleans, dictionaries and time.
#include <utility>

#include "platform/video_toolbox/vt_objects.h"

namespace {
CFBooleanObject trueObject(true);
CFBooleanObject falseObject(false);
CFBooleanObject defaultAllocator(true);
CFBooleanObject nullAllocator(false);
} // namespace

const CFAllocatorRef kCFAllocatorDefault = nullptr;
const CFAllocatorRef kCFAllocatorNull = &nullAllocator;
const CFBooleanRef kCFBooleanTrue = &trueObject;
const CFBooleanRef kCFBooleanFalse = &falseObject;
const CMTime kCMTimeInvalid = {0, 0, 0, 0};

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* value)
{
    auto* n = new CFNumberObject;
    n->value = type == kCFNumberSInt64Type ? *(const int64_t*)value : *(const int32_t*)value;
    return n;
}

int64_t CFNumberValue(CFTypeRef number)
{
    auto* n = dynamic_cast<const CFNumberObject*>(static_cast<const CFObject*>(number));
    return n ? n->value : 0;
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value)
{
    auto* n = dynamic_cast<const CFNumberObject*>(static_cast<const CFObject*>(number));
    if (!n || !value) return false;
    if (type == kCFNumberSInt64Type) *(int64_t*)value = n->value;
    else *(int32_t*)value = (int32_t)n->value;
    return true;
}

bool CFBooleanValue(CFTypeRef boolean)
{
    auto* b = dynamic_cast<const CFBooleanObject*>(static_cast<const CFObject*>(boolean));
    return b && b->value;
}

Boolean CFEqual(CFTypeRef a, CFTypeRef b)
{
    return a == b;
}

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void** keys, const void** values, CFIndex n, const void*,
                                   const void*)
{
    auto* d = new CFDictionaryObject;
    for (CFIndex i = 0; i < n; i++) d->values[(const char*)keys[i]] = values[i];
    return d;
}

const void* CFDictionaryGetValue(CFDictionaryRef dict, const void* key)
{
    auto* d = dynamic_cast<const CFDictionaryObject*>(dict);
    if (!d || !key) return nullptr;  // keys are the constant strings
    auto it = d->values.find((const char*)key);
    return it == d->values.end() ? nullptr : it->second;
}

CMTime CMTimeMake(int64_t value, int32_t timescale)
{
    return {value, timescale, kCMTimeFlags_Valid, 0};
}

int32_t CMTimeCompare(CMTime a, CMTime b)
{
    // a.value / a.timescale against b.value / b.timescale without overflow: 128-bit products.
    __int128 left = (__int128)a.value * b.timescale, right = (__int128)b.value * a.timescale;
    if (a.timescale < 0 ? b.timescale >= 0 : b.timescale < 0) std::swap(left, right);
    return left < right ? -1 : left > right ? 1 : 0;
}
