#pragma once
// Intrusive ordered index balanced by subtree sizes. The indexed objects are the nodes: a class
// derives from one btree subclass per index it stands in, and the subclass supplies the key
// comparison. A tree is the pointer to its root (null when empty); operations that can change
// the shape return the new root, which the caller stores back. No key may be in a tree twice.
// A tree belongs to one thread; nothing here locks.

class btree {
public:
    btree() : count(1), left(nullptr), right(nullptr) {}
    btree(const btree&) = delete;
    btree& operator=(const btree&) = delete;

    // Negative when key sorts before this node, 0 when equal, positive when after.
    // By default the key is a node.
    virtual int compare_key(const void* key) const;
    // Negative when other sorts before this node, 0 when equal, positive when after.
    virtual int compare(const btree* other) const = 0;
    // Called on the new subtree root after a rotation, while the insert or removal is under way:
    // counts elsewhere on its path may not be final yet.
    virtual void rotated_left() {}
    virtual void rotated_right() {}
    // Destroying a node does not take it out of its tree: the owner removes it first.
    virtual ~btree() {}

    static btree* btree_find(btree* root, const void* key);
    // First node whose key is not before key (with a null key: the first node).
    static btree* btree_find_next_or_equal(btree* root, const void* key);
    // First node whose key is after key (with a null key: the first node).
    static btree* btree_find_next(btree* root, const void* key);
    static btree* btree_first(btree* root);
    // Inserts node, which may carry a whole subtree as long as no key of the tree lies between
    // the subtree's smallest and largest key. Returns the new root.
    static btree* btree_put(btree* root, btree* node);
    // Removes node, which is a lone node afterwards. Returns the new root.
    static btree* btree_get(btree* root, btree* node);

    int count;      // nodes in the subtree rooted here, this one included
    btree* left;    // smaller keys
    btree* right;   // larger keys
};
