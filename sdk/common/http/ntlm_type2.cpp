#include <cstring>
#include <stdexcept>

#include "sdk/common/http/ntlm.h"
#include "sdk/common/text/base64.h"
#include "sdk/common/text/str_utf.h"
#include "sdk/common/wire/byte_reader.h"

namespace {

// Up to the target information's security buffer.
const size_t minLength = 48;

// The security buffer at `at` (length, maximum length, offset): the bytes it points at, empty
// for length 0. False when they lie outside the message.
bool securityBuffer(ByteReader message, size_t at, ByteReader* out)
{
    u16 len;
    u32 offset;
    if (!message.Skip(at) || !message.Read16Le(&len) || !message.Skip(2) || !message.Read32Le(&offset)) return false;
    if (!len) {
        *out = ByteReader();
        return true;
    }
    return message.Slice(offset, len, out);
}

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
    ByteReader r(message.data(), message.size());
    const byte* signature = nullptr;
    u32 type;
    r.ReadView(8, &signature);
    r.Read32Le(&type);
    if (memcmp(signature, "NTLMSSP", 8) != 0 || type != 2)
        throw std::runtime_error("NTLMType2Message::NTLMType2Message(): NTLM response is not a valid type 2 message.");
    // The target name's buffer, then the flags.
    r.Skip(8);
    r.Read32Le(&flags);
    if (!(flags & (NTLM_NEGOTIATE_NTLM | NTLM_NEGOTIATE_EXTENDED_SESSIONSECURITY)))
        throw std::runtime_error(
            "NTLMType2Message::NTLMType2Message(): The response message doesn neither support NTLMv1 nor NLTMv2");
    ByteReader info;
    if (!securityBuffer(ByteReader(message.data(), message.size()), 40, &info))
        throw std::runtime_error(
            "NTLMType2Message::NTLMType2Message(): indicated target information not available in data stream.");
    targetInfoOffset = info.Size() ? info.Offset() : 0;
    targetInfoLength = info.Size();
    ReadTargetName();
}

const std::string& NTLMType2Message::ReadTargetName()
{
    targetName.clear();
    ByteReader name;
    if (!securityBuffer(ByteReader(message.data(), message.size()), 12, &name))
        throw std::runtime_error(
            "NTLMType2Message::ReadTargetName(): indicated target name not available in data stream.");
    size_t len = name.Size();
    if (!len) return targetName;
    if (flags & NTLM_NEGOTIATE_UNICODE) {
        std::vector<u16> units(len / 2);
        for (u16& u : units) name.Read16Le(&u);
        std::string utf8(3 * units.size() + 1, 0);
        unsigned n = str::n_from_ucs2(units.data(), (int)units.size(), utf8.data(), (unsigned)utf8.size());
        utf8.resize(n);
        targetName = utf8;
    }
    else {
        targetName.assign((const char*)name.Begin(), len);
    }
    return targetName;
}
