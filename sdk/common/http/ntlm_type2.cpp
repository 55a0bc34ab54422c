#include <cstring>
#include <stdexcept>

#include "sdk/common/http/ntlm.h"
#include "sdk/common/http/ntlm_message.h"
#include "sdk/common/text/base64.h"
#include "sdk/common/text/str_utf.h"

namespace {

// Up to the target information's security buffer.
const size_t minLength = 48;

} // namespace

NTLMType2Message::NTLMType2Message(const char* base64Text)
    : flags(0), targetInfoOffset(0), targetInfoLength(0)
{
    size_t textLen = base64Text ? strlen(base64Text) : 0;
    if (textLen < 40) throw std::runtime_error("NTLMType2Message::NTLMType2Message(): Message byte stream to short.");
    message.resize(textLen / 4 * 3 + 4);
    int n = base64_decode(base64Text, message.data(), (int)message.size());
    message.resize(n > 0 ? (size_t)n : 0);
    // Every field read below must lie within the decoded bytes.
    if (message.size() < minLength)
        throw std::runtime_error("NTLMType2Message::NTLMType2Message(): Message byte stream to short.");
    const byte* m = message.data();
    if (memcmp(m, "NTLMSSP", 8) != 0 || NTLMGet32(m + 8) != 2)
        throw std::runtime_error("NTLMType2Message::NTLMType2Message(): NTLM response is not a valid type 2 message.");
    flags = NTLMGet32(m + 20);
    if (!(flags & (NTLM_NEGOTIATE_NTLM | NTLM_NEGOTIATE_EXTENDED_SESSIONSECURITY)))
        throw std::runtime_error(
            "NTLMType2Message::NTLMType2Message(): The response message doesn neither support NTLMv1 nor NLTMv2");
    size_t infoLen = NTLMGet16(m + 40);
    size_t infoOffset = NTLMGet32(m + 44);
    if (infoLen && (infoOffset > message.size() || infoLen > message.size() - infoOffset))
        throw std::runtime_error(
            "NTLMType2Message::NTLMType2Message(): indicated target information not available in data stream.");
    targetInfoOffset = infoLen ? infoOffset : 0;
    targetInfoLength = infoLen;
    ReadTargetName();
}

const std::string& NTLMType2Message::ReadTargetName()
{
    targetName.clear();
    const byte* m = message.data();
    size_t len = NTLMGet16(m + 12);
    size_t offset = NTLMGet32(m + 16);
    if (!len) return targetName;
    if (offset > message.size() || len > message.size() - offset)
        throw std::runtime_error(
            "NTLMType2Message::ReadTargetName(): indicated target name not available in data stream.");
    if (flags & NTLM_NEGOTIATE_UNICODE) {
        std::vector<u16> units(len / 2);
        for (size_t i = 0; i < units.size(); i++) units[i] = (u16)NTLMGet16(m + offset + 2 * i);
        std::string utf8(3 * units.size() + 1, 0);
        unsigned n = str::n_from_ucs2(units.data(), (int)units.size(), utf8.data(), (unsigned)utf8.size());
        utf8.resize(n);
        targetName = utf8;
    }
    else {
        targetName.assign((const char*)m + offset, len);
    }
    return targetName;
}
