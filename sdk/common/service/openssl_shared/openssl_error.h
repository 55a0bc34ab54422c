#pragma once
// OpenSSL's last error as text for log lines; taking it empties the thread's error queue so
// that the next failure reports its own cause.
#include "sdk/common/base/types.h"

#define SSL_LOG_FLAG 0x400ULL

class OpenSSLError {
public:
    OpenSSLError();
    const char* Text() const { return text; }

private:
    char text[256];
};
