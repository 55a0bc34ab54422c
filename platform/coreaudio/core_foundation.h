#pragma once
// Stand-in for the CoreFoundation string calls the audio device layer makes: reference-counted
// immutable strings, created from and read back as UTF-8.
#include <cstdint>

typedef unsigned char Boolean;
typedef long CFIndex;
typedef uint32_t CFStringEncoding;
typedef const void* CFTypeRef;
typedef const struct __CFAllocator* CFAllocatorRef;
typedef const struct __CFString* CFStringRef;

constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;
#define kCFAllocatorDefault ((CFAllocatorRef) nullptr)

// Null when text is null or not UTF-8.
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* text, CFStringEncoding encoding);
// Length in UTF-16 units.
CFIndex CFStringGetLength(CFStringRef string);
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
// False, with nothing written, when the text and its NUL do not fit in size.
Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex size, CFStringEncoding encoding);
CFTypeRef CFRetain(CFTypeRef object);
void CFRelease(CFTypeRef object);
