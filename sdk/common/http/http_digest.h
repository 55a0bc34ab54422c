#pragma once
// Digest access authentication (MD5 and MD5-sess): the challenge of a 401 answer, then an
// Authorization value for every later request of the connection with a growing nonce count.
#include <string>

namespace HTTPLib {
class HTTPParser;
}

class HTTPDigest {
public:
    HTTPDigest();

    // Forgets the challenge (a new connection).
    void Reset();
    // Reads the first "Digest" value of the response's WWW-Authenticate field; false when
    // there is none.
    bool ReadChallenge(HTTPLib::HTTPParser* response);
    // The parameters after "Digest ": realm, nonce, qop, opaque and algorithm are kept.
    void ParseChallenge(const char* text);
    bool HasNonce() const { return challenged; }

    // The next Authorization value; cnonce null draws a random one.
    std::string Authorization(const char* method, const char* uri, const char* user, const char* password,
                              const char* cnonce = nullptr);

    int nonceCount;
    std::string nonce;
    std::string opaque;
    std::string qop;
    std::string realm;
    std::string algorithm;
    bool hasOpaque;
    bool hasQop;

private:
    bool challenged;
};
