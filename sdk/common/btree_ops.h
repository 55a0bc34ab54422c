#pragma once
// The tree algorithms behind btree, for nodes of type Node. btree's own operations use
// Node = btree and so compare through the virtual functions; an index on a hot path whose node
// class marks compare, compare_key and the rotation hooks final instantiates them with that class
// and gets direct, inlinable calls on the same algorithms.
//
// The rotation checks take the sizes they need from the nodes on the search path where they can:
// in a large tree the nodes off the path are mostly not in the cache.
#include <type_traits>

#include "sdk/common/btree.h"
#include "sdk/common/debug_assert.h"

// Where a put found its place: the node of an equal key (then nothing was inserted) and the first
// node after the key.
struct btree_place {
    btree* equal = nullptr;
    btree* next = nullptr;
};

template <class Node> class btree_ops {
public:
    static btree* btree_find(btree* t, const void* key)
    {
        while (t) {
            int c = N(t)->compare_key(key);
            if (c == 0) return t;
            t = c < 0 ? t->left : t->right;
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
            int c = N(t)->compare_key(key);
            if (c < 0) {
                candidate = t;
                t = t->left;
            }
            else if (c > 0) {
                t = t->right;
            }
            else {
                if (orEqual) return t;
                return t->right ? btree_first(t->right) : candidate;
            }
        }
        return candidate;
    }

    // Inserts n (a lone node or a whole subtree). An equal key is a programming error unless
    // place is given: then the tree stays as it is and place tells the node of that key. Either
    // way place gets the first node after n's key, so a search and an insertion cost one descent.
    static btree* btree_put(btree* t, btree* n, btree_place* place = nullptr)
    {
        if (!t) return n;
        int c = N(t)->compare(n);
        if (c == 0) {
            if (!place) ASSERT("btree-put");
            place->equal = t;
            if (t->right) place->next = btree_first(t->right);
            return t;
        }
        // Taken before the descent: a whole subtree n may itself be rotated below, which changes
        // its count.
        int added = n->count;
        if (c < 0) {
            if (place) place->next = t;
            btree* l = btree_put(t->left, n, place);
            t->left = l;
            if (place && place->equal) return t;
            t->count += added;
            return rotate_right_if_needed(t, l->count, n);
        }
        btree* r = btree_put(t->right, n, place);
        t->right = r;
        if (place && place->equal) return t;
        t->count += added;
        return rotate_left_if_needed(t, r->count, n);
    }

    static btree* btree_get(btree* t, btree* n)
    {
        if (!t) ASSERT("btree-get");
        if (t == n) {
            btree* l = n->left;
            btree* r = n->right;
            btree* merged;
            // The heavier side goes into the lighter one, so the descent runs along the lighter
            // subtree's inner edge.
            if (l && r) merged = l->count > r->count ? btree_put(r, l) : btree_put(l, r);
            else merged = l ? l : r;
            n->left = n->right = nullptr;
            n->count = 1;
            return merged;
        }
        int c = N(t)->compare(n);
        if (c < 0) {
            btree* l = btree_get(t->left, n);
            t->left = l;
            t->count -= 1;
            return t->right ? rotate_left_if_needed(t, t->count - 1 - size_of(l), nullptr) : t;
        }
        btree* r = btree_get(t->right, n);
        t->right = r;
        t->count -= 1;
        return t->left ? rotate_right_if_needed(t, t->count - 1 - size_of(r), nullptr) : t;
    }

    // Puts n, which has the key of old, in old's place: no rebalancing. old is a lone node
    // afterwards.
    static void btree_replace(btree** root, btree* old, btree* n)
    {
        btree** link = root;
        while (*link != old) {
            if (!*link) ASSERT("btree-get");
            link = N(*link)->compare(old) < 0 ? &(*link)->left : &(*link)->right;
        }
        *link = n;
        n->left = old->left;
        n->right = old->right;
        n->count = old->count;
        old->left = old->right = nullptr;
        old->count = 1;
    }

private:
    static Node* N(btree* t) { return static_cast<Node*>(t); }
    static int size_of(const btree* t) { return t ? t->count : 0; }

    static btree* rotate_right(btree* t)
    {
        btree* l = t->left;
        t->left = l->right;
        l->right = t;
        l->count = t->count;
        t->count = size_of(t->left) + size_of(t->right) + 1;
        N(l)->rotated_right();
        return l;
    }

    static btree* rotate_left(btree* t)
    {
        btree* r = t->right;
        t->right = r->left;
        r->left = t;
        r->count = t->count;
        t->count = size_of(t->left) + size_of(t->right) + 1;
        N(r)->rotated_left();
        return r;
    }

    // The size of the subtree of c that lies on one side (left or right) of c. With a path node
    // below c, the size is read from the child on the path when that is the other one. Finding
    // that child costs a comparison: worth it only where comparisons are direct calls, not for
    // the virtual ones of the plain btree (whose keys may be strings).
    static int side_size(btree* c, bool left, const btree* path)
    {
        if (std::is_same_v<Node, btree>) path = nullptr;
        bool pathLeft = path && N(c)->compare(path) < 0;
        if (path && pathLeft != left) return c->count - 1 - size_of(pathLeft ? c->left : c->right);
        return size_of(left ? c->left : c->right);
    }

    // A rotation is made only when it narrows the difference between the two sides: a single one
    // when the outer grandchild outweighs the other side, a double one when the inner grandchild
    // does. Single rotations alone let an alternating insertion order (largest, smallest, next
    // largest, ...) build a chain as deep as the tree is large. leftSize is |L|; path, when given,
    // is a node below L that the caller has just visited.
    static btree* rotate_right_if_needed(btree* t, int leftSize, const btree* path)
    {
        int a = t->count - 1 - leftSize;  // |R|
        if (leftSize - 1 <= a) return t;  // neither grandchild can outweigh R
        btree* l = t->left;
        int outer = side_size(l, true, path);
        if (outer > a) return rotate_right(t);
        if (leftSize - 1 - outer > a) {
            t->left = rotate_left(l);
            return rotate_right(t);
        }
        return t;
    }

    static btree* rotate_left_if_needed(btree* t, int rightSize, const btree* path)
    {
        int a = t->count - 1 - rightSize;  // |L|
        if (rightSize - 1 <= a) return t;
        btree* r = t->right;
        int outer = side_size(r, false, path);
        if (outer > a) return rotate_left(t);
        if (rightSize - 1 - outer > a) {
            t->right = rotate_right(r);
            return rotate_left(t);
        }
        return t;
    }
};
