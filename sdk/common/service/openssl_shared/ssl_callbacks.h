#pragma once
// OpenSSL callbacks of the contexts: DTLS-SRTP key export at the end of a DTLS handshake, the
// DTLS cookies and the peer check of DTLS instances.
#include <openssl/types.h>

namespace SSLCallbacks {

// Info callback of DTLS contexts: on SSL_CB_HANDSHAKE_DONE hands the keying material, the SRTP
// profile and the peer fingerprint to the instance's USSLSocketContext.
void AppsSslInfoCallback(const SSL* ssl, int where, int ret);
// HMAC-SHA-1 under the provider's secret over the instance's session key (the peer address).
int GenerateCookie(SSL* ssl, unsigned char* cookie, unsigned int* len);
int VerifyCookie(SSL* ssl, const unsigned char* cookie, unsigned int len);
// DTLS peers present self-signed certificates; their fingerprint is checked by the owner.
int AcceptAnyCertificate(int ok, X509_STORE_CTX* store);

}  // namespace SSLCallbacks
