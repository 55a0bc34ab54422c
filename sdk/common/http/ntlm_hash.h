#pragma once
// The NTLM one-way functions and responses over MD4, MD5-HMAC and DES.
#include <string>
#include <vector>

#include "sdk/common/base/types.h"

// UTF-8 text as UTF-16LE bytes, optionally with the ASCII letters upper-cased.
std::vector<byte> NTLMUtf16(const std::string& utf8, bool upper);
// MD4 of the UTF-16LE password.
void NTLMNtHash(const std::string& password, byte out[16]);
// The upper-cased password cut or padded to 14 bytes, its halves as DES keys over "KGS!@#$%".
void NTLMLmHash(const std::string& password, byte out[16]);
// The hash and five zero bytes as three DES keys, each encrypting the server challenge.
void NTLMDesResponse(const byte hash[16], const byte challenge[8], byte out[24]);
// HMAC-MD5 with the NT hash over the UTF-16LE upper-cased user and the UTF-16LE domain.
void NTLMv2Key(const byte ntHash[16], const std::string& user, const std::string& domain, byte out[16]);
// HMAC-MD5 with the key over a then b.
void NTLMv2Hmac(const byte key[16], const byte* a, size_t aLen, const byte* b, size_t bLen, byte out[16]);
