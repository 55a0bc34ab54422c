// Certificate operations of the provider: parsing, fingerprints, self-signed certificates and
// validation with the certificate's details.
#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "sdk/common/base/ms_clock.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/service/openssl_shared/openssl.h"
#include "sdk/common/service/openssl_shared/openssl_error.h"
#include "sdk/common/service/openssl_shared/openssl_keys.h"
#include "sdk/common/text/str_dup.h"
#include "sdk/common/text/str_hex.h"

static const int selfSignedDays = 3650;

CertificateInfo::~CertificateInfo()
{
    free(subject);
    free(issuer);
    free(fingerprint);
    free(signatureAlgorithm);
    for (std::vector<char*>* v : {&chain, &dnsNames, &ipAddresses}) {
        for (char* s : *v) free(s);
    }
}

int OpenSSL::ParseCertificate(IInstanceLog* log, const byte* pem, size_t len, BIO** bio, X509** cert,
                              EVP_PKEY** publicKey, EVP_PKEY** privateKey, bool keyRequired)
{
    *bio = len <= INT32_MAX ? BIO_new_mem_buf(pem, (int)len) : nullptr;
    if (!*bio) {
        OpenSSLError e;
        InstanceLogPrintf(log, SSL_LOG_FLAG, "OpenSSL::ParseCertificate BIO_new_mem_buf failed: %s", e.Text());
        return CERT_UNREADABLE;
    }
    *cert = PEM_read_bio_X509(*bio, nullptr, nullptr, nullptr);
    if (!*cert) {
        OpenSSLError e;
        InstanceLogPrintf(log, SSL_LOG_FLAG, "OpenSSL::ParseCertificate reading certificate failed: %s", e.Text());
        return CERT_UNREADABLE;
    }
    *publicKey = X509_get_pubkey(*cert);
    if (!*publicKey) {
        OpenSSLError e;
        InstanceLogPrintf(log, SSL_LOG_FLAG, "OpenSSL::ParseCertificate reading public key failed: %s", e.Text());
        return CERT_NO_PUBLIC_KEY;
    }
    if (!keyRequired) return CERT_VALID;
    BIO_reset(*bio);
    *privateKey = PEM_read_bio_PrivateKey(*bio, nullptr, nullptr, nullptr);
    if (!*privateKey) {
        OpenSSLError e;
        InstanceLogPrintf(log, SSL_LOG_FLAG, "OpenSSL::ParseCertificate reading private key failed: %s", e.Text());
        return CERT_NO_PRIVATE_KEY;
    }
    BIO_reset(*bio);
    return CERT_VALID;
}

static const EVP_MD* FingerprintDigest(int hash)
{
    switch (hash) {
    case CERT_HASH_MD5: return EVP_md5();
    case CERT_HASH_SHA1: return EVP_sha1();
    case CERT_HASH_SHA224: return EVP_sha224();
    case CERT_HASH_SHA256: return EVP_sha256();
    case CERT_HASH_SHA384: return EVP_sha384();
    case CERT_HASH_SHA512: return EVP_sha512();
    default: return nullptr;
    }
}

byte* OpenSSL::CertificateFingerprint(IInstanceLog* log, const byte* pem, size_t len, size_t* outLen, int hash)
{
    BIO* bio = nullptr;
    X509* cert = nullptr;
    if (pem) {
        bio = len <= INT32_MAX ? BIO_new_mem_buf(pem, (int)len) : nullptr;
        if (!bio) {
            OpenSSLError e;
            InstanceLogPrintf(log, SSL_LOG_FLAG, "OpenSSL::CertificateFingerprint BIO_new_mem_buf failed: %s", e.Text());
            return nullptr;
        }
        cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
        if (!cert) {
            OpenSSLError e;
            InstanceLogPrintf(log, SSL_LOG_FLAG, "OpenSSL::CertificateFingerprint reading certificate failed: %s", e.Text());
        }
    }
    else {
        bio = BIO_new(BIO_s_file());
        int r = bio ? (int)BIO_read_filename(bio, defaultCertificateFile.c_str()) : 0;
        if (r > 0) cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
        if (!cert) {
            OpenSSLError e;
            InstanceLogPrintf(log, SSL_LOG_FLAG, "OpenSSL::CertificateFingerprint Error loading cert into memory %d", r);
        }
    }
    BIO_free(bio);
    if (!cert) return nullptr;
    byte* out = nullptr;
    const EVP_MD* md = FingerprintDigest(hash);
    if (!md) Debug::Instance()->Printf("OpenSSL::CertificateFingerprintError unsupported method");
    else {
        out = (byte*)calloc(1, EVP_MAX_MD_SIZE);
        unsigned n = 0;
        if (X509_digest(cert, md, out, &n) == 1) *outLen = n;
        else {
            InstanceLogPrintf(log, SSL_LOG_FLAG, "OpenSSL::CertificateFingerprintError creating the certificate fingerprint.");
            free(out);
            out = nullptr;
        }
    }
    X509_free(cert);
    return out;
}

byte* OpenSSL::CreateCertificate(IInstanceLog* log, size_t* outLen, int type)
{
    if (type != 0) {
        InstanceLogPrintf(log, SSL_LOG_FLAG, "OpenSSL::CreateCertificate unknown certificate type %d", type);
        return nullptr;
    }
    EVP_PKEY* key = GenerateRsaKey(log, "OpenSSL::CreateCertificate", 2048);
    if (!key) return nullptr;
    X509* cert = X509_new();
    byte* result = nullptr;
    if (!cert) {
        OpenSSLError e;
        InstanceLogPrintf(log, SSL_LOG_FLAG, "OpenSSL::CreateCertificate cannot create the X509 structure %s", e.Text());
        EVP_PKEY_free(key);
        return nullptr;
    }
    u64 now = MsClock();
    ASN1_INTEGER_set_int64(X509_get_serialNumber(cert), now ? (i64)now : 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_time_adj_ex(X509_getm_notAfter(cert), selfSignedDays, 0, nullptr);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    if (!name) {
        OpenSSLError e;
        InstanceLogPrintf(log, SSL_LOG_FLAG, "OpenSSL::CreateCertificate cannot get x509 subject name %s", e.Text());
    }
    else {
        X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC, (const byte*)"DE", -1, -1, 0);
        X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, (const byte*)organisation.c_str(), -1, -1, 0);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, (const byte*)"localhost", -1, -1, 0);
        X509_set_issuer_name(cert, name);
        if (!X509_sign(cert, key, EVP_sha256())) {
            OpenSSLError e;
            InstanceLogPrintf(log, SSL_LOG_FLAG, "OpenSSL::CreateCertificate cannot sign the certificate %s", e.Text());
        }
        else {
            BIO* certBio = BIO_new(BIO_s_mem());
            BIO* keyBio = BIO_new(BIO_s_mem());
            if (certBio && keyBio && PEM_write_bio_X509(certBio, cert) &&
                PEM_write_bio_PrivateKey(keyBio, key, nullptr, nullptr, 0, nullptr, nullptr)) {
                char* certText = nullptr;
                char* keyText = nullptr;
                long certLen = BIO_get_mem_data(certBio, &certText);
                long keyLen = BIO_get_mem_data(keyBio, &keyText);
                if (certLen > 0 && keyLen > 0) {
                    result = (byte*)malloc((size_t)(certLen + keyLen));
                    memcpy(result, certText, (size_t)certLen);
                    memcpy(result + certLen, keyText, (size_t)keyLen);
                    *outLen = (size_t)(certLen + keyLen);
                }
            }
            // The key text stays in memory that is cleared before it is released.
            if (keyBio) {
                char* keyText = nullptr;
                long keyLen = BIO_get_mem_data(keyBio, &keyText);
                if (keyLen > 0) OPENSSL_cleanse(keyText, (size_t)keyLen);
            }
            BIO_free(certBio);
            BIO_free(keyBio);
        }
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    return result;
}

// A missing issuer is taken only at the top of the given chain: the chain must be complete and
// consistent, not end in a trusted root. OpenSSL 3.0 reports a lone leaf's missing issuer as 21.
static int VerifyCallback(int ok, X509_STORE_CTX* store)
{
    if (ok) return ok;
    int error = X509_STORE_CTX_get_error(store);
    int depth = X509_STORE_CTX_get_error_depth(store);
    STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(store);
    int chainCount = chain ? sk_X509_num(chain) : 0;
    bool missingIssuer = error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT ||
                         error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY ||
                         error == X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE;
    if (missingIssuer && chainCount == depth + 1)
        return 1;
    Debug::Instance()->Printf("X509 certificate error %d (depth %d) chainCount:%d", error, depth, chainCount);
    return 0;
}

static u64 TimeToMs(const ASN1_TIME* t)
{
    struct tm tm;
    memset(&tm, 0, sizeof(tm));
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return 0;
    time_t s = timegm(&tm);
    if (s < 0) return 0;
    return (u64)s * 1000;
}

static char* OpenSSLText(char* text)
{
    char* copy = str_dup(text);
    OPENSSL_free(text);
    return copy;
}

static void Replace(char** field, char* value)
{
    free(*field);
    *field = value;
}

static void FillAltNames(X509* cert, CertificateInfo* info)
{
    GENERAL_NAMES* names = (GENERAL_NAMES*)X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr);
    for (int i = 0; names && i < sk_GENERAL_NAME_num(names); i++) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
        if (name->type == GEN_IPADD) {
            const ASN1_OCTET_STRING* ip = name->d.iPAddress;
            char text[INET6_ADDRSTRLEN];
            int len = ASN1_STRING_length(ip);
            // Only the two address sizes there are; anything else is not an address.
            if ((len == 4 || len == 16) &&
                inet_ntop(len == 4 ? AF_INET : AF_INET6, ASN1_STRING_get0_data(ip), text, sizeof(text)))
                info->ipAddresses.push_back(str_dup(text));
        }
        else if (name->type == GEN_DNS) {
            const ASN1_IA5STRING* dns = name->d.dNSName;
            int len = ASN1_STRING_length(dns);
            char* text = (char*)malloc((size_t)len + 1);
            memcpy(text, ASN1_STRING_get0_data(dns), (size_t)len);
            text[len] = 0;
            info->dnsNames.push_back(text);
        }
    }
    GENERAL_NAMES_free(names);
}

static void FillInfo(X509* cert, EVP_PKEY* publicKey, EVP_PKEY* privateKey, CertificateInfo* info)
{
    info->keyBits = (u32)EVP_PKEY_get_bits(privateKey ? privateKey : publicKey);
    byte digest[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    if (X509_digest(cert, EVP_sha256(), digest, &n) == 1) {
        char* hex = (char*)malloc(2 * n + 1);
        str::bytes_to_hex(digest, n, hex);
        Replace(&info->fingerprint, hex);
    }
    Replace(&info->signatureAlgorithm, str_dup(OBJ_nid2ln(X509_get_signature_nid(cert))));
    Replace(&info->subject, OpenSSLText(X509_NAME_oneline(X509_get_subject_name(cert), nullptr, 0)));
    Replace(&info->issuer, OpenSSLText(X509_NAME_oneline(X509_get_issuer_name(cert), nullptr, 0)));
    info->notAfter = TimeToMs(X509_get0_notAfter(cert));
    info->notBefore = TimeToMs(X509_get0_notBefore(cert));
    FillAltNames(cert, info);
}

static bool VerifyChain(X509* cert, BIO* bio, CertificateInfo* info)
{
    X509_STORE* store = X509_STORE_new();
    X509_STORE_set_verify_cb(store, VerifyCallback);
    STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr);
    for (int i = 0; infos && i < sk_X509_INFO_num(infos); i++) {
        X509* c = sk_X509_INFO_value(infos, i)->x509;
        if (!c) continue;
        X509_STORE_add_cert(store, c);
        if (info) {
            BIO* out = BIO_new(BIO_s_mem());
            char* text = nullptr;
            long n = out && PEM_write_bio_X509(out, c) ? BIO_get_mem_data(out, &text) : 0;
            if (n > 0) {
                char* copy = (char*)malloc((size_t)n + 1);
                memcpy(copy, text, (size_t)n);
                copy[n] = 0;
                info->chain.push_back(copy);
            }
            BIO_free(out);
        }
    }
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    int r = 0;
    if (ctx && X509_STORE_CTX_init(ctx, store, cert, nullptr) == 1) {
        X509_STORE_CTX_set_purpose(ctx, X509_PURPOSE_ANY);
        r = X509_verify_cert(ctx);
    }
    X509_STORE_CTX_free(ctx);
    sk_X509_INFO_pop_free(infos, X509_INFO_free);
    X509_STORE_free(store);
    return r == 1;
}

int OpenSSL::ValidateCertificate(IInstanceLog* log, const byte* pem, int len, CertificateInfo* info,
                                 bool keyRequired, bool verifyChain)
{
    BIO* bio = nullptr;
    X509* cert = nullptr;
    EVP_PKEY* publicKey = nullptr;
    EVP_PKEY* privateKey = nullptr;
    int result = len < 0 ? CERT_UNREADABLE
                         : ParseCertificate(log, pem, (size_t)len, &bio, &cert, &publicKey, &privateKey, keyRequired);
    if (result == CERT_VALID && verifyChain && !VerifyChain(cert, bio, info)) {
        OpenSSLError e;
        InstanceLogPrintf(log, SSL_LOG_FLAG, "OpenSSL::ValidateCertificate couldn't verify certificate chain error:%s",
                          e.Text());
        result = CERT_CHAIN_INVALID;
    }
    if (result == CERT_VALID) {
        SSL_CTX* scratch = SSL_CTX_new(TLS_server_method());
        bool ok = scratch != nullptr;
        if (ok) {
            SSL_CTX_set_security_level(scratch, 1);
            ok = SSL_CTX_use_certificate(scratch, cert) == 1;
            if (ok && keyRequired)
                ok = SSL_CTX_use_PrivateKey(scratch, privateKey) == 1 && SSL_CTX_check_private_key(scratch) == 1;
        }
        if (!ok && keyRequired) {
            OpenSSLError e;
            InstanceLogPrintf(log, SSL_LOG_FLAG, "OpenSSL::ValidateCertificate couldn't load cert/key error:%s", e.Text());
            result = CERT_KEY_MISMATCH;
        }
        SSL_CTX_free(scratch);
    }
    if (result == CERT_VALID && info) FillInfo(cert, publicKey, privateKey, info);
    EVP_PKEY_free(privateKey);
    EVP_PKEY_free(publicKey);
    X509_free(cert);
    BIO_free(bio);
    return result;
}
