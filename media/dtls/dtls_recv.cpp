// Datagrams from the peer: record by record into the provider instance, the handshake driven on,
// application data, alerts and the peer's repeated flights.
#include <cstdlib>
#include <cstring>

#include "media/dtls/dtls.h"
#include "media/dtls/dtls_records.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/log/instance_log.h"

void Dtls::dtlsPeerMoved(const byte* address, u16 port)
{
    if (!associated || (port == peerPort && !memcmp(address, peerAddress, sizeof(peerAddress)))) return;
    InstanceLogPrintf(log, DTLS_LOG_FLAG, "DTLS(%p)::dtlsPeerMoved port %d -> %d", this, peerPort, port);
    memcpy(peerAddress, address, sizeof(peerAddress));
    peerPort = port;
}

bool Dtls::dtlsRecv(const byte* data, size_t length, const byte* address, u16 port)
{
    InstanceLogPrintf(log, DTLS_LOG_FLAG, "DTLS(%p)::dtlsRecv len=%d context=%p associated=%d associatedPort=%d", this,
                      (int)length, (void*)context, associated, peerPort);
    if (!context) return false;
    if (associated && (memcmp(address, peerAddress, sizeof(peerAddress)) != 0 || port != peerPort)) return false;
    if (length <= DTLS_RECORD_HEADER_SIZE) return false;
    sentAfterHandshake = false;
    closed = false;
    ByteReader r(data, length);
    int records = 0;
    while (r.Remaining() > DTLS_RECORD_HEADER_SIZE) {
        ByteReader whole = r;
        DtlsRecord rec;
        if (!DtlsNextRecord(&r, &rec)) {
            InstanceLogPrintf(log, DTLS_LOG_FLAG,
                              "DTLS(%p)::dtlsRecv Ignore record (unexpected type %d or length %d) packetLen %d", this,
                              *r.Current(), (int)r.Remaining(), (int)length);
            if (records == 0) return false;
            break;
        }
        records++;
        const byte* bytes = whole.Current();
        InstanceLogPrintf(log, DTLS_LOG_FLAG,
                          "DTLS(%p)::dtlsRecv proc record version=%x type=%d length=%d packetLen=%d state=%s recordCount=%d",
                          this, rec.version, rec.type, (int)rec.length, (int)length, state.Name(), records);
        int written = instance->WriteEncoded(bytes, rec.length);
        if (written != (int)rec.length) {
            Debug::Instance()->Printf("DTLS(%p)::dtlsRecv number of ssl->WriteEncoded() bytes is %u bytes, but should be %u",
                                      this, (unsigned)written, (unsigned)rec.length);
            Debug::Instance()->Printf("DTLS(%p)::dtlsRecv closing connection because of data inconsistency", this);
            Close(DTLS_DATA_INCONSISTENT);
            return true;
        }
        ByteReader recordBytes(bytes, rec.length);
        if (state.Is(DtlsState::Handshaking)) {
            if (rec.type == DTLS_HANDSHAKE) {
                ParseRxHandshakeMessage(recordBytes);
                if (associated) {
                    memcpy(peerAddress, address, sizeof(peerAddress));
                    peerPort = port;
                }
            }
            DoSSLHandshake();
        }
        else if (rec.type == DTLS_APPLICATION_DATA)
            ReadSSLData();
        else if (rec.type == DTLS_ALERT) {
            // A protected alert is the provider's to read; only an epoch-0 alert is plaintext.
            if (rec.epoch != 0) ReadEncryptedAlert();
            else ReadAlert(rec.fragment);
        }
        else if (rec.type == DTLS_CHANGE_CIPHER_SPEC)
            ReadChangeCipherSpec();
        if (closed) return true;
    }
    if (state.Is(DtlsState::Handshaking)) {
        if (sentAfterHandshake) lastReceived.assign(data, data + length);
        else {
            InstanceLogPrintf(log, DTLS_LOG_FLAG,
                              "DTLS(%p)::dtlsRecv no data sent after handshake message handshakeMsgRxLen=%d", this,
                              (int)length);
            if (lastReceived.size() == length && memcmp(lastReceived.data(), data, length) == 0) {
                // The peer repeated its flight: ours did not arrive.
                if (!flight.empty()) SendSSLDataChunks(flight.data(), flight.size());
            }
            else
                lastReceived.assign(data, data + length);
        }
    }
    return true;
}

void Dtls::ReadSSLData()
{
    InstanceLogPrintf(log, DTLS_LOG_FLAG, "DTLS(%p)::ReadSSLData", this);
    for (;;) {
        byte* buffer = (byte*)malloc(0xFFFF);
        if (!buffer) return;
        int n = instance->ReadDecoded(buffer, 0xFFFF);
        if (n > 0) {
            user->DtlsRecvApplicationData(id, buffer, (size_t)n);
            if (!context) return;
            continue;
        }
        free(buffer);
        if (n == SSL_RESULT_WANT_READ) InstanceLogPrintf(log, DTLS_LOG_FLAG, "DTLS(%p)::ReadSSLData OP_SSL_NEED_READ", this);
        else if (n == SSL_RESULT_ERROR) {
            Debug::Instance()->Printf("DTLS(%p)::ReadSSLData ssl->ReadDecoded() failed", this);
            Close(DTLS_DATA_INCONSISTENT);
        }
        else if (n == SSL_RESULT_CLOSED)
            Close(DTLS_CLOSED_BY_PEER);
        return;
    }
}

void Dtls::ReadEncryptedAlert()
{
    byte buffer[256];
    int n = instance->ReadDecoded(buffer, sizeof(buffer));
    Debug::Instance()->Printf("DTLS(%p)::ReadAlert protected res=%d", this, n);
    // The provider reports a close_notify as the end of the connection and a fatal alert as an
    // error; a warning is taken silently.
    if (n == SSL_RESULT_CLOSED) Close(DTLS_CLOSED);
    else if (n == SSL_RESULT_ERROR) Close(DTLS_FATAL_ALERT);
}

void Dtls::ReadChangeCipherSpec()
{
    InstanceLogPrintf(log, DTLS_LOG_FLAG, "DTLS(%p)::ReadChangeCipherSpec", this);
    byte buffer[256];
    int n = instance->ReadDecoded(buffer, sizeof(buffer));
    if (n == SSL_RESULT_CLOSED) {
        Debug::Instance()->Printf("DTLS(%p)::ReadChangeCipherSpec OP_SSL_CLOSE", this);
        Close(DTLS_CLOSED_BY_PEER);
    }
    else if (n == SSL_RESULT_ERROR)
        Debug::Instance()->Printf("DTLS(%p)::ReadChangeCipherSpec ssl->ReadDecoded() failed", this);
}

void Dtls::ReadAlert(ByteReader fragment)
{
    u8 level = 0, description = 0;
    if (!fragment.Read8(&level) || !fragment.Read8(&description)) {
        Debug::Instance()->Printf("DTLS(%p)::ReadAlert FAILED len=%d", this, (int)fragment.Size());
        return;
    }
    char text[32];
    Debug::Instance()->Printf("DTLS(%p)::ReadAlert type=%s level=%s", this, DtlsAlertText(description, text, sizeof(text)),
                              level == 2 ? "FATAL" : "WARNING");
    if (description == 0) Close(DTLS_CLOSED);
    else if (level == 2) Close(DTLS_FATAL_ALERT);
}
