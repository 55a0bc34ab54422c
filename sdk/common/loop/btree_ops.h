#pragma once
// The tree algorithms behind btree, written once for any node layout. Traits gives the node type
// (a count and left/right links of its own type), the comparisons, the rotation hooks and a node
// with count 0 standing for a missing child:
//   using Node = ...;
//   static int compare(const Node* t, const Node* n);           // as btree::compare, n against t
//   static int compare_key(const Node* t, const void* key);     // as btree::compare_key
//   static void rotated_left(Node* t), rotated_right(Node* t);
//   static const Node* none();
// btree_ops<Derived> runs them on btree nodes with Derived's comparisons: btree's own operations
// use Derived = btree and so compare through the virtual functions; a class that marks compare,
// compare_key and the hooks final gets direct, inlinable calls. An index that keeps its nodes
// apart from the indexed objects brings its own Traits.
//
// Insert and remove run in loops, not recursively. The balance checks take the sizes they need
// from the counts along the search path: in a large tree the nodes off the path are mostly not in
// the cache, and in a small one a branch on the way the path went is a coin toss. A removal
// balances each node on its way down (see get_below); an insert notes the links it passes and
// balances on the way back up.
#include "sdk/common/log/debug_assert.h"
#include "sdk/common/loop/btree.h"

#include <algorithm>
#include <cstdint>

// Stands for a missing btree child where a count is read without a branch: its count is 0.
extern const btree& btree_no_node;

// Where a put found its place: the node of an equal key (then nothing was inserted), the first
// node after the key and, when the key was not there, the last node before it.
template <class Node> struct btree_place_of {
    Node* equal = nullptr;
    Node* next = nullptr;
    Node* prev = nullptr;
};
using btree_place = btree_place_of<btree>;

template <class Traits> class btree_tree {
public:
    using Node = typename Traits::Node;
    using btree = Node;  // the algorithms below read as for btree nodes
    using btree_place = btree_place_of<Node>;

    static btree* btree_find(btree* t, const void* key)
    {
        while (t) {
            prefetch_children(t);
            int c = Traits::compare_key(t, key);
            if (c == 0) return t;
            t = *child_link(t, c < 0);
        }
        return nullptr;
    }

    static btree* btree_first(btree* t)
    {
        if (!t) return nullptr;
        while (t->left) t = t->left;
        return t;
    }

    // First node whose key is after key (or not before it, with orEqual); a null key gives the
    // first node.
    static btree* find_next(btree* t, const void* key, bool orEqual)
    {
        if (!key) return btree_first(t);
        btree* candidate = nullptr;
        while (t) {
            prefetch_children(t);
            int c = Traits::compare_key(t, key);
            if (c == 0) {
                if (orEqual) return t;
                return t->right ? btree_first(t->right) : candidate;
            }
            candidate = pick(c < 0, t, candidate);
            t = *child_link(t, c < 0);
        }
        return candidate;
    }

    // Inserts n (a lone node or a whole subtree). An equal key is a programming error unless
    // place is given: then the tree stays as it is and place tells the node of that key. Either
    // way place gets the first node after n's key, so a search and an insertion cost one descent.
    static btree* btree_put(btree* root, btree* n, btree_place* place = nullptr)
    {
        // n's count is taken before the descent: a whole subtree n may itself be rotated below,
        // which changes its count.
        auto where = [n](btree* t) { return Traits::compare(t, n); };
        // Without a place the walk down keeps no note of it, which keeps its way free of branches.
        if (place) put_below<true>(&root, n, n->count, place, where);
        else if (!put_below<false>(&root, n, n->count, nullptr, where)) ASSERT("btree-put");
        return root;
    }

    static btree* btree_get(btree* root, btree* n)
    {
        if (!get_below(&root, n)) ASSERT("btree-get");
        return root;
    }

private:
    // One frame of put_below holds the links of this many levels; a deeper tree goes on in a
    // nested call, so no bound on the depth is assumed.
    static constexpr int pathChunk = 64;

    static int size_of(const btree* t) { return t ? t->count : 0; }

    // a when cond, else b, computed without a branch: which way a walk goes at a node is a coin
    // toss for the branch predictor, and the compilers turn a plain ?: here into a jump.
    template <class T> static T* pick(bool cond, T* a, T* b)
    {
#if defined(__x86_64__)
        asm("testb %2, %2\n\tcmovnz %1, %0" : "+r"(b) : "r"(a), "q"(cond) : "cc");
        return b;
#else
        uintptr_t m = (uintptr_t)0 - (uintptr_t)cond;
        return (T*)(((uintptr_t)a & m) | ((uintptr_t)b & ~m));
#endif
    }
    // The link a walk follows from t: the left one when goLeft.
    static btree** child_link(btree* t, bool goLeft) { return pick(goLeft, &t->left, &t->right); }

    // Both children are fetched while the comparison at t runs, so the next step's node is on
    // its way before the way is known.
    static void prefetch_children(const btree* t)
    {
        __builtin_prefetch(t->left);
        __builtin_prefetch(t->right);
    }

    static btree* rotate_right(btree* t)
    {
        btree* l = t->left;
        t->left = l->right;
        l->right = t;
        l->count = t->count;
        t->count = size_of(t->left) + size_of(t->right) + 1;
        Traits::rotated_right(l);
        return l;
    }

    static btree* rotate_left(btree* t)
    {
        btree* r = t->right;
        t->right = r->left;
        r->left = t;
        r->count = t->count;
        t->count = size_of(t->left) + size_of(t->right) + 1;
        Traits::rotated_left(r);
        return r;
    }

    // A rotation is made only when it narrows the difference between the two sides: a single one
    // when the outer grandchild outweighs the other side, a double one when the inner grandchild
    // does. Single rotations alone let an alternating insertion order (largest, smallest, next
    // largest, ...) build a chain as deep as the tree is large. a is |R|, which the caller knows
    // from the counts on the path.
    static btree* rotate_right_if_needed(btree* t, int a)
    {
        int c = t->count - 1 - a;
        if (c - 1 <= a) return t;  // neither grandchild can outweigh R
        btree* l = t->left;
        int outer = size_of(l->left);
        if (outer > a) return rotate_right(t);
        if (c - 1 - outer > a) {
            t->left = rotate_left(l);
            return rotate_right(t);
        }
        return t;
    }

    // The mirror image; a is |L|.
    static btree* rotate_left_if_needed(btree* t, int a)
    {
        int c = t->count - 1 - a;
        if (c - 1 <= a) return t;
        btree* r = t->right;
        int outer = size_of(r->right);
        if (outer > a) return rotate_left(t);
        if (c - 1 - outer > a) {
            t->right = rotate_right(r);
            return rotate_left(t);
        }
        return t;
    }

    // Puts n, which carries added nodes, below *link, going the way where(node) says at each node
    // (negative: left, positive: right). When where() gives 0 nothing changes, place (if given)
    // gets that node, and the result is false. place->next gets the first node after n's key.
    template <bool WithPlace, class Where>
    static bool put_below(btree** link, btree* n, int added, btree_place* place, Where where)
    {
        btree** path[pathChunk];
        int depth = 0;
        btree* after = nullptr;   // the last node passed on its left side
        btree* before = nullptr;  // the last node passed on its right side
        btree* t;
        while ((t = *link) && depth < pathChunk) {
            prefetch_children(t);
            int c = where(t);
            if (c == 0) {
                if (WithPlace) {
                    place->equal = t;
                    if (after) place->next = after;
                    if (t->right) place->next = btree_first(t->right);
                }
                return uncount(path, depth, added);
            }
            if constexpr (WithPlace) {
                after = pick(c < 0, t, after);
                before = pick(c > 0, t, before);
            }
            t->count += added;
            path[depth++] = link;
            link = child_link(t, c < 0);
        }
        // A deeper frame's own nodes passed come later and win.
        if (WithPlace && after) place->next = after;
        if (WithPlace && before) place->prev = before;
        if (!t) *link = n;
        else if (!put_below<WithPlace>(link, n, added, place, where)) return uncount(path, depth, added);
        rebalance_grown(path, depth, link);
        return true;
    }

    // Takes back the counts a put added on its way down when it finds the key present; false.
    static bool uncount(btree** const* path, int depth, int added)
    {
        while (depth > 0) (*path[--depth])->count -= added;
        return false;
    }

    // After an insert: the subtree at link, a link of the deepest node behind path[0..depth),
    // grew (the counts on the path are already final). At each node above it only the grown side can call for a rotation, and
    // does exactly when one of the grown child's children outweighs the other side. Their counts
    // follow from the counts along the path (the grown child's child on the path and the rest),
    // so the common case reads no node beside the path and takes no branch on the way it went.
    static void rebalance_grown(btree** const* path, int depth, btree** link)
    {
        int pathGrandchild = -1;  // count of the grown child's child on the path; -1: not known
        while (depth > 0) {
            btree** up = path[--depth];
            btree* t = *up;
            int c = (*link)->count;
            int a = t->count - 1 - c;
            int heavier = pathGrandchild < 0 ? c - 1 : std::max(pathGrandchild, c - 1 - pathGrandchild);
            pathGrandchild = c;
            if (heavier > a) {
                btree* r = link == &t->left ? rotate_right_if_needed(t, a) : rotate_left_if_needed(t, a);
                if (r != t) {
                    *up = r;
                    pathGrandchild = -1;  // the children of r are not the path's
                }
            }
            link = up;
        }
    }

    // Joins the children of n into one subtree, leaving n a lone node.
    static btree* merge_children(btree* n)
    {
        btree* l = n->left;
        btree* r = n->right;
        btree* merged = pick(l != nullptr, l, r);
        // The heavier side goes into the lighter one, so the descent runs along the lighter
        // subtree's inner edge. All of l sorts before all of r: the way down needs no comparison.
        if (l && r) {
            bool leftHeavier = l->count > r->count;
            btree* heavier = pick(leftHeavier, l, r);
            merged = pick(leftHeavier, r, l);
            int way = leftHeavier ? -1 : 1;
            put_below<false>(&merged, heavier, heavier->count, nullptr, [way](btree*) { return way; });
        }
        n->left = n->right = nullptr;
        n->count = 1;
        return merged;
    }

    // Takes n out of the subtree at *link; false when it is not there. Whether a node on the way
    // rotates depends only on the final count of its side toward n and on its other side, and its
    // rotation leaves the side toward n in place. So each node is balanced on the way down, as
    // soon as the count of its child toward n is final, with the same result as from the bottom
    // up, and no path needs to be kept.
    static bool get_below(btree** link, btree* n)
    {
        btree** above = nullptr;  // link of the node before t
        for (;;) {
            btree* t = *link;
            if (!t) return false;
            // Counted on the way down: a failed removal does not return.
            t->count -= 1;
            if (above) balance_shrunk(above, t);
            if (t == n) break;
            prefetch_children(t);
            above = link;
            link = child_link(t, Traits::compare(t, n) < 0);
        }
        *link = merge_children(n);
        return true;
    }

    // During a removal: t = *link has lost a node on the side of its child shrunk, whose count is
    // final. Only t's other side can call for a rotation, and does exactly when one of that
    // side's two children outweighs the shrunk side. Their counts add up to the other side's
    // count less one, so one child's count gives both, whichever it is: the way the path went
    // matters only once a rotation is due.
    static void balance_shrunk(btree** link, const btree* shrunk)
    {
        btree* t = *link;
        int a = shrunk->count;
        int c = t->count - 1 - a;
        // The child beside the path, found without a branch on the way the path went.
        btree* other = (btree*)((uintptr_t)t->left ^ (uintptr_t)t->right ^ (uintptr_t)shrunk);
        const btree* probe = pick<const btree>(c > 0, other, t);
        const btree* g = probe->left;
        int x = pick(g != nullptr, g, Traits::none())->count;
        if ((c - 1 > a) & (std::max(x, c - 1 - x) > a)) {
            *link = shrunk == t->left ? rotate_left_if_needed(t, a) : rotate_right_if_needed(t, a);
        }
    }
};

// btree nodes compared by Derived, a class derived from btree.
template <class Derived> struct btree_traits {
    using Node = btree;
    static int compare(const btree* t, const btree* n) { return static_cast<const Derived*>(t)->compare(n); }
    static int compare_key(const btree* t, const void* key) { return static_cast<const Derived*>(t)->compare_key(key); }
    static void rotated_left(btree* t) { static_cast<Derived*>(t)->rotated_left(); }
    static void rotated_right(btree* t) { static_cast<Derived*>(t)->rotated_right(); }
    static const btree* none() { return &btree_no_node; }
};

template <class Derived> using btree_ops = btree_tree<btree_traits<Derived>>;
