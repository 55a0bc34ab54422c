#pragma once
// Test helper: the certificates of a test program that talks TLS.
#include "sdk/common/service/openssl_shared/openssl.h"
#include "test/interop/peer_folder.h"
#include "test/sdk/common/service/openssl_shared/test_certs.h"
#include "test/sdk/common/service/openssl_shared/trust_file.h"

// One CA for the whole program: the contexts of the TLS layer read the trusted roots when they
// are made, and the default context (the one used without a context of the user's) lives as
// long as the process. Like the application, the process has a default certificate file.
struct ProcessTrust {
    TestChain chain;
    TrustFile file{chain.ca.Pem()};
    PeerFolder folder;
    ProcessTrust()
    {
        TestChain own;
        folder.Write("default.pem", own.leaf.Pem() + own.leafKey.Pem());
        GetOpenSSL()->SetDefaultCertificateFile(folder.Path("default.pem").c_str());
    }
};

// The chain whose CA the process trusts, set up on first use.
inline const TestChain& ProcessChain()
{
    static ProcessTrust trust;
    return trust.chain;
}
