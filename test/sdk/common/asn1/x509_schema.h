#pragma once
// An X.509 certificate as descriptors, and a certificate made by OpenSSL to code with them.
// EXPLICIT tags are SEQUENCEs of one member under the tag; the serial number, whose INTEGER
// may take 20 bytes, is held raw under the INTEGER tag; parameters of an algorithm are an
// object identifier or NULL, which covers RSA and EC keys and their signatures.
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <vector>

#include "sdk/common/asn1/asn1_types.h"

struct X509Schema {
    u16 ids = 0;

    struct Algorithm {
        explicit Algorithm(u16* ids)
            : algorithm(ids, "algorithm"), curve(ids, "curve"), none(ids, "none"),
              parameters(ids, "parameters", 0, 2, 1, parameterAlternatives), sequence(ids, "algorithmIdentifier", 0, 2,
                                                                                       members, flags)
        {
        }
        asn1_object_identifier algorithm;
        asn1_object_identifier curve;
        asn1_null none;
        const asn1* parameterAlternatives[2] = {&curve, &none};
        asn1_choice parameters;
        const asn1* members[2] = {&algorithm, &parameters};
        const byte flags[2] = {0, ASN1_OPTIONAL};
        asn1_sequence sequence;
    };

    struct Name {
        explicit Name(u16* ids, const char* name)
            : type(ids, "type"), utf8(ids, "utf8String", 0, 0, 0), printable(ids, "printableString", 0, 0, 0),
              value(ids, "value", 0, 2, 1, valueAlternatives), attribute(ids, "attribute", 0, 2, attributeMembers, nullptr),
              rdn(ids, "rdn", 0, 0, attribute), sequence(ids, name, 0, 0, rdn)
        {
        }
        asn1_object_identifier type;
        asn1_utf8_string utf8;
        asn1_printable_string printable;
        const asn1* valueAlternatives[2] = {&utf8, &printable};
        asn1_choice value;
        const asn1* attributeMembers[2] = {&type, &value};
        asn1_sequence attribute;
        asn1_set_of rdn;
        asn1_sequence_of sequence;
    };

    struct Time {
        explicit Time(u16* ids, const char* name)
            : utc(ids, "utcTime"), general(ids, "generalTime"), choice(ids, name, 0, 2, 1, alternatives)
        {
        }
        asn1_utc_time utc;
        asn1_generalized_time general;
        const asn1* alternatives[2] = {&utc, &general};
        asn1_choice choice;
    };

    asn1_int version{&ids, "version", 0};
    const asn1* versionMembers[1] = {&version};
    asn1_sequence versionTag{&ids, "versionTag", 0, 1, versionMembers, nullptr};
    asn1_velm_dummy serial{&ids, "serialNumber"};
    Algorithm signature{&ids};
    Name issuer{&ids, "issuer"};
    Time notBefore{&ids, "notBefore"}, notAfter{&ids, "notAfter"};
    const asn1* validityMembers[2] = {&notBefore.choice, &notAfter.choice};
    asn1_sequence validity{&ids, "validity", 0, 2, validityMembers, nullptr};
    Name subject{&ids, "subject"};
    Algorithm keyAlgorithm{&ids};
    asn1_bitstring key{&ids, "subjectPublicKey", 0, 0, 0};
    const asn1* keyInfoMembers[2] = {&keyAlgorithm.sequence, &key};
    asn1_sequence keyInfo{&ids, "subjectPublicKeyInfo", 0, 2, keyInfoMembers, nullptr};
    asn1_object_identifier extnId{&ids, "extnID"};
    asn1_boolean critical{&ids, "critical"};
    asn1_octet_string extnValue{&ids, "extnValue", 0, 0, 0};
    const asn1* extensionMembers[3] = {&extnId, &critical, &extnValue};
    const byte extensionFlags[3] = {0, ASN1_OPTIONAL, 0};
    asn1_sequence extension{&ids, "extension", 0, 3, extensionMembers, extensionFlags};
    asn1_sequence_of extensions{&ids, "extensions", 0, 0, extension};
    const asn1* extensionsMembers[1] = {&extensions};
    asn1_sequence extensionsTag{&ids, "extensionsTag", 0, 1, extensionsMembers, nullptr};
    const asn1* tbsMembers[8] = {&versionTag, &serial, &signature.sequence, &issuer.sequence,
                                 &validity,   &subject.sequence, &keyInfo,  &extensionsTag};
    const byte tbsFlags[8] = {ASN1_OPTIONAL, 0, 0, 0, 0, 0, 0, ASN1_OPTIONAL};
    const u16 tbsTags[8] = {ASN1_CONTEXT | 0, 2, 0, 0, 0, 0, 0, ASN1_CONTEXT | 3};
    asn1_sequence tbs{&ids, "tbsCertificate", 0, 8, tbsMembers, tbsFlags, 0, tbsTags};
    Algorithm signatureAlgorithm{&ids};
    asn1_bitstring signatureValue{&ids, "signatureValue", 0, 0, 0};
    const asn1* certificateMembers[3] = {&tbs, &signatureAlgorithm.sequence, &signatureValue};
    asn1_sequence certificate{&ids, "certificate", 0, 3, certificateMembers, nullptr};
};

// The DER of a self-signed certificate with an RSA key, a full subject and three extensions
// (about 1 KB), made by OpenSSL.
inline std::vector<byte> MakeCertificate()
{
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set_int64(X509_get_serialNumber(x), 0x1234567890ABCDEFll);
    X509_gmtime_adj(X509_getm_notBefore(x), 0);
    X509_gmtime_adj(X509_getm_notAfter(x), 86400L * 365);
    X509_NAME* name = X509_get_subject_name(x);
    const char* fields[][2] = {{"C", "DE"},      {"ST", "Bavaria"},        {"L", "Munich"},
                               {"O", "Example"}, {"OU", "Coding tests"}, {"CN", "asn1.example.test"}};
    for (auto& f : fields)
        X509_NAME_add_entry_by_txt(name, f[0], MBSTRING_UTF8, (const unsigned char*)f[1], -1, -1, 0);
    X509_set_issuer_name(x, name);
    X509_set_pubkey(x, key);
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    const char* exts[][2] = {{"basicConstraints", "critical,CA:TRUE"},
                             {"keyUsage", "critical,keyCertSign,digitalSignature"},
                             {"subjectKeyIdentifier", "hash"}};
    for (auto& e : exts) {
        X509_EXTENSION* ext = X509V3_EXT_conf(nullptr, &ctx, e[0], e[1]);
        X509_add_ext(x, ext, -1);
        X509_EXTENSION_free(ext);
    }
    X509_sign(x, key, EVP_sha256());
    unsigned char* der = nullptr;
    int n = i2d_X509(x, &der);
    std::vector<byte> out(der, der + (n > 0 ? n : 0));
    OPENSSL_free(der);
    X509_free(x);
    EVP_PKEY_free(key);
    return out;
}
