#include "sdk/common/loop/vstd_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Item : vstd::listElement<Item> {
    explicit Item(int v) : value(v) {}
    int value;
};

// Walks both directions and checks every link and back-pointer.
std::vector<int> Contents(vstd::list<Item>& l)
{
    std::vector<int> forward;
    Item* prev = nullptr;
    for (Item* i = l.first; i; i = i->next) {
        EXPECT_EQ(i->list, &l);
        EXPECT_EQ(i->prev, prev);
        forward.push_back(i->value);
        prev = i;
    }
    EXPECT_EQ(l.last, prev);
    std::vector<int> backward;
    for (Item* i = l.last; i; i = i->prev) backward.insert(backward.begin(), i->value);
    EXPECT_EQ(forward, backward);
    return forward;
}

void ExpectUnlinked(const Item& i)
{
    EXPECT_EQ(i.list, nullptr);
    EXPECT_EQ(i.prev, nullptr);
    EXPECT_EQ(i.next, nullptr);
}

TEST(VstdList, PushBackMovesWithinAndBetweenLists)
{
    vstd::list<Item> l, other;
    Item a(1), b(2), c(3), d(4);
    l.push_back(&a);
    l.push_back(&b);
    l.push_back(&c);
    other.push_back(&d);

    l.push_back(&c);  // the tail again: unchanged
    EXPECT_EQ(Contents(l), (std::vector<int>{1, 2, 3}));
    l.push_back(&b);  // a middle element moves to the tail
    EXPECT_EQ(Contents(l), (std::vector<int>{1, 3, 2}));
    l.push_back(&a);  // the head moves to the tail
    EXPECT_EQ(Contents(l), (std::vector<int>{3, 2, 1}));
    other.push_back(&b);  // between lists
    EXPECT_EQ(Contents(l), (std::vector<int>{3, 1}));
    EXPECT_EQ(Contents(other), (std::vector<int>{4, 2}));
    other.push_front(&a);
    EXPECT_EQ(Contents(l), (std::vector<int>{3}));
    EXPECT_EQ(Contents(other), (std::vector<int>{1, 4, 2}));
    other.push_front(&a);  // the head again: unchanged
    EXPECT_EQ(Contents(other), (std::vector<int>{1, 4, 2}));
    other.push_front(&b);  // the tail to the head
    EXPECT_EQ(Contents(other), (std::vector<int>{2, 1, 4}));
}

TEST(VstdList, PushFrontIntoEmptyList)
{
    vstd::list<Item> l;
    Item a(1);
    l.push_front(&a);
    EXPECT_EQ(l.first, &a);
    EXPECT_EQ(l.last, &a);
    EXPECT_EQ(Contents(l), (std::vector<int>{1}));
}

TEST(VstdList, DestroyedListLeavesElementsUnlinkedAndReusable)
{
    Item a(1), b(2), c(3);
    {
        vstd::list<Item> l;
        l.push_back(&a);
        l.push_back(&b);
        l.push_back(&c);
    }
    ExpectUnlinked(a);
    ExpectUnlinked(b);
    ExpectUnlinked(c);
    vstd::list<Item> other;
    other.push_back(&c);
    other.push_back(&b);
    other.push_back(&a);
    EXPECT_EQ(Contents(other), (std::vector<int>{3, 2, 1}));
}

TEST(VstdList, DeletedElementsUnlinkThemselves)
{
    struct Case {
        int deleted;  // index of the element deleted
        std::vector<int> left;
    } cases[] = {{0, {2, 3}}, {1, {1, 3}}, {2, {1, 2}}};
    for (const Case& c : cases) {
        vstd::list<Item> l;
        Item* items[3] = {new Item(1), new Item(2), new Item(3)};
        for (Item* i : items) l.push_back(i);
        delete items[c.deleted];
        EXPECT_EQ(Contents(l), c.left) << c.deleted;
        for (int i = 0; i < 3; i++)
            if (i != c.deleted) delete items[i];
        EXPECT_EQ(l.first, nullptr);
        EXPECT_EQ(l.last, nullptr);
    }
    vstd::list<Item> l;
    Item* only = new Item(7);
    l.push_back(only);
    delete only;
    EXPECT_EQ(l.first, nullptr);
    EXPECT_EQ(l.last, nullptr);
}

TEST(VstdList, RemoveWhileIteratingAndOutsideAnyList)
{
    vstd::list<Item> l;
    std::vector<Item*> items;
    for (int v = 1; v <= 6; v++) {
        items.push_back(new Item(v));
        l.push_back(items.back());
    }
    // Delete the even ones while walking, taking the successor first.
    for (Item* i = l.first, *next; i; i = next) {
        next = i->next;
        if (i->value % 2 == 0) delete i;
    }
    EXPECT_EQ(Contents(l), (std::vector<int>{1, 3, 5}));
    for (Item* i = l.first, *next; i; i = next) {
        next = i->next;
        delete i;
    }
    Item lone(9);
    lone.remove();
    ExpectUnlinked(lone);
}

// A class in two lists at once derives once per list type.
TEST(VstdList, ElementInTwoListsThroughTwoBases)
{
    struct InFirst : vstd::listElement<InFirst> {};
    struct InSecond : vstd::listElement<InSecond> {};
    struct Node : InFirst, InSecond {};
    vstd::list<InFirst> l1;
    vstd::list<InSecond> l2;
    Node n1, n2;
    l1.push_back(&n1);
    l1.push_back(&n2);
    l2.push_back(&n2);
    l2.push_back(&n1);
    EXPECT_EQ(l1.first, static_cast<InFirst*>(&n1));
    EXPECT_EQ(l2.first, static_cast<InSecond*>(&n2));
    static_cast<InFirst&>(n1).remove();
    EXPECT_EQ(l1.first, static_cast<InFirst*>(&n2));
    EXPECT_EQ(l2.last, static_cast<InSecond*>(&n1));
}

}  // namespace
