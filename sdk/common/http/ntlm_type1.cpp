#include <cstring>

#include "sdk/common/http/ntlm.h"
#include "sdk/common/http/ntlm_message.h"

NTLMType1Message::NTLMType1Message(const char* domain, const char* workstation)
    : domain(domain ? domain : ""), workstation(workstation ? workstation : ""), flags(0), rebuild(true)
{
}

void NTLMType1Message::SetFlags(u32 flags)
{
    this->flags |= flags;
    rebuild = true;
}

const byte* NTLMType1Message::Data()
{
    if (rebuild) Build();
    return message.data();
}

size_t NTLMType1Message::Length()
{
    if (rebuild) Build();
    return message.size();
}

void NTLMType1Message::Build()
{
    // Both names are sent as 8-bit text after the 32-byte fixed part; there is no version field.
    const size_t fixed = 32;
    message.assign(fixed + domain.size() + workstation.size(), 0);
    ByteWriter w(message.data(), message.size());
    u32 f = flags;
    if (!domain.empty()) f |= NTLM_NEGOTIATE_OEM_DOMAIN_SUPPLIED;
    if (!workstation.empty()) f |= NTLM_NEGOTIATE_OEM_WORKSTATION_SUPPLIED;
    NTLMPutHeader(w, 1);
    w.Write32Le(f);
    // An absent name has a zero buffer.
    if (domain.empty()) w.WriteZeros(8);
    else NTLMPutBuffer(w, domain.size(), fixed);
    if (workstation.empty()) w.WriteZeros(8);
    else NTLMPutBuffer(w, workstation.size(), fixed + domain.size());
    w.WriteBytes(domain.data(), domain.size());
    w.WriteBytes(workstation.data(), workstation.size());
    rebuild = false;
}
