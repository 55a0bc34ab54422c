#include <gtest/gtest.h>

#include "sdk/common/asn1/asn1_ber.h"
#include "test/sdk/common/asn1/asn1_test_util.h"

namespace {

TEST(Asn1Context, DescriptorsTakeConsecutiveIds)
{
    u16 ids = 7;
    asn1_int a(&ids, "a", 0);
    asn1_boolean b(&ids, "b");
    EXPECT_EQ(a.id, 7);
    EXPECT_EQ(b.id, 8);
    EXPECT_EQ(ids, 9);
}

TEST(Asn1Context, ValuesNeverPutReadAsEmpty)
{
    u16 ids = 0;
    asn1_boolean b(&ids, "b");
    asn1_int i(&ids, "i", 0);
    asn1_octet_string o(&ids, "o", 0, 0, 0);
    asn1_bitstring bits(&ids, "bits", 0, 0, 0);
    asn1_object_identifier oid(&ids, "oid");
    Room<asn1_context_ber> r;
    u32 n = 99;
    EXPECT_FALSE(b.get(r.ctx));
    EXPECT_EQ(i.get(r.ctx), 0);
    EXPECT_EQ(o.get(r.ctx, &n), nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(bits.get(r.ctx, &n), nullptr);
    EXPECT_EQ(oid.get(r.ctx), nullptr);
    EXPECT_FALSE(i.present(r.ctx));
}

// Values of list elements are keyed by element number, also in a list inside a list.
TEST(Asn1Context, ElementsKeepValuesOfTheirOwn)
{
    u16 ids = 0;
    asn1_int v(&ids, "v", 0);
    asn1_sequence_of inner(&ids, "inner", 0, 0, v);
    asn1_sequence_of outer(&ids, "outer", 0, 0, inner);
    Room<asn1_context_ber> r;
    outer.put_count(r.ctx, 3);
    u32 o = outer.enter(r.ctx);
    for (u32 i = 0; i < 3; i++) {
        outer.select(r.ctx, o, i);
        inner.put_count(r.ctx, 2);
        u32 in = inner.enter(r.ctx);
        for (u32 j = 0; j < 2; j++) {
            inner.select(r.ctx, in, j);
            v.put(r.ctx, (i32)(10 * i + j));
        }
        inner.leave(r.ctx, in);
    }
    outer.leave(r.ctx, o);
    EXPECT_FALSE(v.present(r.ctx));  // not at the top level

    o = outer.enter(r.ctx);
    outer.select(r.ctx, o, 1);
    u32 in = inner.enter(r.ctx);
    inner.select(r.ctx, in, 1);
    EXPECT_EQ(v.get(r.ctx), 11);
    inner.select(r.ctx, in, 0);
    EXPECT_EQ(v.get(r.ctx), 10);
    inner.leave(r.ctx, in);
    EXPECT_EQ(inner.count(r.ctx), 2u);
    outer.select(r.ctx, o, 2);
    in = inner.enter(r.ctx);
    inner.select(r.ctx, in, 0);
    EXPECT_EQ(v.get(r.ctx), 20);
    inner.leave(r.ctx, in);
    outer.leave(r.ctx, o);

    // And they survive coding.
    std::vector<byte> der = Encode(r.ctx, outer);
    EXPECT_EQ(der.size(), 2u + 3 * (2 + 2 * 3));
    Room<asn1_context_ber> back;
    ASSERT_TRUE(Decode(back.ctx, outer, der));
    EXPECT_EQ(Encode(back.ctx, outer), der);
}

TEST(Asn1Context, FullTableOrHeapRefusesEncoding)
{
    u16 ids = 0;
    asn1_int a(&ids, "a", 0);
    asn1_octet_string s(&ids, "s", 0, 0, 0);
    Room<asn1_context_ber, 1, 64> r;
    a.put(r.ctx, 1);
    EXPECT_FALSE(r.ctx.overflowed());
    a.put(r.ctx, 2);  // no room
    EXPECT_TRUE(r.ctx.overflowed());
    EXPECT_EQ(a.get(r.ctx), 1);
    EXPECT_TRUE(Encode(r.ctx, a).empty());

    Room<asn1_context_ber, 4, 32> h;
    char big[64] = {};
    s.put(h.ctx, big, sizeof(big));
    EXPECT_FALSE(s.present(h.ctx));
    EXPECT_TRUE(Encode(h.ctx, s).empty());

    // A list whose element numbers would run out of key bits is refused too.
    asn1_sequence_of l1(&ids, "l1", 0, 0, a), l2(&ids, "l2", 0, 0, l1);
    Room<asn1_context_ber> k;
    l2.put_count(k.ctx, 60000);
    u32 o = l2.enter(k.ctx);
    k.ctx.select(o, 59999);
    EXPECT_FALSE(l1.put_count(k.ctx, 60000));
    EXPECT_TRUE(k.ctx.overflowed());
}

}  // namespace
