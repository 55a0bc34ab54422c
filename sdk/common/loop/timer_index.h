#pragma once
// The loop's index of distinct timer expiry keys. Its nodes are not the timers themselves but small
// nodes the loop keeps packed in blocks of its own: a walk down the index then reads one 32-byte
// node per level, many of them sharing cache lines, instead of one timer object per level wherever
// its owner happened to allocate it. The tree is btree's (same shapes, same rotations); each node
// refers to the timer that is the first of its key in the list.
#include <vector>

#include "sdk/common/base/types.h"
#include "sdk/common/loop/btree_ops.h"
#include "sdk/common/loop/timer.h"

struct alignas(32) TimerIndexNode {
    int count;  // nodes in the subtree rooted here
    u32 key;    // the expiry key of timer
    TimerIndexNode* left;
    TimerIndexNode* right;
    ITimer* timer;
};

// Stands for a missing child where a count is read without a branch: its count is 0.
extern const TimerIndexNode timerIndexNoNode;

struct TimerIndexTraits {
    using Node = TimerIndexNode;
    static int compare(const Node* t, const Node* n) { return ITimer::CompareKeys(t->key, n->key); }
    static int compare_key(const Node* t, const void* key) { return ITimer::CompareKeys(t->key, *(const u32*)key); }
    static void rotated_left(Node* t) { t->timer->rotated_left(); }
    static void rotated_right(Node* t) { t->timer->rotated_right(); }
    static const Node* none() { return &timerIndexNoNode; }
};

using TimerIndexTree = btree_tree<TimerIndexTraits>;

// Hands out index nodes; a returned node is the next one handed out, while it is likely cached.
class TimerIndexNodes {
public:
    TimerIndexNodes() = default;
    TimerIndexNodes(const TimerIndexNodes&) = delete;
    TimerIndexNodes& operator=(const TimerIndexNodes&) = delete;
    ~TimerIndexNodes();

    // A lone node (count 1, no children) for timer with key.
    TimerIndexNode* Take(ITimer* timer, u32 key)
    {
        if (!unused) AddBlock();
        TimerIndexNode* n = unused;
        unused = n->left;
        n->count = 1;
        n->key = key;
        n->left = n->right = nullptr;
        n->timer = timer;
        return n;
    }
    void Give(TimerIndexNode* n)
    {
        n->left = unused;
        unused = n;
    }

private:
    void AddBlock();

    TimerIndexNode* unused = nullptr;  // chained through left
    std::vector<TimerIndexNode*> blocks;
};
