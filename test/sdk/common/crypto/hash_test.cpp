#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "sdk/common/crypto/hash.h"
#include "test/sdk/common/hex_util.h"

namespace {

std::string Digest(int type, const std::string& message)
{
    hash h;
    h.init(type);
    h.update(message.data(), message.size());
    byte out[HASH_MAX_SIZE];
    h.final(out);
    return ToHex(out, (size_t)h.size());
}

struct DigestVector {
    int type;
    std::string message;
    const char* digest;
};

const std::string kAbc448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"; // 56 bytes
const std::string kAbc896 = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
                            "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu"; // 112 bytes
const std::string kAlnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const std::string kDigits = "12345678901234567890123456789012345678901234567890123456789012345678901234567890";

// RFC 1320 and RFC 1321 appendix A.5; FIPS 180-4 examples (one and two blocks).
const DigestVector kVectors[] = {
    {HASH_MD4, "", "31d6cfe0d16ae931b73c59d7e0c089c0"},
    {HASH_MD4, "a", "bde52cb31de33e46245e05fbdbd6fb24"},
    {HASH_MD4, "abc", "a448017aaf21d8525fc10ae87aa6729d"},
    {HASH_MD4, "message digest", "d9130a8164549fe818874806e1c7014b"},
    {HASH_MD4, "abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
    {HASH_MD4, kAlnum, "043f8582f241db351ce627e153e7f0e4"},
    {HASH_MD4, kDigits, "e33b4ddc9c38f2199c3e7b164fcc0536"},
    {HASH_MD5, "", "d41d8cd98f00b204e9800998ecf8427e"},
    {HASH_MD5, "a", "0cc175b9c0f1b6a831c399e269772661"},
    {HASH_MD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {HASH_MD5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {HASH_MD5, "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {HASH_MD5, kAlnum, "d174ab98d277d9f5a5611c2c9f419d9f"},
    {HASH_MD5, kDigits, "57edf4a22be3c955ac49da2e2107b67a"},
    {HASH_SHA1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {HASH_SHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {HASH_SHA1, kAbc448, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {HASH_SHA224, "", "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f"},
    {HASH_SHA224, "abc", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
    {HASH_SHA224, kAbc448, "75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525"},
    {HASH_SHA256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {HASH_SHA256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {HASH_SHA256, kAbc448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {HASH_SHA384, "", "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b"},
    {HASH_SHA384, "abc", "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
    {HASH_SHA384, kAbc896, "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039"},
    {HASH_SHA512, "",
     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
    {HASH_SHA512, "abc",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    {HASH_SHA512, kAbc896,
     "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
};

TEST(Hash, PublishedVectors)
{
    for (const DigestVector& v : kVectors) EXPECT_EQ(Digest(v.type, v.message), v.digest) << v.type << " " << v.message;
}

TEST(Hash, MillionTimesA)
{
    // FIPS 180-4 long-message examples, fed in pieces of 1000.
    const struct {
        int type;
        const char* digest;
    } cases[] = {
        {HASH_SHA1, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {HASH_SHA256, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {HASH_SHA512,
         "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
    };
    const std::string chunk(1000, 'a');
    for (const auto& c : cases) {
        hash h;
        h.init(c.type);
        for (int i = 0; i < 1000; i++) h.update(chunk.data(), chunk.size());
        byte out[HASH_MAX_SIZE];
        h.final(out);
        EXPECT_EQ(ToHex(out, (size_t)h.size()), c.digest);
    }
}

TEST(Hash, PiecesGiveTheSameDigestAsOneUpdate)
{
    std::mt19937 rng(11);
    std::string message(1000, 0);
    for (char& c : message) c = (char)rng();
    for (int type = HASH_MD4; type <= HASH_SHA512; type++) {
        for (size_t total : {55, 56, 63, 64, 65, 111, 112, 127, 128, 129, 1000}) {
            std::string whole = Digest(type, message.substr(0, total));
            for (size_t piece : {1, 55, 56, 63, 64, 65}) {
                hash h;
                h.init(type);
                for (size_t at = 0; at < total; at += piece) h.update(message.data() + at, std::min(piece, total - at));
                byte out[HASH_MAX_SIZE];
                h.final(out);
                EXPECT_EQ(ToHex(out, (size_t)h.size()), whole) << type << " " << total << " " << piece;
            }
        }
    }
}

TEST(Hash, SizesAndReuseAfterInit)
{
    const int sizes[] = {0, 16, 16, 20, 28, 32, 48, 64};
    for (int type = 0; type <= HASH_SHA512; type++) {
        hash h;
        h.init(type);
        EXPECT_EQ(h.size(), sizes[type]);
    }
    hash h;
    h.init(HASH_SHA256);
    h.update("xyz", 3);
    h.init(HASH_SHA1); // a new init forgets what came before
    h.update(nullptr, 0);
    h.update("abc", 3);
    h.update(nullptr, 0);
    byte out[20];
    h.final(out);
    EXPECT_EQ(ToHex(out, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Hash, InactiveObjectChangesNothing)
{
    hash h;
    EXPECT_EQ(h.size(), 0);
    h.update("abc", 3);
    byte out[4] = {1, 2, 3, 4};
    h.final(out);
    EXPECT_EQ(ToHex(out, 4), "01020304");
}

TEST(HashDeathTest, UnknownTypeAsserts)
{
    hash h;
    EXPECT_DEATH(h.init(8), "ASSERT: hash::init not implemented");
    EXPECT_DEATH(h.init(-1), "ASSERT: hash::init not implemented");
}

} // namespace
