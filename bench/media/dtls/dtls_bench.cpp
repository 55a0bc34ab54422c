// A full DTLS 1.2 handshake with cookie exchange, SRTP profile and keying-material export,
// between two of our endpoints against two bare OpenSSL endpoints (the engine s_client and
// s_server run) over memory BIOs, with the same kind of self-signed certificate, in this program.
#include <benchmark/benchmark.h>
#include <openssl/ssl.h>

#include <cstring>

#include "test/media/dtls/dtls_pair.h"

namespace {

void Ours(benchmark::State& state)
{
    IoMux* loop = IoMux::Create(false, 0, false);
    DtlsContext client, server;
    for (auto _ : state) {
        RecordingDtlsUser cu, su;
        Dtls c(loop, &cu, 3, nullptr), s(loop, &su, 3, nullptr);
        std::vector<byte> ca = MappedAddress(1), sa = MappedAddress(2);
        s.dtlsConnect(true, 0, "127.0.0.1:4000", server.ctx.get(), client.fingerprint.data(), 32, false);
        c.dtlsConnect(false, 0, "127.0.0.2:5000", client.ctx.get(), server.fingerprint.data(), 32, false);
        for (int round = 0; round < 20 && (cu.keys.empty() || su.keys.empty()); round++) {
            for (const Datagram& d : cu.Take()) s.dtlsRecv(d.data(), d.size(), ca.data(), 4000);
            for (const Datagram& d : su.Take()) c.dtlsRecv(d.data(), d.size(), sa.data(), 5000);
        }
        if (cu.keys.empty() || cu.keys != su.keys) state.SkipWithError("no keys");
        loop->RunExecs();
    }
    delete loop;
}

int Cookie(SSL*, unsigned char* cookie, unsigned* len)
{
    memset(cookie, 7, 20);
    *len = 20;
    return 1;
}
int VerifyCookie(SSL*, const unsigned char* cookie, unsigned len)
{
    return len == 20 && cookie[0] == 7;
}
int AcceptAny(int, X509_STORE_CTX*)
{
    return 1;
}

SSL_CTX* BareContext(bool server, const std::string& pem)
{
    SSL_CTX* ctx = SSL_CTX_new(server ? DTLS_server_method() : DTLS_client_method());
    BIO* b = BIO_new_mem_buf(pem.data(), (int)pem.size());
    X509* cert = PEM_read_bio_X509(b, nullptr, nullptr, nullptr);
    BIO_reset(b);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr);
    SSL_CTX_use_certificate(ctx, cert);
    SSL_CTX_use_PrivateKey(ctx, key);
    X509_free(cert);
    EVP_PKEY_free(key);
    BIO_free(b);
    SSL_CTX_set_tlsext_use_srtp(ctx, "SRTP_AES128_CM_SHA1_80:SRTP_AES128_CM_SHA1_32");
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, AcceptAny);
    SSL_CTX_set_cookie_generate_cb(ctx, Cookie);
    SSL_CTX_set_cookie_verify_cb(ctx, VerifyCookie);
    SSL_CTX_set_read_ahead(ctx, 1);
    return ctx;
}

// Moves what one side wrote to the other's input.
void Move(BIO* from, BIO* to)
{
    char buf[16384];
    int n;
    while ((n = BIO_read(from, buf, sizeof(buf))) > 0) BIO_write(to, buf, n);
}

void Openssl(benchmark::State& state)
{
    DtlsContext keys;  // the same kind of certificate as ours
    SSL_CTX* cctx = BareContext(false, keys.pem);
    SSL_CTX* sctx = BareContext(true, keys.pem);
    for (auto _ : state) {
        SSL* c = SSL_new(cctx);
        SSL* s = SSL_new(sctx);
        BIO *cin = BIO_new(BIO_s_mem()), *cout = BIO_new(BIO_s_mem()), *sin = BIO_new(BIO_s_mem()),
            *sout = BIO_new(BIO_s_mem());
        for (BIO* b : {cin, cout, sin, sout}) BIO_set_mem_eof_return(b, -1);
        SSL_set_bio(c, cin, cout);
        SSL_set_bio(s, sin, sout);
        SSL_set_options(s, SSL_OP_COOKIE_EXCHANGE);
        SSL_set_connect_state(c);
        SSL_set_accept_state(s);
        int cr = 0, sr = 0;
        for (int round = 0; round < 20 && (cr != 1 || sr != 1); round++) {
            cr = SSL_do_handshake(c);
            Move(cout, sin);
            sr = SSL_do_handshake(s);
            Move(sout, cin);
        }
        unsigned char a[60], b[60];
        SSL_export_keying_material(c, a, 60, "EXTRACTOR-dtls_srtp", 19, nullptr, 0, 0);
        SSL_export_keying_material(s, b, 60, "EXTRACTOR-dtls_srtp", 19, nullptr, 0, 0);
        if (cr != 1 || sr != 1 || memcmp(a, b, 60) != 0) state.SkipWithError("no handshake");
        SSL_free(c);
        SSL_free(s);
    }
    SSL_CTX_free(cctx);
    SSL_CTX_free(sctx);
}

BENCHMARK(Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(Openssl)->Unit(benchmark::kMicrosecond);

}  // namespace
