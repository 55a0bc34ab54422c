#pragma once
// TURN requests (Allocate, Refresh, ChannelBind) with long-term credentials, and the parsers of
// their answers. Builders return a malloc'd buffer (the caller frees it) and its length
// through the last parameter (null and length 0 for a message longer than STUN allows).
// Parsers check every length before they read, leave the buffer they get as it came, and
// refuse an answer with a comprehension-required attribute they do not know.
#include "sdk/common/base/types.h"

#define TURN_ALLOCATE_REQUEST 0x0003
#define TURN_REFRESH_REQUEST 0x0004
#define TURN_CREATE_PERMISSION_REQUEST 0x0008
#define TURN_CHANNEL_BIND_REQUEST 0x0009
#define TURN_SEND_INDICATION 0x0016
#define TURN_DATA_INDICATION 0x0017

#define TURN_ATTR_CHANNEL_NUMBER 0x000C
#define TURN_ATTR_LIFETIME 0x000D
#define TURN_ATTR_XOR_PEER_ADDRESS 0x0012
#define TURN_ATTR_REALM 0x0014
#define TURN_ATTR_NONCE 0x0015
#define TURN_ATTR_XOR_RELAYED_ADDRESS 0x0016
#define TURN_ATTR_EVEN_PORT 0x0018
#define TURN_ATTR_REQUESTED_TRANSPORT 0x0019
#define TURN_ATTR_DONT_FRAGMENT 0x001A
#define TURN_ATTR_RESERVATION_TOKEN 0x0022
#define TURN_ATTR_ALTERNATE_SERVER 0x8023

// Request flags: bits 24-31 the transport protocol, bits 0-7 the EVEN-PORT value.
#define TURN_FLAG_EVEN_PORT 0x100
#define TURN_FLAG_LIFETIME 0x200
#define TURN_FLAG_DONT_FRAGMENT 0x400
#define TURN_FLAG_RESERVATION_TOKEN 0x800
#define TURN_FLAG_SLOW 0x80000

// Parse result flags.
#define TURN_HAS_LIFETIME 0x200
#define TURN_HAS_RESERVATION_TOKEN 0x800
#define TURN_IS_ERROR 0x1000
#define TURN_HAS_ERROR_CODE 0x2000
#define TURN_HAS_REALM 0x4000
#define TURN_HAS_NONCE 0x8000
#define TURN_HAS_RELAYED_ADDRESS 0x10000
#define TURN_HAS_MAPPED_ADDRESS 0x20000
#define TURN_HAS_ALTERNATE_SERVER 0x40000
// MESSAGE-INTEGRITY present and verified: what a client needs of a success answer to a request
// that carried credentials.
#define TURN_HAS_INTEGRITY 0x100000

// Error codes are class * 256 + number; TURN_CODE(438) is 0x0426.
#define TURN_CODE(c) (((c) / 100) * 256 + (c) % 100)

// Without a password the request carries no credentials.
byte* TurnBuildAllocateRequest(const byte transaction[16], const char* user, const char* password, const char* realm,
                               const char* nonce, u32 flags, u32 lifetime, const byte reservationToken[8], int* len);
byte* TurnBuildRefreshRequest(const byte transaction[16], const char* user, const char* password, const char* realm,
                              const char* nonce, u32 flags, u32 lifetime, int* len);
// The last two transaction-id bytes carry the channel number; peer is 16 bytes.
byte* TurnBuildChannelBindRequest(const byte transaction[16], const char* user, const char* password,
                                  const char* realm, const char* nonce, u16 channel, const byte peer[16],
                                  u16 peerPort, int* len);

// Bytes that TurnAddCredentials appends.
int TurnCredentialsSize(const char* user, const char* realm, const char* nonce);
// Appends USERNAME, REALM, NONCE and MESSAGE-INTEGRITY at offset into a buffer with room for
// them; returns the message length.
int TurnAddCredentials(byte* buffer, int offset, const char* user, const char* password, const char* realm,
                       const char* nonce);

// realm and nonce are malloc'd texts of the caller (or null), replaced when the answer
// carries new ones. errorCode is set only when the answer has an ERROR-CODE.
bool TurnReadAllocateResponse(byte* message, int len, const char* user, const char* password,
                              const byte transaction[16], char** realm, char** nonce, u32* flags, int* errorCode,
                              u32* lifetime, byte relayed[16], u16* relayedPort, byte mapped[16], u16* mappedPort,
                              byte reservationToken[8], byte alternate[16], u16* alternatePort);
bool TurnReadRefreshResponse(byte* message, int len, const char* user, const char* password,
                             const byte transaction[16], char** realm, char** nonce, u32* flags, int* errorCode,
                             u32* lifetime);
// Matched on the first 14 bytes of the transaction value; the channel comes from the last two.
bool TurnReadChannelBindResponse(byte* message, int len, const char* user, const char* password,
                                 const byte transaction[16], char** realm, char** nonce, u16* channel, u32* flags,
                                 int* errorCode);

// MD5 of user:realm:password.
void TurnLongTermKey(byte out[16], const char* user, int userLen, const char* realm, int realmLen,
                     const char* password, int passwordLen);

const char* TurnMessageName(const byte* message);
const char* TurnErrorText(int code);
