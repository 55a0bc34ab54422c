// hash and hmac against `openssl dgst` on random data of every length around the block sizes.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "sdk/common/crypto/hmac.h"
#include "test/interop/sdk/common/crypto/openssl_cli.h"
#include "test/sdk/common/hex_util.h"

namespace {

struct Digest {
    int type;
    const char* name;
};

const Digest kDigests[] = {
    {HASH_MD4, "-md4"},       {HASH_MD5, "-md5"},       {HASH_SHA1, "-sha1"},     {HASH_SHA224, "-sha224"},
    {HASH_SHA256, "-sha256"}, {HASH_SHA384, "-sha384"}, {HASH_SHA512, "-sha512"},
};

class DigestVsOpenssl : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cli.ok());
        std::mt19937 rng(99);
        // Every length up to past two SHA-512 blocks, then a few long ones.
        for (size_t len = 0; len <= 260; len++) lengths.push_back(len);
        for (size_t len : {1000, 4095, 4096, 10007}) lengths.push_back(len);
        for (size_t i = 0; i < lengths.size(); i++) {
            std::vector<byte> m(lengths[i]);
            for (byte& b : m) b = (byte)rng();
            messages.push_back(m);
            cli.Write("m" + std::to_string(i), m);
        }
    }

    // One openssl run over every message file; its -r output gives one digest a line, in order.
    std::vector<std::string> Reference(std::vector<std::string> args)
    {
        args.insert(args.begin(), "dgst");
        args.push_back("-r");
        for (const std::string& p : LegacyProviders()) args.push_back(p);
        for (size_t i = 0; i < messages.size(); i++) args.push_back(cli.Path("m" + std::to_string(i)));
        std::vector<std::string> out;
        if (!cli.Run(args)) return out;
        std::vector<byte> text = cli.Read("stdout");
        std::istringstream lines(std::string(text.begin(), text.end()));
        std::string line;
        while (std::getline(lines, line)) out.push_back(line.substr(0, line.find(' ')));
        return out;
    }

    OpensslCli cli;
    std::vector<size_t> lengths;
    std::vector<std::vector<byte>> messages;
};

TEST_F(DigestVsOpenssl, Digests)
{
    for (const Digest& d : kDigests) {
        std::vector<std::string> want = Reference({d.name});
        ASSERT_EQ(want.size(), messages.size()) << d.name;
        for (size_t i = 0; i < messages.size(); i++) {
            hash h;
            h.init(d.type);
            h.update(messages[i].data(), messages[i].size());
            byte out[HASH_MAX_SIZE];
            h.final(out);
            ASSERT_EQ(ToHex(out, (size_t)h.size()), want[i]) << d.name << " length " << lengths[i];
        }
    }
}

TEST_F(DigestVsOpenssl, Hmacs)
{
    std::mt19937 rng(5);
    for (const Digest& d : kDigests) {
        for (size_t keyLen : {1, 20, 64, 65, 128, 129, 300}) {
            std::vector<byte> key(keyLen);
            for (byte& b : key) b = (byte)rng();
            std::vector<std::string> want = Reference({d.name, "-mac", "HMAC", "-macopt", "hexkey:" + ToHex(key)});
            ASSERT_EQ(want.size(), messages.size()) << d.name << " key " << keyLen;
            for (size_t i = 0; i < messages.size(); i++) {
                hmac m;
                m.init(d.type, key.data(), key.size());
                m.update(messages[i].data(), messages[i].size());
                byte out[HASH_MAX_SIZE];
                m.final(out);
                ASSERT_EQ(ToHex(out, want[i].size() / 2), want[i]) << d.name << " key " << keyLen << " length " << lengths[i];
            }
        }
    }
}

} // namespace
