#pragma once
// The descriptors of test_schema.asn, a plain value of its Message, and the moves between the
// two through a context.
#include <optional>
#include <string>
#include <vector>

#include "sdk/common/asn1/asn1_oid.h"
#include "sdk/common/asn1/asn1_types.h"

struct TestSchema {
    u16 ids = 0;
    asn1_int id{&ids, "id", 16};
    asn1_boolean flag{&ids, "flag"};
    asn1_ia5_string name{&ids, "name", 1, 16, 4, 8, nullptr};
    asn1_octet_string note{&ids, "note", 0, 255, 9};
    asn1_enumerated kind{&ids, "kind", ASN1_EXTENSIBLE, 3, 2};
    asn1_int number{&ids, "number", 10};
    asn1_ia5_string text{&ids, "text", 0, 31, 5, 8, nullptr};
    asn1_null empty{&ids, "empty"};
    asn1_octet_string data{&ids, "data", 0, 8, 4};
    const asn1* bodyAlternatives[4] = {&number, &text, &empty, &data};
    const u16 bodyTags[4] = {ASN1_CONTEXT | 0, ASN1_CONTEXT | 1, ASN1_CONTEXT | 2, ASN1_CONTEXT | 3};
    asn1_choice body{&ids, "body", ASN1_EXTENSIBLE, 3, 2, bodyAlternatives, 1, bodyTags};
    asn1_int code{&ids, "code", 3};
    asn1_octet_string value{&ids, "value", 0, 8, 4};
    const asn1* itemMembers[2] = {&code, &value};
    const byte itemFlags[2] = {0, ASN1_OPTIONAL};
    asn1_sequence item{&ids, "item", 0, 2, itemMembers, itemFlags};
    asn1_sequence_of items{&ids, "items", 3, 0, item};
    asn1_object_identifier oid{&ids, "oid"};
    asn1_bitstring bits{&ids, "bits", 0, 16, 5};
    asn1_int extra{&ids, "extra", 8};
    const asn1* members[10] = {&id, &flag, &name, &note, &kind, &body, &items, &oid, &bits, &extra};
    const byte memberFlags[10] = {0, 0, 0, ASN1_OPTIONAL, 0, 0, 0, ASN1_OPTIONAL, ASN1_OPTIONAL, ASN1_OPTIONAL};
    const u16 memberTags[10] = {0, 0, 0, ASN1_CONTEXT | 0, 0, 0, 0, 0, 0, ASN1_CONTEXT | 1};
    asn1_sequence message{&ids, "message", ASN1_EXTENSIBLE, 9, members, memberFlags, 1, memberTags};
};

struct TestItem {
    u32 code = 0;
    std::optional<std::string> value;
    bool operator==(const TestItem&) const = default;
};

struct TestMessage {
    u32 id = 0;
    bool flag = false;
    std::string name;
    std::optional<std::string> note;
    u32 kind = 0;
    u16 body = 0;          // the alternative
    u32 number = 0;        // body 0
    std::string bodyText;  // body 1 (text) and 3 (data)
    std::vector<TestItem> items;
    std::vector<u32> oid;  // empty: absent
    std::optional<std::vector<byte>> bitBytes;
    u32 bitCount = 0;
    std::optional<u32> extra;
    bool operator==(const TestMessage&) const = default;
};

inline void PutMessage(const TestSchema& s, asn1_context& ctx, const TestMessage& m)
{
    s.message.put(ctx, m.extra.has_value());
    s.id.put(ctx, (i32)m.id);
    s.flag.put(ctx, m.flag);
    s.name.put(ctx, m.name.data(), (u32)m.name.size());
    if (m.note) s.note.put(ctx, m.note->data(), (u32)m.note->size());
    s.kind.put(ctx, (i32)m.kind);
    s.body.put(ctx, m.body);
    if (m.body == 0) s.number.put(ctx, (i32)m.number);
    if (m.body == 1) s.text.put(ctx, m.bodyText.data(), (u32)m.bodyText.size());
    if (m.body == 2) s.empty.put(ctx);
    if (m.body == 3) s.data.put(ctx, m.bodyText.data(), (u32)m.bodyText.size());
    s.items.put_count(ctx, (u32)m.items.size());
    u32 outer = s.items.enter(ctx);
    for (u32 i = 0; i < m.items.size(); i++) {
        s.items.select(ctx, outer, i);
        s.item.put(ctx);
        s.code.put(ctx, (i32)m.items[i].code);
        if (m.items[i].value) s.value.put(ctx, m.items[i].value->data(), (u32)m.items[i].value->size());
    }
    s.items.leave(ctx, outer);
    if (!m.oid.empty()) {
        byte oid[ASN1_OID_MAX];
        asn1_oid_from_arcs(oid, sizeof(oid), (unsigned)m.oid.size(), m.oid.data());
        s.oid.put(ctx, oid);
    }
    if (m.bitBytes) s.bits.put(ctx, m.bitBytes->data(), m.bitCount);
    if (m.extra) s.extra.put(ctx, (i32)*m.extra);
}

inline std::string GetText(const asn1_octets& t, const asn1_context& ctx)
{
    u32 n = 0;
    const byte* p = t.get(ctx, &n);
    return p ? std::string((const char*)p, n) : std::string();
}

inline TestMessage GetMessage(const TestSchema& s, asn1_context& ctx)
{
    TestMessage m;
    m.id = (u32)s.id.get(ctx);
    m.flag = s.flag.get(ctx);
    m.name = GetText(s.name, ctx);
    if (s.note.present(ctx)) m.note = GetText(s.note, ctx);
    m.kind = (u32)s.kind.get(ctx);
    m.body = s.body.get(ctx);
    if (m.body == 0) m.number = (u32)s.number.get(ctx);
    if (m.body == 1) m.bodyText = GetText(s.text, ctx);
    if (m.body == 3) m.bodyText = GetText(s.data, ctx);
    u32 n = s.items.count(ctx);
    u32 outer = s.items.enter(ctx);
    for (u32 i = 0; i < n; i++) {
        s.items.select(ctx, outer, i);
        TestItem item;
        item.code = (u32)s.code.get(ctx);
        if (s.value.present(ctx)) item.value = GetText(s.value, ctx);
        m.items.push_back(item);
    }
    s.items.leave(ctx, outer);
    if (const byte* oid = s.oid.get(ctx)) {
        u32 arcs[64];
        unsigned count = asn1_oid_decode(oid, arcs, 64);
        m.oid.assign(arcs, arcs + count);
    }
    u32 bits = 0;
    if (const byte* b = s.bits.get(ctx, &bits)) {
        m.bitBytes = std::vector<byte>(b, b + (bits + 7) / 8);
        m.bitCount = bits;
    }
    if (s.extra.present(ctx)) m.extra = (u32)s.extra.get(ctx);
    return m;
}
