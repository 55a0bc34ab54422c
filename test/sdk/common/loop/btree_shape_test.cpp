// The loop-based tree operations against a plain recursive form of the same algorithm: after every
// insert and removal the shapes (keys and counts at every position) must be equal and the same
// rotations made, for btree nodes and for the timer index's own nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sdk/common/loop/btree.h"
#include "sdk/common/loop/timer_index.h"

namespace {

// The rotations of one operation, as "L<key>" / "R<key>" of the new subtree root. The loop form
// balances a removal on the way down, the recursive one on the way back up, so the order may
// differ: the lists are compared sorted.
std::vector<std::string> rotations;

struct RecNode {
    explicit RecNode(int k) : key(k) {}
    int key;
    int count = 1;
    RecNode* left = nullptr;
    RecNode* right = nullptr;
};

int Size(const RecNode* t)
{
    return t ? t->count : 0;
}

RecNode* RotateRight(RecNode* t)
{
    RecNode* l = t->left;
    t->left = l->right;
    l->right = t;
    l->count = t->count;
    t->count = Size(t->left) + Size(t->right) + 1;
    rotations.push_back("R" + std::to_string(l->key));
    return l;
}

RecNode* RotateLeft(RecNode* t)
{
    RecNode* r = t->right;
    t->right = r->left;
    r->left = t;
    r->count = t->count;
    t->count = Size(t->left) + Size(t->right) + 1;
    rotations.push_back("L" + std::to_string(r->key));
    return r;
}

// A single rotation when the outer grandchild outweighs the other side, a double one when the
// inner grandchild does.
RecNode* RotateRightIfNeeded(RecNode* t)
{
    RecNode* l = t->left;
    if (!l) return t;
    int a = Size(t->right);
    if (Size(l->left) > a) return RotateRight(t);
    if (Size(l->right) > a) {
        t->left = RotateLeft(l);
        return RotateRight(t);
    }
    return t;
}

RecNode* RotateLeftIfNeeded(RecNode* t)
{
    RecNode* r = t->right;
    if (!r) return t;
    int a = Size(t->left);
    if (Size(r->right) > a) return RotateLeft(t);
    if (Size(r->left) > a) {
        t->right = RotateRight(r);
        return RotateLeft(t);
    }
    return t;
}

RecNode* Put(RecNode* t, RecNode* n, int added)
{
    if (!t) return n;
    if (n->key < t->key) {
        t->left = Put(t->left, n, added);
        t->count += added;
        return RotateRightIfNeeded(t);
    }
    t->right = Put(t->right, n, added);
    t->count += added;
    return RotateLeftIfNeeded(t);
}

RecNode* Get(RecNode* t, RecNode* n)
{
    if (t == n) {
        RecNode* l = n->left;
        RecNode* r = n->right;
        RecNode* merged = l ? l : r;
        if (l && r) merged = l->count > r->count ? Put(r, l, l->count) : Put(l, r, r->count);
        n->left = n->right = nullptr;
        n->count = 1;
        return merged;
    }
    if (n->key < t->key) {
        t->left = Get(t->left, n);
        t->count--;
        return RotateLeftIfNeeded(t);
    }
    t->right = Get(t->right, n);
    t->count--;
    return RotateRightIfNeeded(t);
}

// Pre-order "key/count" with "-" for missing children; Key reads a node's key.
template <class Node, class Key> void Shape(const Node* t, Key key, std::string* out)
{
    if (!t) {
        *out += "-";
        return;
    }
    *out += std::to_string(key(t)) + "/" + std::to_string(t->count) + "(";
    Shape(t->left, key, out);
    *out += ",";
    Shape(t->right, key, out);
    *out += ")";
}

struct HookedNode : btree {
    explicit HookedNode(int k) : key(k) {}
    int compare(const btree* other) const override
    {
        int o = static_cast<const HookedNode*>(other)->key;
        return (o > key) - (o < key);
    }
    void rotated_left() override { rotations.push_back("L" + std::to_string(key)); }
    void rotated_right() override { rotations.push_back("R" + std::to_string(key)); }
    int key;
};

std::vector<std::string> TakeRotations()
{
    std::vector<std::string> r;
    r.swap(rotations);
    std::sort(r.begin(), r.end());
    return r;
}

TEST(BtreeShape, LoopFormsMatchRecursiveForm)
{
    const int keySpace = 1000;
    std::vector<std::unique_ptr<RecNode>> rec;
    std::vector<std::unique_ptr<HookedNode>> hooked;
    std::vector<std::unique_ptr<ITimer>> owners;
    for (int k = 0; k < keySpace; k++) {
        rec.push_back(std::make_unique<RecNode>(k));
        hooked.push_back(std::make_unique<HookedNode>(k));
        owners.push_back(std::make_unique<ITimer>(nullptr, nullptr));
    }
    std::vector<TimerIndexNode*> indexed(keySpace, nullptr);
    TimerIndexNodes pool;
    RecNode* recRoot = nullptr;
    btree* root = nullptr;
    TimerIndexNode* indexRoot = nullptr;
    std::vector<bool> in(keySpace, false);
    int size = 0;
    size_t rotationsSeen = 0;
    std::mt19937 rng(7);
    for (int step = 0; step < 20000; step++) {
        // Grow, shrink and churn in turn; now and then a run of ascending keys, as timers of one
        // period are started.
        unsigned phase = (step / 4000) % 3;
        unsigned insertPercent = phase == 0 ? 75 : phase == 1 ? 25 : 50;
        int k = step % 97 < 10 ? (step * 13) % keySpace : (int)(rng() % keySpace);
        bool insert = rng() % 100 < insertPercent;
        if (insert) {
            // The index is asked with a place also for keys it holds: nothing may change then.
            TimerIndexNode* n = pool.Take(owners[k].get(), (u32)k);
            TimerIndexTree::btree_place place;
            indexRoot = TimerIndexTree::btree_put(indexRoot, n, &place);
            if (in[k]) {
                EXPECT_EQ(place.equal, indexed[k]);
                pool.Give(n);
                continue;
            }
            EXPECT_EQ(place.equal, nullptr);
            indexed[k] = n;
            recRoot = Put(recRoot, rec[k].get(), 1);
            std::vector<std::string> want = TakeRotations();
            rotationsSeen += want.size();
            root = btree::btree_put(root, hooked[k].get());
            EXPECT_EQ(TakeRotations(), want) << "put " << k << " at step " << step;
            in[k] = true;
            size++;
        }
        else {
            if (!size) continue;
            while (!in[k]) k = (k + 1) % keySpace;
            recRoot = Get(recRoot, rec[k].get());
            std::vector<std::string> want = TakeRotations();
            rotationsSeen += want.size();
            root = btree::btree_get(root, hooked[k].get());
            EXPECT_EQ(TakeRotations(), want) << "get " << k << " at step " << step;
            indexRoot = TimerIndexTree::btree_get(indexRoot, indexed[k]);
            EXPECT_EQ(indexed[k]->count, 1);
            pool.Give(indexed[k]);
            indexed[k] = nullptr;
            in[k] = false;
            size--;
        }
        std::string want, got, gotIndex;
        Shape(recRoot, [](const RecNode* n) { return n->key; }, &want);
        Shape(static_cast<const btree*>(root), [](const btree* n) { return static_cast<const HookedNode*>(n)->key; }, &got);
        Shape(indexRoot, [](const TimerIndexNode* n) { return (int)n->key; }, &gotIndex);
        ASSERT_EQ(got, want) << "step " << step;
        ASSERT_EQ(gotIndex, want) << "step " << step;
    }
    EXPECT_GT(rotationsSeen, 1000u);
}

}  // namespace
