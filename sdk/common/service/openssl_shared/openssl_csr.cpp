// Certificate signing requests: an RSA key and a request for a common name with the subject
// alternative names, both handed back as PEM.
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "sdk/common/log/instance_log.h"
#include "sdk/common/service/openssl_shared/openssl.h"
#include "sdk/common/service/openssl_shared/openssl_error.h"
#include "sdk/common/service/openssl_shared/openssl_keys.h"

static const char* csrCaller = "OpenSSL::CreateCertificateSigningRequest";

CertificateRequest::~CertificateRequest()
{
    if (privateKeyPem) OPENSSL_cleanse(privateKeyPem, strlen(privateKeyPem));
    free(privateKeyPem);
    free(csrPem);
}

static bool AddExtension(IInstanceLog* log, X509V3_CTX* v3, STACK_OF(X509_EXTENSION)* list, int nid,
                         const char* value, const char* name)
{
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, v3, nid, value);
    if (!ext) {
        OpenSSLError e;
        if (nid == NID_subject_alt_name)
            InstanceLogPrintf(log, SSL_LOG_FLAG, "%s AddX509Extension %s failed:%s (%s)", csrCaller, name, e.Text(), value);
        else InstanceLogPrintf(log, SSL_LOG_FLAG, "%s AddX509Extension %s failed:%s", csrCaller, name, e.Text());
        return false;
    }
    sk_X509_EXTENSION_push(list, ext);
    return true;
}

// The BIO's text as a terminated heap copy; null when empty.
static char* BioText(BIO* bio)
{
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    if (n <= 0) return nullptr;
    char* text = (char*)malloc((size_t)n + 1);
    memcpy(text, data, (size_t)n);
    text[n] = 0;
    OPENSSL_cleanse(data, (size_t)n);
    return text;
}

bool OpenSSL::CreateCertificateSigningRequest(IInstanceLog* log, CertificateRequest* request)
{
    const char* commonName = request->GetCommonName();
    if (!commonName || !commonName[0] || strlen(commonName) > 64) {
        InstanceLogPrintf(log, SSL_LOG_FLAG, "%s commonName invalid (must be set, max length 64):%s", csrCaller,
                          commonName ? commonName : "");
        return false;
    }
    if (request->dnsNames.empty()) {
        InstanceLogPrintf(log, SSL_LOG_FLAG, "%s you must hand at least one DNS name", csrCaller);
        return false;
    }
    unsigned bits = request->GetKeyBits();
    EVP_PKEY* key = GenerateRsaKey(log, csrCaller, bits == 4096 || bits == 3072 ? bits : 2048);
    if (!key) return false;

    X509_REQ* req = X509_REQ_new();
    STACK_OF(X509_EXTENSION)* extensions = sk_X509_EXTENSION_new_null();
    BIO* reqBio = BIO_new(BIO_s_mem());
    BIO* keyBio = BIO_new(BIO_s_mem());
    bool ok = false;
    const char* failed = nullptr;
    std::string altNames;
    for (const std::string& n : request->dnsNames) {
        if (!altNames.empty()) altNames += ",";
        altNames += n;
    }
    X509V3_CTX v3;
    if (!req || !extensions || !reqBio || !keyBio) failed = "X509_REQ_new";
    else if (!X509_REQ_set_version(req, 0)) failed = "X509_REQ_set_version";
    else if (!X509_NAME_add_entry_by_txt(X509_REQ_get_subject_name(req), "CN", MBSTRING_ASC, (const byte*)commonName,
                                         -1, -1, 0))
        failed = "X509_NAME_add_entry_by_txt";
    else if (!X509_REQ_set_pubkey(req, key)) failed = "X509_REQ_set_pubkey";
    else {
        X509V3_set_ctx(&v3, nullptr, nullptr, req, nullptr, 0);
        X509V3_set_ctx_nodb(&v3);
        // Each failure has logged its own line.
        ok = AddExtension(log, &v3, extensions, NID_basic_constraints, "CA:FALSE", "NID_basic_constraints") &&
             AddExtension(log, &v3, extensions, NID_key_usage, "digitalSignature, keyEncipherment", "NID_key_usage") &&
             AddExtension(log, &v3, extensions, NID_ext_key_usage, "serverAuth, clientAuth", "NID_ext_key_usage") &&
             AddExtension(log, &v3, extensions, NID_subject_alt_name, altNames.c_str(), "NID_subject_alt_name");
        if (ok && !X509_REQ_add_extensions(req, extensions)) failed = "X509_REQ_add_extensions";
        else if (ok && !X509_REQ_sign(req, key, EVP_sha256())) failed = "X509_REQ_sign";
        else if (ok && !PEM_write_bio_X509_REQ(reqBio, req)) failed = "PEM_write_bio_X509_REQ";
        else if (ok && !PEM_write_bio_PrivateKey(keyBio, key, nullptr, nullptr, 0, nullptr, nullptr))
            failed = "PEM_write_bio_RSAPrivateKey";
    }
    if (failed) {
        OpenSSLError e;
        InstanceLogPrintf(log, SSL_LOG_FLAG, "%s %s failed:%s", csrCaller, failed, e.Text());
        ok = false;
    }
    if (ok) {
        char* keyText = BioText(keyBio);
        char* reqText = BioText(reqBio);
        if (!keyText || !reqText) {
            OpenSSLError e;
            InstanceLogPrintf(log, SSL_LOG_FLAG, "%s BIO_get_mem_ptr failed:%s", csrCaller, e.Text());
            if (keyText) OPENSSL_cleanse(keyText, strlen(keyText));
            free(keyText);
            free(reqText);
            ok = false;
        }
        else {
            if (request->privateKeyPem) OPENSSL_cleanse(request->privateKeyPem, strlen(request->privateKeyPem));
            free(request->privateKeyPem);
            request->privateKeyPem = keyText;
            free(request->csrPem);
            request->csrPem = reqText;
        }
    }
    sk_X509_EXTENSION_pop_free(extensions, X509_EXTENSION_free);
    BIO_free(keyBio);
    BIO_free(reqBio);
    X509_REQ_free(req);
    EVP_PKEY_free(key);
    return ok;
}
