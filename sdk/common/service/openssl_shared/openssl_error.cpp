#include "sdk/common/service/openssl_shared/openssl_error.h"

#include <openssl/err.h>

OpenSSLError::OpenSSLError()
{
    unsigned long e = ERR_peek_last_error();
    if (e) ERR_error_string_n(e, text, sizeof(text));
    else text[0] = 0;
    ERR_clear_error();
}
