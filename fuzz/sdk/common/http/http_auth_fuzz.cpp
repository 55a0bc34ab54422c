// The client's answers to 401 challenges, over a scripted socket: the server's answers come
// from the input, one per request the client sends, and every request the client sends after
// one is checked.
//
// Input: byte 0 the allowed methods (bits 0 to 2: NTLM, Digest, Basic), a PUT with a body (bit 3)
// sent unauthenticated (bit 4); then the server's answers, separated by 0xFF bytes.
//
// Checked: after a 401 the client answers with the first of NTLM, Digest and Basic that the
// challenge offers and the user allows (NTLM's second step with NTLM), or not at all; each
// request line is well formed and carries at most one Authorization field; Basic carries user and password; Digest
// carries the user, the request's resource, the parameters of the challenge it answers (read
// back as the client reads a challenge) and nonce counts 1, 2, ... from that challenge on; NTLM
// carries a negotiate or an authenticate message.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/sdk/common/http/http_fuzz_client.h"
#include "sdk/common/text/base64.h"
#include "sdk/common/http/http_auth.h"
#include "sdk/common/http/http_digest.h"
#include "sdk/common/http/httplib_parser.h"
#include "sdk/common/text/str_compare.h"

namespace {

const char kUser[] = "user";
const char kPassword[] = "pass:word";

bool BeginsWith(const char* value, const char* scheme)
{
    return str::n_ascii_casecmp(value, scheme, (int)strlen(scheme)) == 0;
}

// What an answer offers: 0 when it is no complete 401 head.
int Offered(const std::string& answer, HTTPDigest* digest)
{
    HTTPLib::HTTPParser p;
    p.ReadRequestLine((const byte*)answer.data(), answer.size(), nullptr);
    if (p.result != HTTPLib::HTTPParser::RESULT_COMPLETE || p.method || p.status->code != 401) return 0;
    int offered = 0;
    HTTPLib::HTTPParser::HTTPFieldList* f = p.FindField("WWW-Authenticate");
    for (size_t i = 0; f && i < f->count; i++) {
        if (BeginsWith(f->values[i], "NTLM")) offered |= HTTP_AUTH_NTLM;
        else if (BeginsWith(f->values[i], "Basic")) offered |= HTTP_AUTH_BASIC;
        else if (BeginsWith(f->values[i], "Digest")) offered |= HTTP_AUTH_DIGEST;
    }
    if (offered & HTTP_AUTH_DIGEST) digest->ReadChallenge(&p);
    return offered | 0x100;
}

std::vector<byte> Base64(const std::string& text)
{
    std::vector<byte> out(text.size() + 1);
    int n = base64_decode(text.c_str(), out.data(), (int)out.size());
    out.resize(n > 0 ? (size_t)n : 0);
    return out;
}

// Checks one request of a connection; scheme is the one it answers with (0 for none).
class ConnectionCheck {
public:
    explicit ConnectionCheck(int allowed) : allowed(allowed) {}

    void Answered(const std::string& answer)
    {
        HTTPDigest challenge;
        int offered = Offered(answer, &challenge);
        after401 = offered != 0;
        expected = 0;
        // Only the answer right after the negotiate message continues the NTLM handshake.
        bool negotiated = ntlmNegotiated;
        ntlmNegotiated = false;
        if (!after401) return;
        if (negotiated) {
            expected = HTTP_AUTH_NTLM;
            ntlmChallenged = true;
            return;
        }
        expected = HTTPChooseAuthScheme(offered, allowed);
        if (expected == HTTP_AUTH_DIGEST) {
            digest = challenge;
            digestCount = 0;
        }
    }

    void Sent(const FuzzRequest& r)
    {
        std::vector<std::string> authorization = r.Values("Authorization");
        if (authorization.size() > 1 || r.resource.empty()) abort();
        for (char c : r.resource)
            if ((unsigned char)c <= ' ' || c == 0x7F) abort();
        const char* value = authorization.empty() ? "" : authorization[0].c_str();
        int scheme = BeginsWith(value, "NTLM ") ? HTTP_AUTH_NTLM
                     : BeginsWith(value, "Digest ") ? HTTP_AUTH_DIGEST
                     : BeginsWith(value, "Basic ") ? HTTP_AUTH_BASIC
                                                   : 0;
        if (!authorization.empty() && !scheme) abort();
        if (after401 && (scheme != expected || !expected)) abort();
        if (!(allowed & scheme) && scheme) abort();
        after401 = false;
        if (scheme == HTTP_AUTH_BASIC) {
            std::vector<byte> plain = Base64(value + 6);
            if (std::string(plain.begin(), plain.end()) != std::string(kUser) + ":" + kPassword) abort();
        }
        if (scheme == HTTP_AUTH_NTLM) {
            std::vector<byte> m = Base64(value + 5);
            if (m.size() < 12 || memcmp(m.data(), "NTLMSSP\0", 8) != 0) abort();
            if (m[8] == 1) ntlmNegotiated = true;
            else if (m[8] != 3 || !ntlmChallenged) abort();
            ntlmChallenged = false;
        }
        if (scheme == HTTP_AUTH_DIGEST) CheckDigest(r, value);
    }

private:
    void CheckDigest(const FuzzRequest& r, const std::string& value)
    {
        if (value.rfind(std::string("Digest username=\"") + kUser + "\",realm=\"", 0) != 0) abort();
        digestCount++;
        // Values with a double quote cannot be written back unchanged, nor found again.
        bool writable = digest.realm.find('"') == std::string::npos && digest.nonce.find('"') == std::string::npos &&
                        digest.opaque.find('"') == std::string::npos;
        if (!writable) return;
        std::string begin = std::string("Digest username=\"") + kUser + "\",realm=\"" + digest.realm + "\",nonce=\"" +
                            digest.nonce + "\",uri=\"" + r.resource + "\",algorithm=" + digest.algorithm + ",cnonce=\"";
        if (value.rfind(begin, 0) != 0) abort();
        HTTPDigest back;
        back.ParseChallenge(value.c_str() + 7);
        if (back.realm != digest.realm || back.nonce != digest.nonce || back.opaque != digest.opaque) abort();
        bool qop = digest.hasQop && !digest.qop.empty();
        char nc[16];
        snprintf(nc, sizeof(nc), ",nc=%08x", digestCount);
        bool hasNc = value.size() > 12 && value.compare(value.size() - 12, 12, nc) == 0;
        if (qop != hasNc) abort();
    }

    int allowed;
    bool after401 = false;
    int expected = 0;
    bool ntlmNegotiated = false;
    bool ntlmChallenged = false;
    HTTPDigest digest;
    int digestCount = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 8192) return 0;
    int allowed = data[0] & 7;

    IoMux* mux = FuzzLoop();
    FuzzLog log;
    FakeSocketProvider provider;
    FuzzHttpUser user;
    user.resource = "/r";
    if (data[0] & 8) {
        user.requestType = 2;
        user.requestBody = "data";
    }
    IHTTPClient* client = IHTTPClient::Create(mux, &provider, nullptr, &user, &log, nullptr, nullptr);
    client->SetSendBodyUnauthenticated(data[0] & 16);
    client->Connect("http://127.0.0.1:8/r", kUser, kPassword, allowed);

    ConnectionCheck* check = nullptr;
    ScriptedPeer peer;
    peer.onSocket = [&](FakeSocket*) {
        delete check;
        check = new ConnectionCheck(allowed);
    };
    peer.onRequest = [&](FakeSocket*, const FuzzRequest& r) { check->Sent(r); };
    peer.onAnswer = [&](FakeSocket*, const std::string& answer) { check->Answered(answer); };
    peer.Run(mux, provider, user, client, FuzzAnswers(data + 1, size - 1));
    delete check;
    delete client;
    return 0;
}
