#include <cstring>
#include <stdexcept>

#include "sdk/common/base/ms_clock.h"
#include "sdk/common/crypto/random.h"
#include "sdk/common/http/ntlm.h"
#include "sdk/common/http/ntlm_hash.h"
#include "sdk/common/http/ntlm_message.h"

namespace {

const size_t headerLength = 64;
const size_t lmResponseLength = 24;
// Tenths of microseconds from 1601 to 1970.
const u64 epoch1601 = 116444736000000000ull;

} // namespace

NTLMType3Message::NTLMType3Message(const NTLMType2Message& challenge, const char* user, const char* password,
                                   const char* domain, const char* workstation)
    : challenge(challenge), user(user ? user : ""), password(password ? password : ""), domain(domain ? domain : ""),
      workstation(workstation ? workstation : ""), flags(0), ntResponseLength(24), rebuild(true),
      unicode((challenge.Flags() & NTLM_NEGOTIATE_UNICODE) != 0), clientChallenge(), fixedClientChallenge(false),
      timeStamp(0), fixedTimeStamp(false)
{
    if (this->user.empty()) throw std::runtime_error("No user name given to build type 3 response message");
}

void NTLMType3Message::SetFlags(u32 flags)
{
    this->flags |= flags;
    rebuild = true;
}

void NTLMType3Message::SetClientChallenge(const byte* c)
{
    memcpy(clientChallenge, c, 8);
    fixedClientChallenge = true;
    rebuild = true;
}

void NTLMType3Message::SetTimeStamp(u64 t)
{
    timeStamp = t;
    fixedTimeStamp = true;
    rebuild = true;
}

const byte* NTLMType3Message::Data()
{
    if (rebuild) Build();
    return message.data();
}

size_t NTLMType3Message::Length()
{
    if (rebuild) Build();
    return message.size();
}

void NTLMType3Message::Build()
{
    bool v2 = (challenge.Flags() & NTLM_NEGOTIATE_EXTENDED_SESSIONSECURITY) != 0;
    size_t ntLen = v2 ? challenge.TargetInfoLength() + 48 : 24;
    if (ntLen > 0xFFFF) throw std::runtime_error("NTLMType3Message::Build(): target information too long");
    ntResponseLength = (u16)ntLen;

    std::vector<byte> strings[3];
    const std::string* texts[3] = {&domain, &user, &workstation};
    for (int i = 0; i < 3; i++) {
        if (unicode) strings[i] = NTLMUtf16(*texts[i], false);
        else strings[i].assign(texts[i]->begin(), texts[i]->end());
        if (strings[i].size() > 0xFFFF) throw std::runtime_error("NTLMType3Message::Build(): name too long");
    }
    size_t stringsLen = strings[0].size() + strings[1].size() + strings[2].size();
    message.assign(headerLength + stringsLen + lmResponseLength + ntLen, 0);
    ByteWriter w(message.data(), message.size());

    u32 f = flags | NTLM_NEGOTIATE_ALWAYS_SIGN | (unicode ? NTLM_NEGOTIATE_UNICODE : NTLM_NEGOTIATE_OEM) |
            (v2 ? NTLM_NEGOTIATE_EXTENDED_SESSIONSECURITY : NTLM_NEGOTIATE_NTLM);
    // The fixed part: the two responses' buffers, then domain, user name and workstation, an
    // empty session key and the flags; the values follow in the order names, responses.
    size_t responses = headerLength + stringsLen;
    NTLMPutHeader(w, 3);
    NTLMPutBuffer(w, lmResponseLength, responses);
    NTLMPutBuffer(w, ntLen, responses + lmResponseLength);
    size_t offset = headerLength;
    for (const std::vector<byte>& s : strings) {
        NTLMPutBuffer(w, s.size(), offset);
        offset += s.size();
    }
    w.WriteZeros(8);
    w.Write32Le(f);
    for (const std::vector<byte>& s : strings) w.WriteBytes(s.data(), s.size());
    byte *lm, *nt;
    w.Reserve(lmResponseLength, &lm);
    w.Reserve(ntLen, &nt);
    if (w.Failed()) throw std::runtime_error("NTLMType3Message::Build(): message layout");

    byte ntHash[16];
    NTLMNtHash(password, ntHash);
    const byte* serverChallenge = challenge.ServerChallenge();
    if (v2) {
        if (!fixedClientChallenge) random_string((char*)clientChallenge, 8, false);
        u64 t = fixedTimeStamp ? timeStamp : MsClock() * 10000 + epoch1601;
        byte key[16];
        NTLMv2Key(ntHash, user, domain, key);
        NTLMv2Hmac(key, serverChallenge, 8, clientChallenge, 8, lm);
        memcpy(lm + 16, clientChallenge, 8);
        // The blob after the 16-byte proof: versions 1 and 1, six zero bytes, time stamp, client
        // challenge, four zero bytes, the target information, four zero bytes.
        ByteWriter blob(nt + 16, ntLen - 16);
        blob.Write8(1);
        blob.Write8(1);
        blob.WriteZeros(6);
        blob.Write64Le(t);
        blob.WriteBytes(clientChallenge, 8);
        blob.WriteZeros(4);
        blob.WriteBytes(challenge.TargetInfo(), challenge.TargetInfoLength());
        blob.WriteZeros(4);
        NTLMv2Hmac(key, serverChallenge, 8, nt + 16, ntLen - 16, nt);
    }
    else {
        byte lmHash[16];
        NTLMLmHash(password, lmHash);
        NTLMDesResponse(lmHash, serverChallenge, lm);
        NTLMDesResponse(ntHash, serverChallenge, nt);
    }
    rebuild = false;
}
