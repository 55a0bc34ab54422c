#pragma once
// Test helper: a DTLS endpoint whose datagrams, timer and reports are recorded, with its own
// self-signed certificate, and a loop whose posted reports the test runs.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/dtls/dtls.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/service/openssl_shared/ssl.h"

typedef std::vector<byte> Datagram;

// A DTLS context with a fresh self-signed certificate for either role.
struct DtlsContext {
    std::unique_ptr<ISSLSocketContext> ctx{GetSSLProvider()->CreateSSLSocketContext(nullptr)};
    std::string pem;
    std::vector<byte> fingerprint;
    DtlsContext()
    {
        size_t n = 0;
        byte* p = GetSSLProvider()->CreateCertificate(nullptr, &n, 0);
        pem.assign((const char*)p, n);
        free(p);
        ctx->SetDTLS(true);
        ctx->SetServerCertificate((const byte*)pem.data(), pem.size(), nullptr);
        ctx->SetClientCertificate((const byte*)pem.data(), pem.size(), nullptr);
        size_t len = 0;
        byte* fp = ctx->GetCertificateFingerprint(&len);
        fingerprint.assign(fp, fp + len);
    }
};

class RecordingDtlsUser : public UDtls {
public:
    void dtlsInitialized(unsigned, const byte* fp, size_t len) override { initialized.assign(fp, fp + len); }
    void dtlsConnected(unsigned id) override
    {
        connected++;
        connectedId = id;
        if (onResult) onResult("dtlsConnected");
    }
    void dtlsTimerStart(unsigned, unsigned ms) override { timer = (int)ms; timerStarts.push_back((int)ms); }
    void dtlsTimerStop(unsigned) override { timer = -1; }
    void dtlsConnectionClosed(unsigned, int error) override
    {
        closed.push_back(error);
        if (onResult) onResult("dtlsConnectionClosed");
    }
    void dtlsSend(unsigned, const byte* data, size_t length) override { sent.emplace_back(data, data + length); }
    void DtlsRecvApplicationData(unsigned, byte* buffer, size_t length) override
    {
        received.emplace_back(buffer, buffer + length);
        free(buffer);
    }
    void dtlsSrtpKeys(unsigned, const byte* k, const char* p) override
    {
        keys.assign(k, k + 60);
        profile = p ? p : "";
    }
    std::vector<Datagram> Take()
    {
        std::vector<Datagram> out;
        out.swap(sent);
        return out;
    }

    std::vector<byte> initialized;
    int connected = 0;
    unsigned connectedId = 0;
    int timer = -1;
    std::vector<int> timerStarts;
    std::vector<int> closed;
    std::vector<Datagram> sent;
    std::vector<Datagram> received;
    std::vector<byte> keys;
    std::string profile;
    // Told of each report (connected, closed), for the check that none comes inside a call.
    std::function<void(const char*)> onResult;
};

// An address in the 16-byte form the channel passes (IPv4-mapped).
inline std::vector<byte> MappedAddress(byte last)
{
    std::vector<byte> a(16, 0);
    a[10] = a[11] = 0xFF;
    a[12] = 127;
    a[15] = last;
    return a;
}

struct DtlsEnd {
    IoMux* loop;
    DtlsContext context;
    RecordingDtlsUser user;
    Dtls dtls;
    std::vector<byte> address;
    u16 port;
    DtlsEnd(IoMux* loop, byte last, u16 port) : loop(loop), dtls(loop, &user, 3, nullptr), address(MappedAddress(last)), port(port) {}
    void Receive(const Datagram& d, const std::vector<byte>& from, u16 fromPort)
    {
        dtls.dtlsRecv(d.data(), d.size(), from.data(), fromPort);
    }
};
