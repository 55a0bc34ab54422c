#include "media/session/srtp_keys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "media/srtp/srtp.h"

namespace {

TEST(SrtpKeys, EachRoleSendsWithItsOwnKeyAndReceivesWithThePeers)
{
    byte material[DTLS_SRTP_KEYING_MATERIAL];
    for (int i = 0; i < DTLS_SRTP_KEYING_MATERIAL; i++) material[i] = (byte)(i * 7 + 1);
    ISrtpSession *serverTx, *serverRx, *clientTx, *clientRx;
    ASSERT_TRUE(SrtpSessionsFromDtls(material, "SRTP_AES128_CM_SHA1_80", true, &serverTx, &serverRx));
    ASSERT_TRUE(SrtpSessionsFromDtls(material, "SRTP_AES128_CM_SHA1_80", false, &clientTx, &clientRx));
    const byte header[12] = {0x80, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 9};
    const byte payload[4] = {1, 2, 3, 4};
    struct {
        ISrtpSession *tx, *rx, *wrong;
    } ways[] = {{serverTx, clientRx, serverRx}, {clientTx, serverRx, clientRx}};
    for (auto w : ways) {
        int len = 0;
        byte* p = w.tx->ProtectRtp(header, 12, payload, 4, &len);
        byte copy[64];
        memcpy(copy, p, (size_t)len);
        EXPECT_EQ(w.wrong->UnprotectRtp(copy, len), 0); // its own key does not open it
        EXPECT_EQ(w.rx->UnprotectRtp(p, len), 16);
        EXPECT_EQ(memcmp(p + 12, payload, 4), 0);
        free(p);
    }
    for (ISrtpSession* s : {serverTx, serverRx, clientTx, clientRx}) delete s;

    ISrtpSession *tx = nullptr, *rx = nullptr;
    EXPECT_FALSE(SrtpSessionsFromDtls(material, "SRTP_NULL", true, &tx, &rx));
    EXPECT_EQ(tx, nullptr);
    EXPECT_EQ(rx, nullptr);
}

} // namespace
