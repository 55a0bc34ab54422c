#include "sdk/common/btree.h"

#include "sdk/common/debug_assert.h"

static inline int size_of(const btree* t)
{
    return t ? t->count : 0;
}

int btree::compare_key(const void* key) const
{
    return compare((const btree*)key);
}

btree* btree::btree_find(btree* t, const void* key)
{
    while (t) {
        int c = t->compare_key(key);
        if (c == 0) return t;
        t = c < 0 ? t->left : t->right;
    }
    return nullptr;
}

btree* btree::find_next(btree* t, const void* key, bool orEqual)
{
    if (!key) return btree_first(t);
    btree* candidate = nullptr;
    while (t) {
        int c = t->compare_key(key);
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

btree* btree::btree_find_next_or_equal(btree* root, const void* key)
{
    return find_next(root, key, true);
}

btree* btree::btree_find_next(btree* root, const void* key)
{
    return find_next(root, key, false);
}

btree* btree::btree_first(btree* t)
{
    if (!t) return nullptr;
    while (t->left) t = t->left;
    return t;
}

btree* btree::rotate_right(btree* t)
{
    btree* l = t->left;
    t->left = l->right;
    l->right = t;
    l->count = t->count;
    t->count = size_of(t->left) + size_of(t->right) + 1;
    l->rotated_right();
    return l;
}

btree* btree::rotate_left(btree* t)
{
    btree* r = t->right;
    t->right = r->left;
    r->left = t;
    r->count = t->count;
    t->count = size_of(t->left) + size_of(t->right) + 1;
    r->rotated_left();
    return r;
}

// A rotation is made only when it narrows the difference between the two sides: a single one
// when the outer grandchild outweighs the other side, a double one when the inner grandchild
// does. Single rotations alone let an alternating insertion order (largest, smallest, next
// largest, ...) build a chain as deep as the tree is large.
btree* btree::rotate_right_if_needed(btree* t)
{
    btree* l = t->left;
    // |R| from the counts on the path: saves touching the sibling node.
    int a = t->count - 1 - l->count;
    if (l->count - 1 <= a) return t;   // neither grandchild can outweigh R
    int outer = size_of(l->left);
    if (outer > a) return rotate_right(t);
    if (l->count - 1 - outer > a) {
        t->left = rotate_left(l);
        return rotate_right(t);
    }
    return t;
}

btree* btree::rotate_left_if_needed(btree* t)
{
    btree* r = t->right;
    int a = t->count - 1 - r->count;
    if (r->count - 1 <= a) return t;
    int outer = size_of(r->right);
    if (outer > a) return rotate_left(t);
    if (r->count - 1 - outer > a) {
        t->right = rotate_right(r);
        return rotate_left(t);
    }
    return t;
}

btree* btree::btree_put(btree* t, btree* n)
{
    if (!t) return n;
    int c = t->compare(n);
    if (c == 0) ASSERT("btree-put");
    // Taken before the descent: a whole subtree n may itself be rotated below, which changes
    // its count.
    int added = n->count;
    if (c < 0) {
        t->left = btree_put(t->left, n);
        t->count += added;
        return rotate_right_if_needed(t);
    }
    t->right = btree_put(t->right, n);
    t->count += added;
    return rotate_left_if_needed(t);
}

btree* btree::btree_get(btree* t, btree* n)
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
    int c = t->compare(n);
    if (c < 0) {
        t->left = btree_get(t->left, n);
        t->count -= 1;
        return t->right ? rotate_left_if_needed(t) : t;
    }
    t->right = btree_get(t->right, n);
    t->count -= 1;
    return t->left ? rotate_right_if_needed(t) : t;
}
