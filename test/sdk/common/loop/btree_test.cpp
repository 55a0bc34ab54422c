#include "sdk/common/loop/btree.h"
#include "sdk/common/loop/btree_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {

struct IntNode : btree {
    explicit IntNode(int k) : key(k) {}
    int compare_key(const void* k) const override
    {
        int other = *(const int*)k;
        return (other > key) - (other < key);
    }
    int compare(const btree* other) const override
    {
        int o = static_cast<const IntNode*>(other)->key;
        return (o > key) - (o < key);
    }
    int key;
};

int KeyOf(const btree* n)
{
    return static_cast<const IntNode*>(n)->key;
}

// Checks count = 1 + children's counts and the key order below t; returns the depth.
int CheckSubtree(const btree* t, const int* low, const int* high, int* count)
{
    if (!t) {
        *count = 0;
        return 0;
    }
    int k = KeyOf(t);
    if (low) { EXPECT_LT(*low, k); }
    if (high) { EXPECT_GT(*high, k); }
    int cl, cr;
    int dl = CheckSubtree(t->left, low, &k, &cl);
    int dr = CheckSubtree(t->right, &k, high, &cr);
    EXPECT_EQ(t->count, 1 + cl + cr) << "at key " << k;
    *count = t->count;
    return 1 + std::max(dl, dr);
}

int CheckTree(const btree* root, int expectedSize)
{
    int count;
    int depth = CheckSubtree(root, nullptr, nullptr, &count);
    EXPECT_EQ(count, expectedSize);
    return depth;
}

std::vector<int> InOrder(btree* root)
{
    std::vector<int> keys;
    for (btree* n = btree::btree_first(root); n;) {
        int k = KeyOf(n);
        keys.push_back(k);
        n = btree::btree_find_next(root, &k);
    }
    return keys;
}

TEST(Btree, AscendingInsertKeepsCountsAndOrder)
{
    std::vector<std::unique_ptr<IntNode>> nodes;
    btree* root = nullptr;
    for (int k = 1; k <= 1000; k++) {
        nodes.push_back(std::make_unique<IntNode>(k));
        root = btree::btree_put(root, nodes.back().get());
    }
    int depth = CheckTree(root, 1000);
    EXPECT_LE(depth, 20);
    std::vector<int> keys = InOrder(root);
    ASSERT_EQ(keys.size(), 1000u);
    for (int k = 1; k <= 1000; k++) EXPECT_EQ(keys[k - 1], k);
}

// Alternating ends (largest, smallest, next largest, ...) must not build a chain: its depth would
// be the tree's size and the recursive insert would run out of stack on large trees.
TEST(Btree, AlternatingInsertStaysShallow)
{
    const int n = 4000;
    std::vector<std::unique_ptr<IntNode>> nodes;
    btree* root = nullptr;
    for (int i = 0; i < n; i++) {
        nodes.push_back(std::make_unique<IntNode>(i % 2 ? i / 2 : n - 1 - i / 2));
        root = btree::btree_put(root, nodes.back().get());
    }
    EXPECT_LE(CheckTree(root, n), 24);
    for (int i = 0; i < n; i += 2) root = btree::btree_get(root, nodes[i].get());
    EXPECT_LE(CheckTree(root, n / 2), 24);
}

TEST(Btree, RemovingRootOfSmallTrees)
{
    IntNode a(1), b(2);
    btree* root = btree::btree_put(nullptr, &a);
    root = btree::btree_put(root, &b);
    btree* oldRoot = root;
    btree* other = oldRoot == &a ? (btree*)&b : (btree*)&a;
    root = btree::btree_get(root, oldRoot);
    EXPECT_EQ(root, other);
    EXPECT_EQ(root->count, 1);
    EXPECT_EQ(oldRoot->count, 1);
    EXPECT_EQ(oldRoot->left, nullptr);
    EXPECT_EQ(oldRoot->right, nullptr);

    root = btree::btree_get(root, other);
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(other->count, 1);
    EXPECT_EQ(other->left, nullptr);
    EXPECT_EQ(other->right, nullptr);
}

TEST(Btree, FindNextAndNextOrEqual)
{
    std::vector<std::unique_ptr<IntNode>> nodes;
    btree* root = nullptr;
    for (int k : {10, 20, 30, 40, 50}) {
        nodes.push_back(std::make_unique<IntNode>(k));
        root = btree::btree_put(root, nodes.back().get());
    }
    struct Case {
        int key;
        int next;         // 0: none
        int nextOrEqual;  // 0: none
        int found;        // 0: none
    } cases[] = {
        {5, 10, 10, 0},  {10, 20, 10, 10}, {25, 30, 30, 0},
        {40, 50, 40, 40}, {50, 0, 50, 50},   {55, 0, 0, 0},
    };
    for (const Case& c : cases) {
        btree* n = btree::btree_find_next(root, &c.key);
        EXPECT_EQ(n ? KeyOf(n) : 0, c.next) << c.key;
        n = btree::btree_find_next_or_equal(root, &c.key);
        EXPECT_EQ(n ? KeyOf(n) : 0, c.nextOrEqual) << c.key;
        n = btree::btree_find(root, &c.key);
        EXPECT_EQ(n ? KeyOf(n) : 0, c.found) << c.key;
    }
    EXPECT_EQ(KeyOf(btree::btree_find_next(root, nullptr)), 10);
    EXPECT_EQ(KeyOf(btree::btree_find_next_or_equal(root, nullptr)), 10);
    EXPECT_EQ(btree::btree_first(nullptr), nullptr);
    int k = 1;
    EXPECT_EQ(btree::btree_find_next(nullptr, &k), nullptr);
    EXPECT_EQ(btree::btree_find(nullptr, &k), nullptr);
}

// Without its own compare_key a subclass is searched with nodes as keys.
TEST(Btree, DefaultKeyIsANode)
{
    struct Plain : btree {
        explicit Plain(int k) : key(k) {}
        int compare(const btree* other) const override
        {
            int o = static_cast<const Plain*>(other)->key;
            return (o > key) - (o < key);
        }
        int key;
    };
    Plain a(1), b(2), c(3), probe(2), between(0);
    btree* root = nullptr;
    for (Plain* p : {&c, &a, &b}) root = btree::btree_put(root, p);
    EXPECT_EQ(btree::btree_find(root, &probe), &b);
    EXPECT_EQ(btree::btree_find_next(root, &b), &c);
    EXPECT_EQ(btree::btree_find_next(root, &c), nullptr);
    EXPECT_EQ(btree::btree_find_next_or_equal(root, &between), &a);
}

// Removal merges the children by inserting a whole subtree: the merged tree must stay sound.
TEST(Btree, PutAcceptsWholeSubtree)
{
    std::vector<std::unique_ptr<IntNode>> nodes;
    btree* low = nullptr;
    btree* high = nullptr;
    for (int k = 0; k < 50; k++) {
        nodes.push_back(std::make_unique<IntNode>(k));
        low = btree::btree_put(low, nodes.back().get());
        nodes.push_back(std::make_unique<IntNode>(100 + k));
        high = btree::btree_put(high, nodes.back().get());
    }
    btree* root = btree::btree_put(high, low);
    CheckTree(root, 100);
    EXPECT_EQ(KeyOf(btree::btree_first(root)), 0);
}

// A tree deeper than the operations keep in one frame (a chain of 200 nodes, as whole-subtree
// inserts may produce): inserting at its far end and removing from deep inside stay sound.
TEST(Btree, DeepChain)
{
    const int n = 200;
    std::vector<std::unique_ptr<IntNode>> nodes;
    for (int k = 0; k < n; k++) nodes.push_back(std::make_unique<IntNode>(k * 2));
    for (int k = 0; k < n; k++) {
        nodes[k]->right = k + 1 < n ? nodes[k + 1].get() : nullptr;
        nodes[k]->count = n - k;
    }
    btree* root = nodes[0].get();
    ASSERT_EQ(CheckTree(root, n), n);

    IntNode last(2 * n), middle(n + 1);
    root = btree::btree_put(root, &last);
    CheckTree(root, n + 1);
    root = btree::btree_put(root, &middle);
    CheckTree(root, n + 2);
    for (int k = n - 1; k >= 0; k -= 3) {
        root = btree::btree_get(root, nodes[k].get());
        EXPECT_EQ(nodes[k]->count, 1);
    }
    int left = n + 2 - (n + 2) / 3;
    CheckTree(root, left);
    std::vector<int> keys = InOrder(root);
    ASSERT_EQ((int)keys.size(), left);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(btree::btree_find(root, &middle.key), &middle);
}

// Random inserts, removals and look-ups against std::set, with every count checked after
// every operation.
TEST(Btree, RandomisedAgainstStdSet)
{
    const int keySpace = 3000;
    std::vector<std::unique_ptr<IntNode>> nodes;
    for (int k = 0; k < keySpace; k++) nodes.push_back(std::make_unique<IntNode>(k));
    std::vector<bool> inTree(keySpace, false);
    std::set<int> ref;
    btree* root = nullptr;
    std::mt19937 rng(12345);
    int maxDepth = 0;
    for (int step = 0; step < 30000; step++) {
        int k = (int)(rng() % keySpace);
        // Phases that grow, then shrink, then churn the tree.
        unsigned phase = (step / 5000) % 3;
        unsigned insertPercent = phase == 0 ? 80 : phase == 1 ? 25 : 50;
        if (rng() % 100 < insertPercent) {
            if (!inTree[k]) {
                root = btree::btree_put(root, nodes[k].get());
                inTree[k] = true;
                ref.insert(k);
            }
        }
        else if (!ref.empty()) {
            auto it = ref.lower_bound(k);
            if (it == ref.end()) it = ref.begin();
            int victim = *it;
            root = btree::btree_get(root, nodes[victim].get());
            inTree[victim] = false;
            ref.erase(it);
            EXPECT_EQ(nodes[victim]->count, 1);
            EXPECT_EQ(nodes[victim]->left, nullptr);
            EXPECT_EQ(nodes[victim]->right, nullptr);
        }
        maxDepth = std::max(maxDepth, CheckTree(root, (int)ref.size()));

        int probe = (int)(rng() % (keySpace + 2)) - 1;
        btree* f = btree::btree_find(root, &probe);
        EXPECT_EQ(f != nullptr, ref.count(probe) == 1);
        if (f) { EXPECT_EQ(KeyOf(f), probe); }
        auto lb = ref.lower_bound(probe);
        btree* ne = btree::btree_find_next_or_equal(root, &probe);
        EXPECT_EQ(ne ? KeyOf(ne) : -100, lb == ref.end() ? -100 : *lb);
        auto ub = ref.upper_bound(probe);
        btree* nx = btree::btree_find_next(root, &probe);
        EXPECT_EQ(nx ? KeyOf(nx) : -100, ub == ref.end() ? -100 : *ub);
        if (testing::Test::HasFailure()) break;
    }
    EXPECT_EQ(InOrder(root), std::vector<int>(ref.begin(), ref.end()));
    // Balanced enough to keep a few thousand nodes well below linear depth.
    EXPECT_LE(maxDepth, 40);
}

// The loop's timer index puts with a place (one descent for search, neighbours and insertion),
// also with another node of a key already there; against std::set, the tree checked every step.
TEST(Btree, PutWithPlaceAgainstStdSet)
{
    using ops = btree_ops<IntNode>;
    const int keySpace = 2000;
    // Two nodes per key: the one in the tree and a spare put with the same key.
    std::vector<std::unique_ptr<IntNode>> nodes[2];
    for (auto& v : nodes)
        for (int k = 0; k < keySpace; k++) v.push_back(std::make_unique<IntNode>(k));
    std::vector<int> inTree(keySpace, -1);  // which of the two nodes, -1 for none
    std::set<int> ref;
    btree* root = nullptr;
    std::mt19937 rng(99);
    for (int step = 0; step < 20000; step++) {
        int k = (int)(rng() % keySpace);
        unsigned r = rng() % 100;
        if (r < 50) {
            int which = inTree[k] < 0 ? 0 : 1 - inTree[k];
            btree_place place;
            root = ops::btree_put(root, nodes[which][k].get(), &place);
            auto ub = ref.upper_bound(k);
            EXPECT_EQ(place.next ? KeyOf(place.next) : -1, ub == ref.end() ? -1 : *ub) << "step " << step;
            if (inTree[k] >= 0) {
                EXPECT_EQ(place.equal, nodes[inTree[k]][k].get());
            }
            else {
                EXPECT_EQ(place.equal, nullptr);
                auto lb = ref.lower_bound(k);
                EXPECT_EQ(place.prev ? KeyOf(place.prev) : -1, lb == ref.begin() ? -1 : *std::prev(lb)) << "step " << step;
                inTree[k] = which;
                ref.insert(k);
            }
        }
        else if (inTree[k] >= 0) {
            root = ops::btree_get(root, nodes[inTree[k]][k].get());
            inTree[k] = -1;
            ref.erase(k);
        }
        CheckTree(root, (int)ref.size());
        if (testing::Test::HasFailure()) break;
    }
    EXPECT_EQ(InOrder(root), std::vector<int>(ref.begin(), ref.end()));
}

TEST(BtreeDeathTest, DuplicateKeyAndMissingNodeAssert)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    IntNode a(1), b(1), c(2);
    btree* root = btree::btree_put(nullptr, &a);
    EXPECT_DEATH(btree::btree_put(root, &b), "ASSERT: btree-put \\(btree_put:");
    EXPECT_DEATH(btree::btree_get(root, &c), "ASSERT: btree-get \\(btree_get:");
    EXPECT_DEATH(btree::btree_get(nullptr, &c), "ASSERT: btree-get");
}

}  // namespace
