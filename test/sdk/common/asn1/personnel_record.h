#pragma once
// The personnel record of the examples of X.691's annex, as descriptors: unconstrained (the
// first example) or with the size and alphabet constraints of the second. A SET is coded as a
// SEQUENCE of its components in tag order (name, number, title, dateOfHire, nameOfSpouse,
// children), as the packed encoding does.
#include <string>

#include "sdk/common/asn1/asn1_types.h"

struct PersonnelRecord {
    explicit PersonnelRecord(bool constrained)
        : givenName(&ids, "givenName", constrained ? 1 : 0, constrained ? 64 : 0, constrained ? 6 : 0, 8, nullptr),
          initial(&ids, "initial", constrained ? 1 : 0, constrained ? 1 : 0, 0, 8, nullptr),
          familyName(&ids, "familyName", constrained ? 1 : 0, constrained ? 64 : 0, constrained ? 6 : 0, 8, nullptr),
          name(&ids, "name", 0, 3, nameMembers, nullptr),
          number(&ids, "number"),
          title(&ids, "title", 0, 0, 0, 8, nullptr),
          dateOfHire(&ids, "dateOfHire", constrained ? 8 : 0, constrained ? 8 : 0, 0, constrained ? 4 : 8,
                     constrained ? "0123456789" : nullptr),
          childGiven(&ids, "givenName", constrained ? 1 : 0, constrained ? 64 : 0, constrained ? 6 : 0, 8, nullptr),
          childInitial(&ids, "initial", constrained ? 1 : 0, constrained ? 1 : 0, 0, 8, nullptr),
          childFamily(&ids, "familyName", constrained ? 1 : 0, constrained ? 64 : 0, constrained ? 6 : 0, 8, nullptr),
          childName(&ids, "name", 0, 3, childNameMembers, nullptr),
          dateOfBirth(&ids, "dateOfBirth", constrained ? 8 : 0, constrained ? 8 : 0, 0, constrained ? 4 : 8,
                      constrained ? "0123456789" : nullptr),
          child(&ids, "child", 0, 2, childMembers, nullptr),
          children(&ids, "children", 0, 0, child),
          spouseGiven(&ids, "givenName", constrained ? 1 : 0, constrained ? 64 : 0, constrained ? 6 : 0, 8, nullptr),
          spouseInitial(&ids, "initial", constrained ? 1 : 0, constrained ? 1 : 0, 0, 8, nullptr),
          spouseFamily(&ids, "familyName", constrained ? 1 : 0, constrained ? 64 : 0, constrained ? 6 : 0, 8, nullptr),
          nameOfSpouse(&ids, "nameOfSpouse", 0, 3, spouseMembers, nullptr),
          record(&ids, "record", 0, 6, recordMembers, recordFlags)
    {
    }

    u16 ids = 0;
    const asn1* nameMembers[3] = {&givenName, &initial, &familyName};
    const asn1* childNameMembers[3] = {&childGiven, &childInitial, &childFamily};
    const asn1* childMembers[2] = {&childName, &dateOfBirth};
    const asn1* spouseMembers[3] = {&spouseGiven, &spouseInitial, &spouseFamily};
    const asn1* recordMembers[6] = {&name, &number, &title, &dateOfHire, &nameOfSpouse, &children};
    const byte recordFlags[6] = {0, 0, 0, 0, 0, ASN1_OPTIONAL};  // children has a default
    asn1_ia5_string givenName, initial, familyName;
    asn1_sequence name;
    asn1_ints number;
    asn1_ia5_string title, dateOfHire;
    asn1_ia5_string childGiven, childInitial, childFamily;
    asn1_sequence childName;
    asn1_ia5_string dateOfBirth;
    asn1_sequence child;
    asn1_sequence_of children;
    asn1_ia5_string spouseGiven, spouseInitial, spouseFamily;
    asn1_sequence nameOfSpouse;
    asn1_sequence record;

    static void PutText(asn1_context& ctx, const asn1_octets& t, const char* s)
    {
        t.put(ctx, s, (u32)std::char_traits<char>::length(s));
    }

    // The annex's value: John P Smith, director, number 51, and his family.
    void PutExample(asn1_context& ctx) const
    {
        record.put(ctx);
        name.put(ctx);
        PutText(ctx, givenName, "John");
        PutText(ctx, initial, "P");
        PutText(ctx, familyName, "Smith");
        number.put(ctx, 51);
        PutText(ctx, title, "Director");
        PutText(ctx, dateOfHire, "19710917");
        nameOfSpouse.put(ctx);
        PutText(ctx, spouseGiven, "Mary");
        PutText(ctx, spouseInitial, "T");
        PutText(ctx, spouseFamily, "Smith");
        const char* kids[2][4] = {{"Ralph", "T", "Smith", "19571111"}, {"Susan", "B", "Jones", "19590717"}};
        children.put_count(ctx, 2);
        u32 outer = children.enter(ctx);
        for (u32 i = 0; i < 2; i++) {
            children.select(ctx, outer, i);
            child.put(ctx);
            childName.put(ctx);
            PutText(ctx, childGiven, kids[i][0]);
            PutText(ctx, childInitial, kids[i][1]);
            PutText(ctx, childFamily, kids[i][2]);
            PutText(ctx, dateOfBirth, kids[i][3]);
        }
        children.leave(ctx, outer);
    }
};
