#pragma once
// RSA key generation shared by the self-signed certificate and the signing request.
#include <openssl/types.h>

#include "sdk/common/base/types.h"

class IInstanceLog;

// A new RSA key of bits bits, or null after a log line that starts with caller.
EVP_PKEY* GenerateRsaKey(IInstanceLog* log, const char* caller, unsigned bits);
