#include <atomic>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/cfplugin/cf_plugin.h"
#include "platform/cfplugin/cf_plugin_testing.h"

#define CF_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::atomic<CFIndex> liveObjects{0};

struct CFObject {
    enum Kind { STRING, DICTIONARY, UUID, BUNDLE };
    explicit CFObject(Kind kind, bool constant = false) : kind(kind), constant(constant)
    {
        if (!constant) liveObjects++;
    }
    virtual ~CFObject()
    {
        if (!constant) liveObjects--;
    }
    const Kind kind;
    const bool constant;
    std::atomic<long> references{1};
};

}  // namespace

struct __CFString : CFObject {
    explicit __CFString(std::string text) : CFObject(STRING), text(std::move(text)) {}
    std::string text;
};

struct __CFDictionary : CFObject {
    __CFDictionary() : CFObject(DICTIONARY) {}
    ~__CFDictionary() override
    {
        for (auto& kv : pairs) {
            CFRelease(kv.first);
            CFRelease(kv.second);
        }
    }
    std::vector<std::pair<CFTypeRef, CFTypeRef>> pairs;
};

struct __CFUUID : CFObject {
    __CFUUID(const CFUUIDBytes& bytes, bool constant) : CFObject(UUID, constant), bytes(bytes) {}
    CFUUIDBytes bytes;
};

struct __CFBundle : CFObject {
    __CFBundle() : CFObject(BUNDLE, true) {}
    void* handle = nullptr;
};

namespace {

const CFObject* Obj(CFTypeRef cf)
{
    return static_cast<const CFObject*>(cf);
}

// Objects handed in as another kind than the call needs are taken as absent.
bool Is(CFTypeRef cf, CFObject::Kind kind)
{
    return cf && Obj(cf)->kind == kind;
}

struct Registry {
    std::mutex lock;
    std::vector<const __CFUUID*> constants;
    CFDictionaryRef mainInfo = nullptr;
    // Factory function and live instances per factory UUID (by its bytes).
    std::map<std::string, CFPlugInFactoryFunction> factories;
    std::map<std::string, CFIndex> instances;
    std::vector<__CFBundle*> plugIns;  // loaded for the life of the process
};

Registry& R()
{
    static Registry* r = new Registry;  // outlives every static destructor of the plug-ins
    return *r;
}

__CFBundle mainBundle;

std::string Key(CFUUIDRef uuid)
{
    return std::string(reinterpret_cast<const char*>(&uuid->bytes), sizeof(CFUUIDBytes));
}

std::string UuidText(const CFUUIDBytes& b)
{
    const UInt8* p = &b.byte0;
    char out[37];
    int n = 0;
    for (int i = 0; i < 16; i++) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out[n++] = '-';
        snprintf(out + n, sizeof(out) - (size_t)n, "%02X", p[i]);
        n += 2;
    }
    return std::string(out, (size_t)n);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Describe(CFTypeRef cf)
{
    if (!cf) return "(null)";
    const CFObject* o = Obj(cf);
    switch (o->kind) {
    case CFObject::STRING:
        return static_cast<const __CFString*>(o)->text;
    case CFObject::UUID:
        return UuidText(static_cast<const __CFUUID*>(o)->bytes);
    case CFObject::DICTIONARY: {
        std::string s = "{";
        for (auto& kv : static_cast<const __CFDictionary*>(o)->pairs) s += " " + Describe(kv.first) + " = " + Describe(kv.second) + ";";
        return s + " }";
    }
    case CFObject::BUNDLE:
        return "<CFBundle>";
    }
    return "";
}

}  // namespace

CF_EXPORT const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {0};
CF_EXPORT const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0};

CF_EXPORT CFTypeRef CFRetain(CFTypeRef cf)
{
    if (cf && !Obj(cf)->constant) const_cast<CFObject*>(Obj(cf))->references++;
    return cf;
}

CF_EXPORT void CFRelease(CFTypeRef cf)
{
    if (!cf || Obj(cf)->constant) return;
    CFObject* o = const_cast<CFObject*>(Obj(cf));
    if (--o->references == 0) delete o;
}

CF_EXPORT Boolean CFEqual(CFTypeRef a, CFTypeRef b)
{
    if (a == b) return true;
    if (!a || !b || Obj(a)->kind != Obj(b)->kind) return false;
    if (Obj(a)->kind == CFObject::STRING)
        return static_cast<const __CFString*>(a)->text == static_cast<const __CFString*>(b)->text;
    if (Obj(a)->kind == CFObject::UUID)
        return memcmp(&static_cast<CFUUIDRef>(a)->bytes, &static_cast<CFUUIDRef>(b)->bytes, sizeof(CFUUIDBytes)) == 0;
    return false;
}

CF_EXPORT CFStringRef CFCopyDescription(CFTypeRef cf)
{
    return new __CFString(Describe(cf));
}

CF_EXPORT CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, UInt32)
{
    return text ? new __CFString(text) : nullptr;
}

CF_EXPORT const char* CFStringGetCStringPtr(CFStringRef string, UInt32)
{
    return Is(string, CFObject::STRING) ? string->text.c_str() : nullptr;
}

CF_EXPORT CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void** keys, const void** values, CFIndex count,
                                             const CFDictionaryKeyCallBacks*, const CFDictionaryValueCallBacks*)
{
    auto* d = new __CFDictionary;
    for (CFIndex i = 0; i < count; i++) d->pairs.emplace_back(CFRetain(keys[i]), CFRetain(values[i]));
    return d;
}

CF_EXPORT const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key)
{
    if (!Is(dictionary, CFObject::DICTIONARY)) return nullptr;
    for (auto& kv : dictionary->pairs)
        if (CFEqual(kv.first, key)) return kv.second;
    return nullptr;
}

CF_EXPORT CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary)
{
    return Is(dictionary, CFObject::DICTIONARY) ? (CFIndex)dictionary->pairs.size() : 0;
}

CF_EXPORT void CFDictionaryGetKeysAndValues(CFDictionaryRef dictionary, const void** keys, const void** values)
{
    if (!Is(dictionary, CFObject::DICTIONARY)) return;
    CFIndex i = 0;
    for (auto& kv : dictionary->pairs) {
        if (keys) keys[i] = kv.first;
        if (values) values[i] = kv.second;
        i++;
    }
}

CF_EXPORT CFUUIDRef CFUUIDGetConstantUUIDWithBytes(CFAllocatorRef, UInt8 b0, UInt8 b1, UInt8 b2, UInt8 b3, UInt8 b4,
                                                   UInt8 b5, UInt8 b6, UInt8 b7, UInt8 b8, UInt8 b9, UInt8 b10,
                                                   UInt8 b11, UInt8 b12, UInt8 b13, UInt8 b14, UInt8 b15)
{
    CFUUIDBytes bytes = {b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15};
    Registry& r = R();
    std::lock_guard<std::mutex> g(r.lock);
    for (const __CFUUID* u : r.constants)
        if (memcmp(&u->bytes, &bytes, sizeof(bytes)) == 0) return u;
    auto* u = new __CFUUID(bytes, true);
    r.constants.push_back(u);
    return u;
}

CF_EXPORT CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef, CFUUIDBytes bytes)
{
    return new __CFUUID(bytes, false);
}

CF_EXPORT CFUUIDRef CFUUIDCreateFromString(CFAllocatorRef, CFStringRef text)
{
    if (!Is(text, CFObject::STRING) || text->text.size() != 36) return nullptr;
    UInt8 out[16];
    size_t at = 0;
    for (int i = 0; i < 16; i++) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            if (text->text[at++] != '-') return nullptr;
        }
        int hi = HexDigit(text->text[at]);
        int lo = HexDigit(text->text[at + 1]);
        if (hi < 0 || lo < 0) return nullptr;
        out[i] = (UInt8)(hi << 4 | lo);
        at += 2;
    }
    CFUUIDBytes bytes;
    memcpy(&bytes, out, sizeof(bytes));
    return new __CFUUID(bytes, false);
}

CF_EXPORT CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid)
{
    return uuid->bytes;
}

CF_EXPORT CFBundleRef CFBundleGetMainBundle()
{
    return &mainBundle;
}

CF_EXPORT CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle)
{
    if (bundle != &mainBundle) return nullptr;
    Registry& r = R();
    std::lock_guard<std::mutex> g(r.lock);
    return r.mainInfo;
}

CF_EXPORT void CFPlugInAddInstanceForFactory(CFUUIDRef factoryID)
{
    if (!factoryID) return;
    Registry& r = R();
    std::lock_guard<std::mutex> g(r.lock);
    r.instances[Key(factoryID)]++;
}

CF_EXPORT void CFPlugInRemoveInstanceForFactory(CFUUIDRef factoryID)
{
    if (!factoryID) return;
    Registry& r = R();
    std::lock_guard<std::mutex> g(r.lock);
    CFIndex& n = r.instances[Key(factoryID)];
    if (n > 0) n--;
}

CF_EXPORT CFPlugInRef CFPlugInCreate(CFAllocatorRef, CFStringRef executablePath)
{
    if (!Is(executablePath, CFObject::STRING)) return nullptr;
    void* handle = dlopen(executablePath->text.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    CFStringRef key = CFStringCreateWithCString(nullptr, "CFPlugInFactories", kCFStringEncodingUTF8);
    auto table = static_cast<CFDictionaryRef>(CFDictionaryGetValue(CFBundleGetInfoDictionary(&mainBundle), key));
    CFRelease(key);
    if (Is(table, CFObject::DICTIONARY)) {
        for (auto& kv : table->pairs) {
            if (!Is(kv.first, CFObject::STRING) || !Is(kv.second, CFObject::STRING)) continue;
            CFUUIDRef factory = CFUUIDCreateFromString(nullptr, static_cast<CFStringRef>(kv.first));
            if (!factory) continue;
            auto fn = reinterpret_cast<CFPlugInFactoryFunction>(
                dlsym(handle, static_cast<CFStringRef>(kv.second)->text.c_str()));
            if (fn) {
                std::lock_guard<std::mutex> g(R().lock);
                R().factories[Key(factory)] = fn;
            }
            CFRelease(factory);
        }
    }
    auto* plugIn = new __CFBundle;
    plugIn->handle = handle;
    std::lock_guard<std::mutex> g(R().lock);
    R().plugIns.push_back(plugIn);
    return plugIn;
}

CF_EXPORT void* CFPlugInInstanceCreate(CFAllocatorRef allocator, CFUUIDRef factoryUUID, CFUUIDRef typeUUID)
{
    if (!factoryUUID) return nullptr;
    CFPlugInFactoryFunction fn = nullptr;
    {
        std::lock_guard<std::mutex> g(R().lock);
        auto it = R().factories.find(Key(factoryUUID));
        if (it != R().factories.end()) fn = it->second;
    }
    return fn ? fn(allocator, typeUUID) : nullptr;
}

CF_EXPORT void CFBundleTestingSetInfoDictionary(CFDictionaryRef dictionary)
{
    CFRetain(dictionary);
    CFDictionaryRef old;
    {
        std::lock_guard<std::mutex> g(R().lock);
        old = R().mainInfo;
        R().mainInfo = dictionary;
    }
    CFRelease(old);
}

CF_EXPORT CFIndex CFPlugInTestingInstanceCount(CFUUIDRef factoryID)
{
    std::lock_guard<std::mutex> g(R().lock);
    auto it = R().instances.find(Key(factoryID));
    return it == R().instances.end() ? 0 : it->second;
}

CF_EXPORT CFIndex CFTestingLiveObjects()
{
    return liveObjects.load();
}
