#pragma once
// Per-object logging: a class derives from IInstanceLog next to its other bases, and its lines
// print only for the categories (bits of logFlags) that are switched on for it.
#include "sdk/common/base/types.h"

class IInstanceLog {
public:
    // Identification of the instance, for example "media" and "" for a media session.
    virtual const char* GetAppName() = 0;
    virtual const char* GetAppDomain() = 0;

    // Categories this object logs; the bits are defined by each class for its own messages.
    u64 logFlags = 0;

protected:
    // Not deleted through this interface.
    ~IInstanceLog() = default;
};

// Logs through theDebug (printf formats) when flag and the log's mask have a bit in common.
void InstanceLogPrintf(IInstanceLog* log, u64 flag, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
