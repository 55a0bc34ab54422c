#include "sdk/common/service/openssl_shared/openssl_instance.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <climits>
#include <cstdlib>

#include "sdk/common/log/debug.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/log/log_flags.h"
#include "sdk/common/service/openssl_shared/openssl_error.h"
#include "sdk/common/service/openssl_shared/ssl_socket_context.h"
#include "sdk/common/text/str_dup.h"

// The DTLS endpoint's log flag; its instances report OpenSSL errors under it too.
static const u64 dtlsLogFlag = LOG_FLAG_DTLS;

// OpenSSL takes int lengths.
static int ClampLength(size_t len)
{
    return len > INT_MAX ? INT_MAX : (int)len;
}

OpenSSLInstance::OpenSSLInstance(IInstanceLog* log, SSL* ssl, SSL_CTX* sslContext, bool server,
                                 const char* sessionKey, SSLSocketContext* context)
    : log(log), ssl(ssl), inBuffer(nullptr), outBuffer(nullptr), sslContext(sslContext), connected(false),
      server(server), sessionKey(str_dup(sessionKey ? sessionKey : "")), cacheKey(nullptr), context(context)
{
}

OpenSSLInstance::~OpenSSLInstance()
{
    if (!server && ssl && inBuffer) {
        SSL_SESSION* session = SSL_get1_session(ssl);
        // A connection that ended without a usable session leaves the cache as it was.
        if (session && SSL_SESSION_is_resumable(session)) context->Sessions().Store(cacheKey ? cacheKey : sessionKey, session);
        else if (session) SSL_SESSION_free(session);
    }
    free(sessionKey);
    free(cacheKey);
    if (ssl) SSL_free(ssl);
    else {
        BIO_free(inBuffer);
        BIO_free(outBuffer);
    }
}

void OpenSSLInstance::SetCacheKey(const char* key)
{
    free(cacheKey);
    cacheKey = str_dup(key);
}

bool OpenSSLInstance::AttachBuffers()
{
    inBuffer = BIO_new(BIO_s_mem());
    outBuffer = BIO_new(BIO_s_mem());
    if (!inBuffer || !outBuffer) {
        BIO_free(inBuffer);
        BIO_free(outBuffer);
        inBuffer = outBuffer = nullptr;
        return false;
    }
    BIO_set_nbio(inBuffer, 1);
    BIO_set_nbio(outBuffer, 1);
    // An empty buffer means "retry later", not end of file.
    BIO_set_mem_eof_return(inBuffer, -1);
    BIO_set_mem_eof_return(outBuffer, -1);
    SSL_set_bio(ssl, inBuffer, outBuffer);
    return true;
}

int OpenSSLInstance::HandleSSLCallResult(int ret)
{
    int error = SSL_get_error(ssl, ret);
    if (error == SSL_ERROR_WANT_WRITE) return SSL_RESULT_WANT_WRITE;
    if (error == SSL_ERROR_WANT_READ) return SSL_RESULT_WANT_READ;
    if (error == SSL_ERROR_NONE) {
        connected = true;
        return SSL_RESULT_DONE;
    }
    if (!ERR_peek_error()) {
        InstanceLogPrintf(log, SSL_LOG_FLAG, "OpenSSLInstance::HandleSSLCallResult OpenSSL close %d %d", ret, error);
        return SSL_RESULT_CLOSED;
    }
    bool print = log && (log->logFlags & (SSL_LOG_FLAG | dtlsLogFlag));
    while (unsigned long code = ERR_get_error()) {
        if (print) {
            char text[256];
            ERR_error_string_n(code, text, sizeof(text));
            Debug::Instance()->Printf("OpenSSLInstance::HandleSSLCallResult OpenSSL error %d %d %d:%s", ret, error,
                                      (int)code, text);
        }
    }
    return SSL_RESULT_ERROR;
}

int OpenSSLInstance::Handshake()
{
    if (connected) return 1;
    if (SSL_is_init_finished(ssl)) {
        connected = true;
        return SSL_RESULT_DONE;
    }
    int r = server ? SSL_accept(ssl) : SSL_connect(ssl);
    return HandleSSLCallResult(r);
}

int OpenSSLInstance::Shutdown()
{
    int r = SSL_shutdown(ssl);
    return r < 0 ? HandleSSLCallResult(r) : r;
}

void OpenSSLInstance::MarkShutdown()
{
    SSL_set_shutdown(ssl, SSL_SENT_SHUTDOWN | SSL_RECEIVED_SHUTDOWN);
}

int OpenSSLInstance::ReadDecoded(void* buf, size_t len)
{
    int r = SSL_read(ssl, buf, ClampLength(len));
    return r > 0 ? r : HandleSSLCallResult(r);
}

int OpenSSLInstance::ReadEncoded(void* buf, size_t len)
{
    int r = BIO_read(outBuffer, buf, ClampLength(len));
    return r > 0 ? r : HandleSSLCallResult(r);
}

int OpenSSLInstance::WriteDecoded(const void* buf, size_t len)
{
    int r = SSL_write(ssl, buf, ClampLength(len));
    return r > 0 ? r : HandleSSLCallResult(r);
}

int OpenSSLInstance::WriteEncoded(const void* buf, size_t len)
{
    int r = BIO_write(inBuffer, buf, ClampLength(len));
    return r > 0 ? r : HandleSSLCallResult(r);
}

bool OpenSSLInstance::DecodedDataPending()
{
    return SSL_pending(ssl) > 0 || BIO_ctrl_pending(inBuffer) > 0;
}

int OpenSSLInstance::EncodedDataPending()
{
    size_t n = BIO_ctrl_pending(outBuffer);
    return n > INT_MAX ? INT_MAX : (int)n;
}

void OpenSSLInstance::SetMTU(unsigned mtu)
{
    // On the connection itself: options of the SSL_CTX only reach connections made after them.
    SSL_set_options(ssl, SSL_OP_NO_QUERY_MTU);
    SSL_set_mtu(ssl, (long)mtu);
    BIO_ctrl(outBuffer, BIO_CTRL_DGRAM_SET_MTU, (long)mtu, nullptr);
}

void OpenSSLInstance::SetUserData(USSLSocketContext* user)
{
    SSL_set_app_data(ssl, user);
}

bool OpenSSLInstance::DecodedDataReadable()
{
    byte b;
    if (SSL_peek(ssl, &b, 1) > 0) return true;
    // The read that follows reports the failure itself; the queue stays clean for the others.
    ERR_clear_error();
    return false;
}

void OpenSSLInstance::GetSelectedALPNProtocol(const byte** data, unsigned* len)
{
    SSL_get0_alpn_selected(ssl, data, len);
}
