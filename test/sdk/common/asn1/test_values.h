#pragma once
// Values of the test schema's Message that reach every constraint edge: sizes at their lower
// and upper bounds, numbers at both ends of their ranges, each alternative, the extension
// value of Kind, absent and present optional members, and the extension member.
#include <string>
#include <vector>

#include "test/sdk/common/asn1/test_schema.h"

struct TestCase {
    const char* label;
    TestMessage value;
};

inline std::vector<TestCase> TestMessages()
{
    std::vector<TestCase> cases;
    TestMessage m;
    m.id = 0;
    m.name = "a";
    m.body = 0;
    cases.push_back({"lower_edges", m});

    m = TestMessage();
    m.id = 65535;
    m.flag = true;
    m.name = std::string(16, 'z');
    m.note = std::string(255, 'n');
    m.kind = 2;
    m.body = 0;
    m.number = 1023;
    for (u32 i = 0; i < 7; i++) m.items.push_back({7 - i, i % 2 ? std::optional<std::string>() : std::string(i, 'v')});
    m.items[0].value = std::string(8, 'w');
    m.oid = {2, 999, 4294967295u};
    m.bitBytes = std::vector<byte>{0xA5, 0x5A};
    m.bitCount = 16;
    m.extra = 255;
    cases.push_back({"upper_edges", m});

    m = TestMessage();
    m.id = 300;
    m.name = "Hello";
    m.note = "";
    m.kind = 3;  // the extension value
    m.body = 1;
    m.bodyText = std::string(31, 't');
    m.items = {{0, std::string()}};
    m.oid = {1, 2, 840, 113549, 1, 1, 11};
    m.bitBytes = std::vector<byte>{};
    m.bitCount = 0;
    m.extra = 0;
    cases.push_back({"extension_values", m});

    m = TestMessage();
    m.id = 128;
    m.flag = true;
    m.name = "Mixed-Case.1";
    m.kind = 1;
    m.body = 2;
    m.items = {{5, std::string("ab")}, {6, std::optional<std::string>()}};
    m.bitBytes = std::vector<byte>{0xAB, 0xC8};
    m.bitCount = 13;
    cases.push_back({"null_alternative_odd_bits", m});

    m = TestMessage();
    m.id = 32767;
    m.name = "data";
    m.body = 3;  // the extension alternative
    m.bodyText = "12345678";
    m.oid = {2, 39, 127, 128, 16383, 16384, 268435455, 268435456};
    cases.push_back({"extension_alternative", m});

    m = TestMessage();
    m.id = 1;
    m.name = "e";
    m.body = 3;
    m.bodyText = "";
    m.bitBytes = std::vector<byte>{0x80};
    m.bitCount = 1;
    cases.push_back({"empty_extension_alternative", m});
    return cases;
}
