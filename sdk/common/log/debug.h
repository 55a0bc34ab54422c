#pragma once
// The process-wide logger. All code logs through theDebug, in printf style, with lines that
// name the class, the object and the method. Lines go whole to the platform's log sink, which
// also writes them to standard error.
#include <atomic>
#include <cstdarg>
#include <cstddef>

#include "sdk/common/base/types.h"

class IoMux;

class IDebug {
public:
    virtual ~IDebug() {}
    // C library printf formats.
    virtual void Printf(const char* fmt, ...) __attribute__((format(printf, 2, 3))) = 0;
    // The system's own formats (str_vsnprintf: %d is a date, %i the integer).
    virtual void PrintfEx(const char* fmt, ...) = 0;
    virtual void HexDump(const void* data, size_t len) = 0;
    virtual void InstancePrintf(const char* appName, const char* appDomain, const char* fmt, ...)
        __attribute__((format(printf, 4, 5))) = 0;
    // mode 0: C library printf formats; mode 1: the system's own formats.
    virtual void InstanceVPrintf(const char* appName, const char* appDomain, const char* fmt, va_list args, int mode) = 0;
    virtual void InstanceHexDump(const char* appName, const char* appDomain, const void* data, size_t len) = 0;
    // One packet as a synthetic capture record (pcap record header, Ethernet, IPv4 or IPv6):
    // src and dst are 16-byte addresses, IPv4 as IPv4-mapped.
    virtual void PacketDump(const char* appName, const char* appDomain, const byte* src, const byte* dst, byte protocol,
                            const void* data, u32 len, bool direction, byte tos) = 0;
    virtual void SetIoMux(IoMux* iomux) = 0;
    virtual void LogFilesDeleted() = 0;
    virtual void SetLogging(bool on) = 0;
    virtual void SetHexdumps(bool on) = 0;
    virtual void SetTraceFlags(u64 flags) = 0;
    virtual void SetLogSize(unsigned size) = 0;
};

class Debug : public IDebug {
public:
    // The logger, created on first use; theDebug points to it from then on.
    static Debug* Instance();
    ~Debug() override;

    void Printf(const char* fmt, ...) override __attribute__((format(printf, 2, 3)));
    void PrintfEx(const char* fmt, ...) override;
    void HexDump(const void* data, size_t len) override;
    void InstancePrintf(const char* appName, const char* appDomain, const char* fmt, ...) override
        __attribute__((format(printf, 4, 5)));
    void InstanceVPrintf(const char* appName, const char* appDomain, const char* fmt, va_list args, int mode) override;
    void InstanceHexDump(const char* appName, const char* appDomain, const void* data, size_t len) override;
    void PacketDump(const char* appName, const char* appDomain, const byte* src, const byte* dst, byte protocol,
                    const void* data, u32 len, bool direction, byte tos) override;
    void SetIoMux(IoMux* iomux) override {}
    void LogFilesDeleted() override {}
    void SetLogging(bool on) override { logging = on; }
    void SetHexdumps(bool on) override { hexdumps = on; }
    void SetTraceFlags(u64 flags) override {}
    void SetLogSize(unsigned size) override {}
    bool Logging() const { return logging; }

private:
    Debug();
    bool DumpsOn() const { return logging && hexdumps; }

    // Set by the loop thread, read by every thread that logs.
    std::atomic<bool> logging{true};
    std::atomic<bool> hexdumps{true};
};

// Null before the logger exists and after it is destroyed at exit.
extern Debug* theDebug;
