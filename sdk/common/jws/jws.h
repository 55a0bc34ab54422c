#pragma once
// JSON Web Signatures (RFC 7515) in the flattened JSON form, and the compact form. Every text
// out of these functions is terminated and bounded by the size the caller gives; a result that
// does not fit gives 0.
#include "sdk/common/jws/jwk.h"

// {"header":..,"protected":..,"payload":..,"signature":..} with each member base64url; header
// and protected are left out when null. Returns the length, 0 without payload or key.
unsigned jws_build(const char* header, const char* protectedHeader, const char* payload, const jwk_key* key,
                   char* out, unsigned size);
// Verifies the signature over protected "." payload with the key (ES256 only).
bool jws_verify(const char* json, const jwk_key* key);
// Decodes each present member into the caller's output (null outputs are skipped); true when
// both protected and payload are present.
bool jws_read(const char* json, char* header, unsigned headerSize, char* protectedHeader, unsigned protectedSize,
              char* payload, unsigned payloadSize);
// protected "." payload "." signature of the stored texts; 0 when one is missing.
unsigned jws_to_compact(const char* json, char* out, unsigned size);
// The three parts of a compact text (exactly two dots) as a flattened JWS; 0 otherwise.
unsigned decode_compact_jws(const char* compact, char* out, unsigned size);
