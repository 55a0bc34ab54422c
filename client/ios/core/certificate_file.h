#pragma once
// The certificate files of the local web server: cert.pem in the data directory, and the
// configuration profile that makes the system trust a PEM certificate.
#include <cstddef>

#include "sdk/common/base/types.h"

// Writes the bytes to <data directory>/cert.pem, readable by all and writable by the user only
// (0644); failures are logged. True when every byte was written.
bool CertificateFileWrite(const void* bytes, u32 len);

// The profile (an XML property list with one root-certificate payload) for the PEM certificate
// cert of len bytes, read only within those bytes: returns its length, 0 when cert has no
// complete PEM certificate or its body holds anything but base64 and line breaks. Writes the
// profile into dest only when dest is not null and capacity holds it.
size_t CertificateProfileBuild(char* dest, size_t capacity, const char* cert, size_t len);
