#pragma once
// STUN Binding messages of the ICE agent: requests to STUN servers, connectivity checks and
// their answers, in the standard integrity mode and in the legacy mode of older peers.
// Builders return a malloc'd buffer (the caller frees it) and its length through the last
// parameter; null and length 0 for a message longer than STUN allows. Parsers check every
// length before they read and leave the buffer they are given as it came.
#include "sdk/common/base/types.h"

#define STUN_BINDING_REQUEST 0x0001
#define STUN_BINDING_RESPONSE 0x0101
#define STUN_BINDING_ERROR 0x0111

// Error codes as class * 256 + number.
#define STUN_ERROR_BAD_REQUEST 0x0400
#define STUN_ERROR_UNAUTHORIZED 0x0401
#define STUN_ERROR_UNKNOWN_ATTRIBUTE 0x0414
#define STUN_ERROR_ROLE_CONFLICT 0x0457

// The most unknown attribute types a request reader lists.
#define STUN_MAX_UNKNOWN_ATTRIBUTES 16

// The transaction value: the magic cookie followed by 12 random transaction-id bytes.
void StunNewTransactionId(byte out[16]);

byte* StunBuildBindingRequest(const byte transaction[16], int* len);
// USERNAME is remote:local; the integrity is keyed with the given (remote) password.
byte* StunBuildCheckRequest(const byte transaction[16], const char* localUfrag, const char* remoteUfrag,
                            const char* password, u32 priority, bool controlling, u64 tieBreaker, bool useCandidate,
                            bool legacy, int* len);
// addr is 16 bytes (IPv4 as IPv4-mapped). USERNAME (usr2:usr1) only when both are given.
byte* StunBuildCheckResponse(const byte transaction[16], const char* password, const byte addr[16], u16 port,
                             bool legacy, const char* usr1, const char* usr2, int* len);
byte* StunBuildErrorResponse(const byte transaction[16], int code, const char* password, bool legacy, int* len);
// The 420 answer to a request with comprehension-required attributes the reader does not know:
// ERROR-CODE and UNKNOWN-ATTRIBUTES listing the count types.
byte* StunBuildUnknownAttributesResponse(const byte transaction[16], const u16* types, int count, const char* password,
                                         bool legacy, int* len);

// Quick test on a received packet; the CRC is not checked.
bool StunIsBindingMessage(const byte* packet, int len);

// A Binding request as StunParseRequest reads it.
struct StunRequest {
    bool hasTransaction; // the header was valid
    byte transaction[16];
    u32 priority;
    bool peerControlling;
    bool hasRole;  // ICE-CONTROLLING or ICE-CONTROLLED was present
    u64 tieBreaker;
    bool useCandidate;
    bool hasVersion;
    u32 version;
    // Comprehension-required attribute types the reader does not know, each once, in order of
    // appearance: what a 420 answer lists.
    int unknownCount;
    u16 unknown[STUN_MAX_UNKNOWN_ATTRIBUTES];
    // Where a malformed request (STUN_ERROR_BAD_REQUEST) was refused.
    size_t failedAt;
};

// 0 accepted; STUN_ERROR_BAD_REQUEST malformed (wrong type or length, a length that is not a
// multiple of 4, anything after FINGERPRINT, a wrong FINGERPRINT, no USERNAME or
// MESSAGE-INTEGRITY, and without tolerant a wrong magic cookie); STUN_ERROR_UNAUTHORIZED wrong
// USERNAME or integrity; STUN_ERROR_UNKNOWN_ATTRIBUTE an authenticated request with
// comprehension-required attributes this reader does not know. The expected USERNAME is
// usr1:usr2, or with a null usr2 usr1 followed by ':' and any text (the peer's part is not known
// before its description); tolerant takes what the older draft's peers send.
int StunParseRequest(const byte* packet, int len, const char* usr1, const char* usr2, const char* password,
                     bool tolerant, StunRequest* out);
// StunParseRequest with the values in separate out parameters, set only when accepted (the
// transaction value as soon as the header is valid, the version when read); version may be
// null. An unknown attribute gives STUN_ERROR_UNKNOWN_ATTRIBUTE, its types StunParseRequest.
int StunReadRequest(byte* packet, int len, const char* usr1, const char* usr2, const char* password,
                    byte transaction[16], u32* priority, bool* peerControlling, u64* tieBreaker, bool* useCandidate,
                    bool tolerant, u32* version);

class IceStun {
public:
    // A success response of the given transaction with a usable mapped address; password
    // null accepts it without integrity. The first XOR-MAPPED-ADDRESS counts, a MAPPED-ADDRESS
    // only without one; a response with an unknown comprehension-required attribute is void.
    static bool readResponse(byte* packet, int len, const char* password, const byte transaction[16], byte addr[16],
                             u16* port, bool tolerant);
};

// An error response of the given transaction; code as class * 256 + number, from the first
// ERROR-CODE (an integrity after it is not checked).
bool StunReadErrorResponse(byte* packet, int len, const byte transaction[16], const char* password, int* code,
                           bool tolerant);

const char* StunErrorText(int code);
// Log name of a Binding message by its type (the first two bytes).
const char* StunMessageClassName(const byte* message);
