#pragma once
// OpenSSL's last error as text for log lines; taking it empties the thread's error queue so
// that the next failure reports its own cause.
#include "sdk/common/base/types.h"
#include "sdk/common/log/log_flags.h"

#define SSL_LOG_FLAG LOG_FLAG_TLS

class OpenSSLError {
public:
    OpenSSLError();
    const char* Text() const { return text; }

private:
    char text[256];
};
