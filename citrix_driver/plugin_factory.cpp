#include "citrix_driver/plugin_factory.h"

#include <cstdlib>
#include <cstring>

#include "citrix_driver/driver_trace.h"

namespace {

void TraceObject(const char* format, CFTypeRef cf)
{
    CFStringRef text = CFCopyDescription(cf);
    DriverTrace(format, CFStringGetCStringPtr(text, kCFStringEncodingUTF8));
    CFRelease(text);
}

ULONG AddRef(void* self)
{
    return ++static_cast<IcaPlugIn*>(self)->refCount;
}

ULONG Release(void* self)
{
    auto* p = static_cast<IcaPlugIn*>(self);
    // A release too many must not free the object a second time.
    if (p->refCount == 0) return 0;
    if (--p->refCount > 0) return p->refCount;
    if (p->factoryID) {
        CFPlugInRemoveInstanceForFactory(p->factoryID);
        CFRelease(p->factoryID);
    }
    free(p);
    return 0;
}

HRESULT QueryInterface(void* self, REFIID iid, LPVOID* out)
{
    CFUUIDRef asked = CFUUIDCreateFromUUIDBytes(kCFAllocatorDefault, iid);
    bool known = CFEqual(asked, kIcaPlugInInterfaceID) || CFEqual(asked, IUnknownUUID);
    CFRelease(asked);
    if (!known) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef(self);
    *out = self;
    return S_OK;
}

PVDLOADPROC GetLoadEntry(void*)
{
    return VdGlueLoad;
}

void Unused(void*) {}

IcaPlugInInterface interfaceTable = {nullptr, QueryInterface, AddRef, Release, GetLoadEntry, Unused};

// The first factory the main bundle declares, or null.
CFUUIDRef DeclaredFactory(CFDictionaryRef info)
{
    CFStringRef key = CFStringCreateWithCString(kCFAllocatorDefault, "CFPlugInFactories", kCFStringEncodingUTF8);
    auto factories = static_cast<CFDictionaryRef>(CFDictionaryGetValue(info, key));
    CFRelease(key);
    if (CFDictionaryGetCount(factories) < 1) return nullptr;
    const void** keys = static_cast<const void**>(calloc((size_t)CFDictionaryGetCount(factories), sizeof(void*)));
    if (!keys) return nullptr;
    CFDictionaryGetKeysAndValues(factories, keys, nullptr);
    CFUUIDRef id = CFUUIDCreateFromString(kCFAllocatorDefault, static_cast<CFStringRef>(keys[0]));
    free(keys);
    return id;
}

}  // namespace

void* CreateIcaPlugIn(CFAllocatorRef allocator, CFUUIDRef typeID)
{
    if (!CFEqual(typeID, kIcaPlugInTypeID)) return nullptr;
    CFDictionaryRef info = CFBundleGetInfoDictionary(CFBundleGetMainBundle());
    TraceObject("Info Dictionary %s\n", info);
    CFUUIDRef factory = DeclaredFactory(info);
    TraceObject("Factory UUID %s\n", factory);
    auto* p = static_cast<IcaPlugIn*>(malloc(sizeof(IcaPlugIn)));
    if (!p) {
        if (factory) CFRelease(factory);
        return nullptr;
    }
    p->interface = &interfaceTable;
    p->factoryID = factory;  // created above: the object holds that reference
    p->refCount = 1;
    if (factory) CFPlugInAddInstanceForFactory(factory);
    return p;
}
