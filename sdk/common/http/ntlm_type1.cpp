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
    // Both names are sent as 8-bit text; there is no version field.
    message.assign(32 + domain.size() + workstation.size(), 0);
    byte* m = message.data();
    NTLMPutHeader(m, 1);
    u32 f = flags;
    if (!domain.empty()) {
        f |= NTLM_NEGOTIATE_OEM_DOMAIN_SUPPLIED;
        NTLMPutBuffer(m + 16, domain.size(), 32);
        memcpy(m + 32, domain.data(), domain.size());
    }
    if (!workstation.empty()) {
        f |= NTLM_NEGOTIATE_OEM_WORKSTATION_SUPPLIED;
        NTLMPutBuffer(m + 24, workstation.size(), 32 + domain.size());
        memcpy(m + 32 + domain.size(), workstation.data(), workstation.size());
    }
    NTLMPut32(m + 12, f);
    rebuild = false;
}
