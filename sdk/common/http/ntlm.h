#pragma once
// NTLM negotiate (type 1), challenge (type 2) and authenticate (type 3) messages. The type 2
// parser and the type 3 builder raise std::runtime_error with a message text for malformed
// input; these are the only exceptions of the networking layer and are caught by their user.
#include <string>
#include <vector>

#include "sdk/common/base/types.h"

enum : u32 {
    NTLM_NEGOTIATE_UNICODE = 0x1,
    NTLM_NEGOTIATE_OEM = 0x2,
    NTLM_REQUEST_TARGET = 0x4,
    NTLM_NEGOTIATE_NTLM = 0x200,
    NTLM_NEGOTIATE_OEM_DOMAIN_SUPPLIED = 0x1000,
    NTLM_NEGOTIATE_OEM_WORKSTATION_SUPPLIED = 0x2000,
    NTLM_NEGOTIATE_ALWAYS_SIGN = 0x8000,
    NTLM_NEGOTIATE_EXTENDED_SESSIONSECURITY = 0x80000,
};

class NTLMType1Message {
public:
    // Null means empty.
    NTLMType1Message(const char* domain, const char* workstation);
    // ORs the flags in.
    void SetFlags(u32 flags);
    const byte* Data();
    size_t Length();

private:
    void Build();

    std::vector<byte> message;
    std::string domain;
    std::string workstation;
    u32 flags;
    bool rebuild;
};

class NTLMType2Message {
public:
    // Decodes and checks the Base64 challenge; raises on malformed input.
    explicit NTLMType2Message(const char* base64Text);
    // UTF-16 names are converted to UTF-8; raises when the name lies outside the message.
    const std::string& ReadTargetName();

    u32 Flags() const { return flags; }
    const byte* ServerChallenge() const { return message.data() + 24; }
    const byte* TargetInfo() const { return message.data() + targetInfoOffset; }
    size_t TargetInfoLength() const { return targetInfoLength; }

private:
    std::vector<byte> message;
    std::string targetName;
    u32 flags;
    size_t targetInfoOffset;
    size_t targetInfoLength;
};

class NTLMType3Message {
public:
    // Null means empty; raises when the user name is empty.
    NTLMType3Message(const NTLMType2Message& challenge, const char* user, const char* password, const char* domain,
                     const char* workstation);
    void SetFlags(u32 flags);
    const byte* Data();
    size_t Length();

    // Fixed values in place of the random client challenge and the clock.
    void SetClientChallenge(const byte* challenge);
    void SetTimeStamp(u64 tenthsOfMicrosecondsSince1601);

private:
    void Build();

    const NTLMType2Message& challenge;
    std::string user;
    std::string password;
    std::string domain;
    std::string workstation;
    std::vector<byte> message;
    u32 flags;
    u16 ntResponseLength;
    bool rebuild;
    bool unicode;
    byte clientChallenge[8];
    bool fixedClientChallenge;
    u64 timeStamp;
    bool fixedTimeStamp;
};
