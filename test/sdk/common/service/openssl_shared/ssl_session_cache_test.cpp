#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <string>

#include "sdk/common/service/openssl_shared/ssl_session_cache.h"

namespace {

SSL_SESSION* NewSession(int id)
{
    SSL_SESSION* s = SSL_SESSION_new();
    unsigned char sid[4] = {(unsigned char)(id >> 24), (unsigned char)(id >> 16), (unsigned char)(id >> 8), (unsigned char)id};
    SSL_SESSION_set1_id(s, sid, sizeof(sid));
    return s;
}

int Id(SSL_SESSION* s)
{
    unsigned len = 0;
    const unsigned char* sid = SSL_SESSION_get_id(s, &len);
    return sid[0] << 24 | sid[1] << 16 | sid[2] << 8 | sid[3];
}

TEST(SessionCache, NewestOfKeyTakenOnce)
{
    SSLClientSessionCache cache;
    cache.Store("a", NewSession(1));
    cache.Store("b", NewSession(2));
    cache.Store("a", NewSession(3));
    EXPECT_EQ(cache.Count(), 3);
    SSL_SESSION* s = cache.Take("a");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Id(s), 3);
    SSL_SESSION_free(s);
    s = cache.Take("a");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Id(s), 1);
    SSL_SESSION_free(s);
    EXPECT_EQ(cache.Take("a"), nullptr);
    EXPECT_EQ(cache.Take("c"), nullptr);
    EXPECT_EQ(cache.Count(), 1);
}

TEST(SessionCache, FullCacheDropsOldestFirst)
{
    SSLClientSessionCache cache;
    for (int i = 0; i < 150; i++) {
        cache.Store(std::to_string(i % 7).c_str(), NewSession(i));
        EXPECT_LE(cache.Count(), SSLClientSessionCache::maxSessions);
    }
    EXPECT_EQ(cache.Count(), 101);
    // Sessions 0..48 were dropped; key "0" holds 49, 56, ..., 147.
    int taken = 0, oldest = 1000;
    while (SSL_SESSION* s = cache.Take("0")) {
        oldest = std::min(oldest, Id(s));
        taken++;
        SSL_SESSION_free(s);
    }
    EXPECT_EQ(oldest, 49);
    EXPECT_EQ(taken, 15);
}

}  // namespace
