#include "sdk/common/loop/btree.h"

#include "sdk/common/loop/btree_ops.h"

using ops = btree_ops<btree>;

namespace {

class NoNode : public btree {
public:
    NoNode() { count = 0; }
    int compare(const btree*) const override { return 0; }
};

const NoNode noNode;

}  // namespace

const btree& btree_no_node = noNode;

int btree::compare_key(const void* key) const
{
    return compare((const btree*)key);
}

btree* btree::btree_find(btree* root, const void* key)
{
    return ops::btree_find(root, key);
}

btree* btree::btree_find_next_or_equal(btree* root, const void* key)
{
    return ops::find_next(root, key, true);
}

btree* btree::btree_find_next(btree* root, const void* key)
{
    return ops::find_next(root, key, false);
}

btree* btree::btree_first(btree* root)
{
    return ops::btree_first(root);
}

btree* btree::btree_put(btree* root, btree* node)
{
    return ops::btree_put(root, node);
}

btree* btree::btree_get(btree* root, btree* node)
{
    return ops::btree_get(root, node);
}
