#pragma once
// The digests of the session login: the login digest the web client proves its password with,
// the session key both sides derive from the challenge and the password, and their comparison.
// Every digest is 64 lower-case hexadecimal digits.
#include <cstddef>

constexpr size_t appDigestSize = 65;  // 64 digits and the terminator

// SHA-256 of app ":" domain ":" sip ":" guid ":" dn ":" [info ":"] challenge ":" password; the info
// part only with info, a null password (or other field) contributes nothing but keeps its colon.
void AppLoginDigest(const char* app, const char* domain, const char* sip, const char* guid, const char* dn,
                    const char* info, const char* challenge, const char* password, char* out);
// SHA-256 of the session-key label, the challenge, ":" and the password.
void AppSessionKey(const char* challenge, const char* password, char* out);
// SHA-256 of a ":" key ":" b.
void AppKeyedHash(const char* a, const char* key, const char* b, char* out);
// Whether received equals the 64 digits of expected; the digits are compared in constant time.
bool AppDigestEqual(const char* expected, const char* received);

// The label of the session key: 25 ASCII characters ending in ':', the same in the web client.
// A setting: the environment variable HUBLIO_SESSION_KEY_LABEL when it has that form, else
// appDefaultSessionKeyLabel.
const char* AppSessionKeyLabel();
extern const char appDefaultSessionKeyLabel[];
