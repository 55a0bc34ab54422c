#pragma once
// Test helper: two SSL instances wired to each other in memory, and the provider's self-signed
// certificates.
#include <cstdlib>
#include <string>
#include <vector>

#include "sdk/common/service/openssl_shared/ssl.h"

// A new self-signed certificate with its key, PEM.
inline std::string SelfSigned()
{
    size_t len = 0;
    byte* p = GetSSLProvider()->CreateCertificate(nullptr, &len, 0);
    std::string s((const char*)p, len);
    free(p);
    return s;
}

// Everything the instance has to send, in one piece.
inline std::vector<unsigned char> TakeEncoded(ISSLInstance* from)
{
    std::vector<unsigned char> out;
    while (from->EncodedDataPending() > 0) {
        unsigned char buf[4096];
        int n = from->ReadEncoded(buf, sizeof(buf));
        if (n <= 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

inline void Move(ISSLInstance* from, ISSLInstance* to)
{
    std::vector<unsigned char> data = TakeEncoded(from);
    if (!data.empty()) to->WriteEncoded(data.data(), data.size());
}

struct PairResult {
    int client = -1;
    int server = -1;
    bool Done() const { return client >= 0 && server >= 0; }
};

// Handshake steps on both sides until both are connected or one fails.
inline PairResult Handshake(ISSLInstance* client, ISSLInstance* server)
{
    PairResult r;
    for (int i = 0; i < 50 && !r.Done(); i++) {
        r.client = client->Handshake();
        Move(client, server);
        if (r.client < -2) break;
        r.server = server->Handshake();
        Move(server, client);
        if (r.server < -2) break;
    }
    return r;
}
