#pragma once
// Choosing the answer to an authentication challenge, and Basic credentials.
#include <string>

namespace HTTPLib {
class HTTPParser;
}

// Authentication methods allowed by the user and schemes offered by a server.
enum { HTTP_AUTH_NTLM = 1, HTTP_AUTH_DIGEST = 2, HTTP_AUTH_BASIC = 4 };

// The schemes of every WWW-Authenticate value of a response head.
int HTTPOfferedAuthSchemes(HTTPLib::HTTPParser* response);
// The first of NTLM, Digest and Basic that is offered and allowed; 0 when none is.
int HTTPChooseAuthScheme(int offered, int allowed);
// The first value of a field that begins with the scheme name (any case), or null.
const char* HTTPAuthChallenge(HTTPLib::HTTPParser* response, const char* field, const char* scheme);
// "Basic " and the Base64 of "user:password", cut to 1023 characters before encoding.
std::string HTTPBasicCredentials(const char* user, const char* password);
