#pragma once
// CoreFoundation's plug-in mechanism as a loadable bundle and its host use it: reference-counted
// strings, dictionaries and UUIDs, the main bundle's information dictionary, the registry of
// factory instances, and the host's side that loads a plug-in and calls one of its factories.
// A shared library, as the system framework is: the host and every plug-in it loads see one
// registry.
//
// The host's side differs in one point: CFPlugInCreate takes the executable's path instead of
// a bundle URL, and the factories it registers are those of the main bundle's dictionary.
#include <cstdint>

typedef unsigned char Boolean;
typedef uint8_t UInt8;
typedef int32_t SInt32;
typedef uint32_t UInt32;
typedef long CFIndex;
typedef const void* CFTypeRef;
typedef const struct __CFAllocator* CFAllocatorRef;
typedef const struct __CFString* CFStringRef;
typedef const struct __CFDictionary* CFDictionaryRef;
typedef const struct __CFUUID* CFUUIDRef;
typedef struct __CFBundle* CFBundleRef;
typedef struct __CFBundle* CFPlugInRef;

#define kCFAllocatorDefault ((CFAllocatorRef) nullptr)
#define kCFAllocatorSystemDefault ((CFAllocatorRef) nullptr)
#define kCFStringEncodingUTF8 ((UInt32)0x08000100)

struct CFUUIDBytes {
    UInt8 byte0, byte1, byte2, byte3, byte4, byte5, byte6, byte7;
    UInt8 byte8, byte9, byte10, byte11, byte12, byte13, byte14, byte15;
};

// COM-style interfaces of plug-ins.
typedef CFUUIDBytes REFIID;
typedef SInt32 HRESULT;
typedef UInt32 ULONG;
typedef void* LPVOID;
#define S_OK ((HRESULT)0)
#define E_NOINTERFACE ((HRESULT)0x80000004)
#define IUnknownUUID                                                                                     \
    CFUUIDGetConstantUUIDWithBytes(kCFAllocatorSystemDefault, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, \
                                   0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)
#define IUNKNOWN_C_GUTS                                                       \
    void* _reserved;                                                          \
    HRESULT (*QueryInterface)(void* thisPointer, REFIID iid, LPVOID* ppv);    \
    ULONG (*AddRef)(void* thisPointer);                                       \
    ULONG (*Release)(void* thisPointer)

struct IUnknownVTbl {
    IUNKNOWN_C_GUTS;
};

typedef void* (*CFPlugInFactoryFunction)(CFAllocatorRef allocator, CFUUIDRef typeUUID);

// Dictionary callbacks: keys and values are CF objects, retained by the dictionary.
struct CFDictionaryKeyCallBacks {
    int version;
};
struct CFDictionaryValueCallBacks {
    int version;
};

extern "C" {
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;

CFTypeRef CFRetain(CFTypeRef cf);
void CFRelease(CFTypeRef cf);
// Strings and UUIDs by content, anything else by identity.
Boolean CFEqual(CFTypeRef a, CFTypeRef b);
// A text for logs ("%@"): UUIDs in their 8-4-4-4-12 form, dictionaries as { key = value; ... }.
CFStringRef CFCopyDescription(CFTypeRef cf);

CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text, UInt32 encoding);
const char* CFStringGetCStringPtr(CFStringRef string, UInt32 encoding);

// Keeps the pairs in the order given.
CFDictionaryRef CFDictionaryCreate(CFAllocatorRef allocator, const void** keys, const void** values, CFIndex count,
                                   const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks);
const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key);
CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary);
void CFDictionaryGetKeysAndValues(CFDictionaryRef dictionary, const void** keys, const void** values);

// Constant UUIDs live as long as the process; releasing one does nothing.
CFUUIDRef CFUUIDGetConstantUUIDWithBytes(CFAllocatorRef allocator, UInt8 byte0, UInt8 byte1, UInt8 byte2, UInt8 byte3,
                                         UInt8 byte4, UInt8 byte5, UInt8 byte6, UInt8 byte7, UInt8 byte8, UInt8 byte9,
                                         UInt8 byte10, UInt8 byte11, UInt8 byte12, UInt8 byte13, UInt8 byte14,
                                         UInt8 byte15);
CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef allocator, CFUUIDBytes bytes);
// Null for a text that is not 8-4-4-4-12 hexadecimal digits.
CFUUIDRef CFUUIDCreateFromString(CFAllocatorRef allocator, CFStringRef text);
CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid);

CFBundleRef CFBundleGetMainBundle();
// Null until the host has set one.
CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle);

// The registry of live instances per factory.
void CFPlugInAddInstanceForFactory(CFUUIDRef factoryID);
void CFPlugInRemoveInstanceForFactory(CFUUIDRef factoryID);

// The host's side. Loads the executable and registers each factory of the main bundle's
// "CFPlugInFactories" (factory UUID text -> function name) that it exports; null when it does
// not load. The plug-in stays loaded for the life of the process.
CFPlugInRef CFPlugInCreate(CFAllocatorRef allocator, CFStringRef executablePath);
// Calls the registered factory function with the type; null when there is none.
void* CFPlugInInstanceCreate(CFAllocatorRef allocator, CFUUIDRef factoryUUID, CFUUIDRef typeUUID);
}
