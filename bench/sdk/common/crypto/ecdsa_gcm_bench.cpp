// P-256 ECDSA signing and verification, and AES-128-GCM over 1200-byte packets, against OpenSSL
// in the same program. OpenSSL's P-256 is taken twice: its named curve (assembly on x86-64), as a
// user of OpenSSL runs it, and the same curve from explicit parameters, which runs its portable
// code. OpenSSL's GCM runs as a user runs it (AES-NI and carry-less multiply when the processor
// has them); run the program once more with OPENSSL_ia32cap=~0x200000200000000 for its portable
// GCM. Each OpenSSL row's label says which path it took. The goals are set against the portable
// paths (within 2x for the curve, at least as fast for GCM); the other rows show how far a user
// of OpenSSL's fast paths is ahead.
#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "sdk/common/crypto/cipher.h"
#include "sdk/common/crypto/ecdsa.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

const byte kHash[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                        17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

void SignOurs(benchmark::State& state)
{
    byte pub[64], priv[32], sig[64];
    ecdsa_make_key(ECC_GROUP_SECP256R1, pub, priv);
    for (auto _ : state) {
        if (!ecdsa_sign(ECC_GROUP_SECP256R1, sig, kHash, sizeof(kHash), priv)) state.SkipWithError("sign");
        benchmark::DoNotOptimize(sig);
    }
}

void VerifyOurs(benchmark::State& state)
{
    byte pub[64], priv[32], sig[64];
    ecdsa_make_key(ECC_GROUP_SECP256R1, pub, priv);
    ecdsa_sign(ECC_GROUP_SECP256R1, sig, kHash, sizeof(kHash), priv);
    for (auto _ : state) {
        if (!ecdsa_verify(ECC_GROUP_SECP256R1, sig, kHash, sizeof(kHash), pub)) state.SkipWithError("verify");
    }
}

// OpenSSL's key on the named curve, or on the same curve built from its parameters.
EC_KEY* OpenSslKey(bool portable)
{
    EC_GROUP* named = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
    EC_GROUP* group = named;
    if (portable) {
        BIGNUM *p = BN_new(), *a = BN_new(), *b = BN_new();
        EC_GROUP_get_curve(named, p, a, b, nullptr);
        group = EC_GROUP_new_curve_GFp(p, a, b, nullptr);
        // The generator must be a point of the new group's own method.
        BIGNUM *x = BN_new(), *y = BN_new();
        EC_POINT_get_affine_coordinates(named, EC_GROUP_get0_generator(named), x, y, nullptr);
        EC_POINT* g = EC_POINT_new(group);
        EC_POINT_set_affine_coordinates(group, g, x, y, nullptr);
        EC_GROUP_set_generator(group, g, EC_GROUP_get0_order(named), EC_GROUP_get0_cofactor(named));
        EC_POINT_free(g);
        BN_free(x);
        BN_free(y);
        BN_free(p);
        BN_free(a);
        BN_free(b);
        EC_GROUP_free(named);
    }
    EC_KEY* key = EC_KEY_new();
    EC_KEY_set_group(key, group);
    EC_KEY_generate_key(key);
    EC_GROUP_free(group);
    return key;
}

const char* CurvePath(benchmark::State& state)
{
    return state.range(0) ? "portable (explicit parameters)" : "as a user runs it (named curve)";
}

void SignOpenSsl(benchmark::State& state)
{
    state.SetLabel(CurvePath(state));
    EC_KEY* key = OpenSslKey(state.range(0));
    for (auto _ : state) {
        ECDSA_SIG* sig = ECDSA_do_sign(kHash, sizeof(kHash), key);
        if (!sig) state.SkipWithError("sign");
        ECDSA_SIG_free(sig);
    }
    EC_KEY_free(key);
}

void VerifyOpenSsl(benchmark::State& state)
{
    state.SetLabel(CurvePath(state));
    EC_KEY* key = OpenSslKey(state.range(0));
    ECDSA_SIG* sig = ECDSA_do_sign(kHash, sizeof(kHash), key);
    for (auto _ : state) {
        if (ECDSA_do_verify(kHash, sizeof(kHash), sig, key) != 1) state.SkipWithError("verify");
    }
    ECDSA_SIG_free(sig);
    EC_KEY_free(key);
}

const byte kKey[16] = {0xfe, 0xff, 0xe9, 0x92, 0x86, 0x65, 0x73, 0x1c, 0x6d, 0x6a, 0x8f, 0x94, 0x67, 0x30, 0x83, 0x08};
const byte kIv[12] = {0xca, 0xfe, 0xba, 0xbe, 0xfa, 0xce, 0xdb, 0xad, 0xde, 0xca, 0xf8, 0x88};
const byte kAad[12] = {0x80, 0x60, 0x12, 0x34, 0, 0, 0, 1, 0xde, 0xad, 0xbe, 0xef};

void GcmOurs(benchmark::State& state)
{
    std::vector<byte> in((size_t)state.range(0), 0x5a), out(in.size());
    Cipher c;
    c.Init(CHIPHER_AES, kKey, 16, true, false);
    byte tag[16];
    for (auto _ : state) {
        c.GcmCrypt(kAad, sizeof(kAad), in.data(), out.data(), (int)in.size(), kIv, tag);
        benchmark::DoNotOptimize(tag);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
}

void GcmOpenSsl(benchmark::State& state)
{
    state.SetLabel(getenv("OPENSSL_ia32cap") ? "OPENSSL_ia32cap set (portable when it masks AES-NI and PCLMULQDQ)"
                                             : "as a user runs it (AES-NI)");
    std::vector<byte> in((size_t)state.range(0), 0x5a), out(in.size() + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_gcm(), nullptr, kKey, kIv);
    byte tag[16];
    for (auto _ : state) {
        int len = 0;
        // Same key, new packet: the iv is set again, as per packet in SRTP.
        EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, kIv);
        EVP_EncryptUpdate(ctx, nullptr, &len, kAad, sizeof(kAad));
        EVP_EncryptUpdate(ctx, out.data(), &len, in.data(), (int)in.size());
        EVP_EncryptFinal_ex(ctx, out.data() + len, &len);
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag);
        benchmark::DoNotOptimize(tag);
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(SignOurs);
BENCHMARK(SignOpenSsl)->ArgName("portable")->Arg(0)->Arg(1);
BENCHMARK(VerifyOurs);
BENCHMARK(VerifyOpenSsl)->ArgName("portable")->Arg(0)->Arg(1);
BENCHMARK(GcmOurs)->Arg(1200);
BENCHMARK(GcmOpenSsl)->Arg(1200);
BENCHMARK_MAIN();
