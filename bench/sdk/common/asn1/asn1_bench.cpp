// BER decoding and encoding of a 1 KB certificate with our descriptors against OpenSSL's
// d2i_X509 and a forced re-encoding of its signed part (i2d_X509 alone would copy the bytes
// it kept from decoding); and the time per message of the test schema in BER and the packed
// encoding. OpenSSL's d2i also caches and checks more than we do (it looks at every
// extension), so the decoding numbers are an upper bound for it, not a like-for-like.
#include <benchmark/benchmark.h>
#include <openssl/x509.h>

#include <vector>

#include "sdk/common/asn1/asn1_ber.h"
#include "sdk/common/asn1/asn1_per.h"
#include "test/sdk/common/asn1/test_schema.h"
#include "test/sdk/common/asn1/test_values.h"
#include "test/sdk/common/asn1/x509_schema.h"

namespace {

const std::vector<byte>& Certificate()
{
    static const std::vector<byte> der = MakeCertificate();
    return der;
}

template <class Context>
struct Room {
    Room() : ctx(items, sizeof(items), heap, sizeof(heap), false) {}
    asn1_item items[512];
    alignas(8) byte heap[8192];
    Context ctx;
};

void OursDecodeCertificate(benchmark::State& state)
{
    static X509Schema s;
    const std::vector<byte>& der = Certificate();
    for (auto _ : state) {
        Room<asn1_context_ber> r;
        ByteReader in(der.data(), der.size());
        if (!r.ctx.decode(s.certificate, in)) state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(r.ctx.items_used());
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * der.size()));
}

void OursEncodeCertificate(benchmark::State& state)
{
    static X509Schema s;
    const std::vector<byte>& der = Certificate();
    Room<asn1_context_ber> r;
    ByteReader in(der.data(), der.size());
    r.ctx.decode(s.certificate, in);
    std::vector<byte> out(4096);
    for (auto _ : state) {
        ByteWriter w(out.data(), out.size());
        if (!r.ctx.encode(s.certificate, w) || w.Offset() != der.size()) state.SkipWithError("encoding failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * der.size()));
}

void OpensslD2iCertificate(benchmark::State& state)
{
    const std::vector<byte>& der = Certificate();
    for (auto _ : state) {
        const unsigned char* p = der.data();
        X509* x = d2i_X509(nullptr, &p, (long)der.size());
        if (!x) state.SkipWithError("d2i_X509 failed");
        X509_free(x);
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * der.size()));
}

void OpensslI2dCertificate(benchmark::State& state)
{
    const std::vector<byte>& der = Certificate();
    const unsigned char* p = der.data();
    X509* x = d2i_X509(nullptr, &p, (long)der.size());
    std::vector<byte> out(4096);
    for (auto _ : state) {
        unsigned char* o = out.data();
        if (i2d_re_X509_tbs(x, &o) <= 0) state.SkipWithError("i2d_re_X509_tbs failed");
        benchmark::DoNotOptimize(out.data());
    }
    X509_free(x);
    state.SetBytesProcessed((int64_t)(state.iterations() * der.size()));
}

template <class Context>
void SchemaMessage(benchmark::State& state)
{
    static TestSchema s;
    const TestMessage m = TestMessages()[1].value;  // every member at its upper edge
    std::vector<byte> out(4096);
    size_t size = 0;
    for (auto _ : state) {
        Room<Context> r;
        PutMessage(s, r.ctx, m);
        ByteWriter w(out.data(), out.size());
        r.ctx.encode(s.message, w);
        Room<Context> back;
        ByteReader in(out.data(), w.Offset());
        if (!back.ctx.decode(s.message, in)) state.SkipWithError("decoding failed");
        size = w.Offset();
    }
    state.counters["bytes"] = (double)size;
}

}  // namespace

BENCHMARK(OursDecodeCertificate);
BENCHMARK(OpensslD2iCertificate);
BENCHMARK(OursEncodeCertificate);
BENCHMARK(OpensslI2dCertificate);
BENCHMARK_TEMPLATE(SchemaMessage, asn1_context_ber);
BENCHMARK_TEMPLATE(SchemaMessage, asn1_context_per);
