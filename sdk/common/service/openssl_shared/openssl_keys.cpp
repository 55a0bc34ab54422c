#include "sdk/common/service/openssl_shared/openssl_keys.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "sdk/common/log/instance_log.h"
#include "sdk/common/service/openssl_shared/openssl_error.h"

EVP_PKEY* GenerateRsaKey(IInstanceLog* log, const char* caller, unsigned bits)
{
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
    EVP_PKEY* key = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx) <= 0 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, (int)bits) <= 0) {
        OpenSSLError e;
        InstanceLogPrintf(log, SSL_LOG_FLAG, "%s EVP_PKEY_keygen_init or EVP_PKEY_CTX_set_rsa_keygen_bits failed:%s", caller,
                          e.Text());
    }
    else if (EVP_PKEY_keygen(ctx, &key) <= 0) {
        OpenSSLError e;
        InstanceLogPrintf(log, SSL_LOG_FLAG, "%s EVP_PKEY_keygen failed:%s", caller, e.Text());
        key = nullptr;
    }
    EVP_PKEY_CTX_free(ctx);
    return key;
}
