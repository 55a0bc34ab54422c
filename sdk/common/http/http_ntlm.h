#pragma once
// The NTLM Authorization values of the HTTP client. This is where the errors raised by the
// NTLM message classes are caught.
#include <string>

// "NTLM " and the Base64 of a negotiate message without domain and workstation, with the
// flags OEM, UNICODE, NTLM, EXTENDED_SESSIONSECURITY and ALWAYS_SIGN.
std::string HTTPNTLMNegotiate();

// "NTLM " and the Base64 of the authenticate message that answers challenge (a WWW-Authenticate
// value "NTLM <base64>") for user and password, without domain and workstation. False with the
// reason in *error when the challenge is malformed or the user name is empty.
bool HTTPNTLMAuthenticate(const char* challenge, const char* user, const char* password, std::string* value,
                          std::string* error);
