// NTLM challenges come from servers in WWW-Authenticate. The input is the decoded challenge;
// a parsed one is answered as the client would.
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "sdk/common/http/ntlm.h"
#include "sdk/common/text/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    std::string text(4 * ((size + 2) / 3) + 1, 0);
    text.resize((size_t)base64_encode(data, text.data(), (int)size));
    try {
        NTLMType2Message challenge(text.c_str());
        if (challenge.TargetInfoLength() && challenge.TargetInfo() + challenge.TargetInfoLength() > challenge.ServerChallenge() - 24 + size)
            abort();
        challenge.ReadTargetName();
        NTLMType3Message answer(challenge, "user", "password", "domain", "ws");
        answer.SetFlags(NTLM_REQUEST_TARGET);
        size_t expected = 64 + 24 + (challenge.Flags() & NTLM_NEGOTIATE_EXTENDED_SESSIONSECURITY
                                         ? challenge.TargetInfoLength() + 48
                                         : 24);
        size_t len = answer.Length();
        if (len < expected || answer.Data() == nullptr) abort();
    }
    catch (const std::runtime_error&) {
    }
    return 0;
}
