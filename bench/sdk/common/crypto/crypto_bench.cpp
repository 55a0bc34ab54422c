// AES counter mode with HMAC-SHA1 per packet (the SRTP work), SHA-1 and SHA-256, against
// OpenSSL's EVP interfaces. Run it once more with OPENSSL_ia32cap set to compare with
// OpenSSL's code paths without AES and SHA instructions.
#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "sdk/common/crypto/cipher.h"
#include "sdk/common/crypto/hash.h"

namespace {

const byte kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6, 0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
const byte kAuthKey[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
const byte kIv[16] = {0xf0, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa, 0xfb, 0xfc, 0xfd, 0, 0};

// The keyed-once paths must still give the tag of a one-shot HMAC.
void CheckTag(benchmark::State& state, const std::vector<byte>& data, const byte* tag)
{
    byte want[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    HMAC(EVP_sha1(), kAuthKey, sizeof(kAuthKey), data.data(), data.size(), want, &len);
    if (len != 20 || memcmp(want, tag, 20)) state.SkipWithError("wrong tag");
}

std::vector<byte> Payload(size_t n)
{
    std::vector<byte> v(n);
    for (size_t i = 0; i < n; i++) v[i] = (byte)(i * 31 + 7);
    return v;
}

// Per packet: counter-mode keystream from a fresh counter, then the tag. Both sides key the
// HMAC once, as an SRTP stack does: ours keeps SHA-1 states with the inner and outer pads
// absorbed and copies them per packet; OpenSSL's context is keyed once and re-initialised
// without a key per packet, which restarts it from its kept pads.
void SrtpOurs(benchmark::State& state)
{
    std::vector<byte> payload = Payload((size_t)state.range(0)), out(payload.size());
    Cipher c;
    c.Init(CHIPHER_AES, kKey, 16, true, true);
    byte ipad[64], opad[64];
    for (size_t i = 0; i < sizeof(ipad); i++) {
        byte k = i < sizeof(kAuthKey) ? kAuthKey[i] : 0;
        ipad[i] = k ^ 0x36;
        opad[i] = k ^ 0x5C;
    }
    hash inner, outer;
    inner.init(HASH_SHA1);
    inner.update(ipad, sizeof(ipad));
    outer.init(HASH_SHA1);
    outer.update(opad, sizeof(opad));
    byte tag[20];
    for (auto _ : state) {
        byte counter[16];
        memcpy(counter, kIv, 16);
        c.Reset();
        c.CtrCrypt(payload.data(), out.data(), (int)out.size(), counter);
        hash h = inner;
        h.update(out.data(), out.size());
        h.final(tag);
        hash o = outer;
        o.update(tag, sizeof(tag));
        o.final(tag);
        benchmark::DoNotOptimize(tag);
    }
    CheckTag(state, out, tag);
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
}

void SrtpOpenssl(benchmark::State& state)
{
    std::vector<byte> payload = Payload((size_t)state.range(0)), out(payload.size());
    EVP_CIPHER* aes = EVP_CIPHER_fetch(nullptr, "AES-128-CTR", nullptr);
    EVP_CIPHER_CTX* cctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex2(cctx, aes, kKey, kIv, nullptr);
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX* mctx = EVP_MAC_CTX_new(mac);
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, (char*)"SHA1", 0), OSSL_PARAM_construct_end()};
    if (!EVP_MAC_init(mctx, kAuthKey, sizeof(kAuthKey), params)) state.SkipWithError("HMAC key refused");
    byte tag[20];
    for (auto _ : state) {
        int n = 0;
        size_t tagLen = 0;
        EVP_EncryptInit_ex2(cctx, nullptr, nullptr, kIv, nullptr);
        EVP_EncryptUpdate(cctx, out.data(), &n, payload.data(), (int)payload.size());
        EVP_MAC_init(mctx, nullptr, 0, nullptr);
        EVP_MAC_update(mctx, out.data(), out.size());
        EVP_MAC_final(mctx, tag, &tagLen, sizeof(tag));
        benchmark::DoNotOptimize(tag);
    }
    CheckTag(state, out, tag);
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
    EVP_MAC_CTX_free(mctx);
    EVP_MAC_free(mac);
    EVP_CIPHER_CTX_free(cctx);
    EVP_CIPHER_free(aes);
}

void AesCtrOurs(benchmark::State& state)
{
    std::vector<byte> payload = Payload((size_t)state.range(0)), out(payload.size());
    Cipher c;
    c.Init(CHIPHER_AES, kKey, 16, true, true);
    for (auto _ : state) {
        byte counter[16];
        memcpy(counter, kIv, 16);
        c.Reset();
        c.CtrCrypt(payload.data(), out.data(), (int)out.size(), counter);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
}

void AesCtrOpenssl(benchmark::State& state)
{
    std::vector<byte> payload = Payload((size_t)state.range(0)), out(payload.size());
    EVP_CIPHER* aes = EVP_CIPHER_fetch(nullptr, "AES-128-CTR", nullptr);
    EVP_CIPHER_CTX* cctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex2(cctx, aes, kKey, kIv, nullptr);
    for (auto _ : state) {
        int n = 0;
        EVP_EncryptInit_ex2(cctx, nullptr, nullptr, kIv, nullptr);
        EVP_EncryptUpdate(cctx, out.data(), &n, payload.data(), (int)payload.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
    EVP_CIPHER_CTX_free(cctx);
    EVP_CIPHER_free(aes);
}

template <int Type>
void DigestOurs(benchmark::State& state)
{
    std::vector<byte> data = Payload((size_t)state.range(0));
    byte out[HASH_MAX_SIZE];
    for (auto _ : state) {
        hash h;
        h.init(Type);
        h.update(data.data(), data.size());
        h.final(out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
}

void DigestOpenssl(benchmark::State& state, const char* name)
{
    std::vector<byte> data = Payload((size_t)state.range(0));
    EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    byte out[EVP_MAX_MD_SIZE];
    for (auto _ : state) {
        unsigned n = 0;
        EVP_DigestInit_ex2(ctx, md, nullptr);
        EVP_DigestUpdate(ctx, data.data(), data.size());
        EVP_DigestFinal_ex(ctx, out, &n);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);
}

// With --benchmark_repetitions, the least time is the one least disturbed by other load.
double Min(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

} // namespace

BENCHMARK(SrtpOurs)->Arg(160)->Arg(1200)->ComputeStatistics("min", Min);
BENCHMARK(SrtpOpenssl)->Arg(160)->Arg(1200)->ComputeStatistics("min", Min);
BENCHMARK(AesCtrOurs)->Arg(160)->Arg(1200)->ComputeStatistics("min", Min);
BENCHMARK(AesCtrOpenssl)->Arg(160)->Arg(1200)->ComputeStatistics("min", Min);
BENCHMARK(DigestOurs<HASH_SHA1>)->Name("Sha1Ours")->Arg(64)->Arg(1200)->Arg(16384)->ComputeStatistics("min", Min);
BENCHMARK_CAPTURE(DigestOpenssl, sha1, "SHA1")->Name("Sha1Openssl")->Arg(64)->Arg(1200)->Arg(16384)->ComputeStatistics("min", Min);
BENCHMARK(DigestOurs<HASH_SHA256>)->Name("Sha256Ours")->Arg(64)->Arg(1200)->Arg(16384)->ComputeStatistics("min", Min);
BENCHMARK_CAPTURE(DigestOpenssl, sha256, "SHA256")->Name("Sha256Openssl")->Arg(64)->Arg(1200)->Arg(16384)->ComputeStatistics("min", Min);
