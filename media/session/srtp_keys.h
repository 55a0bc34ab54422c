#pragma once
// SRTP sessions from the DTLS-SRTP keying material (RFC 5764 section 4.2): client master key
// (16), server master key (16), client master salt (14), server master salt (14). Each side
// sends with its own role's key and receives with the other's.
#include "sdk/common/base/types.h"

class ISrtpSession;

#define DTLS_SRTP_KEYING_MATERIAL 60

// False (and nothing made) for an unknown profile.
bool SrtpSessionsFromDtls(const byte* material, const char* profile, bool server, ISrtpSession** transmit,
                          ISrtpSession** receive);
