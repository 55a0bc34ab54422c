// btree against std::set: insert, find and remove of N distinct keys in random order.
// Both sides get the same keys in the same orders: a fresh random order for every iteration, as
// with one fixed order the branch predictor learns a small tree's whole walk and the figures
// would show that instead of the tree. The tree's nodes are heap objects created and
// deleted one by one as a user's indexed objects are, so insert and remove include the same
// allocation and freeing work as std::set's. The tree calls a virtual three-way comparison per
// node; BM_Set* give std::set the same (one virtual call per comparison), BM_SetInline* show
// std::set with the inlined std::less for reference. Only the operations themselves are timed.
#include "sdk/common/loop/btree.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <set>
#include <vector>

// Outside the anonymous namespace and reached through a pointer the optimiser cannot see through,
// so every comparison stays a virtual call.
class IntOrder {
public:
    virtual ~IntOrder() = default;
    virtual int Compare(int a, int b) const;
};

int IntOrder::Compare(int a, int b) const
{
    return (a > b) - (a < b);
}

namespace {

const IntOrder* OpaqueOrder()
{
    static IntOrder order;
    const IntOrder* p = &order;
    benchmark::DoNotOptimize(p);
    return p;
}

struct VirtualLess {
    const IntOrder* order = OpaqueOrder();
    bool operator()(int a, int b) const { return order->Compare(a, b) < 0; }
};

struct Node : btree {
    explicit Node(int k) : key(k) {}
    int compare_key(const void* k) const override
    {
        int other = *(const int*)k;
        return (other > key) - (other < key);
    }
    int compare(const btree* other) const override
    {
        int o = static_cast<const Node*>(other)->key;
        return (o > key) - (o < key);
    }
    int key;
};

using VirtualSet = std::set<int, VirtualLess>;
using InlineSet = std::set<int>;

// The keys 0, 7, 14, ... (gaps, so misses are possible between keys), in a new random order on
// every call; the same seed gives the same sequence of orders.
class KeyOrders {
public:
    KeyOrders(size_t n, unsigned seed) : keys(n), rng(seed)
    {
        for (size_t i = 0; i < n; i++) keys[i] = (int)i * 7;
    }
    const std::vector<int>& Next()
    {
        std::shuffle(keys.begin(), keys.end(), rng);
        return keys;
    }

private:
    std::vector<int> keys;
    std::mt19937 rng;
};

btree* BuildTree(const std::vector<int>& keys)
{
    btree* root = nullptr;
    for (int k : keys) root = btree::btree_put(root, new Node(k));
    return root;
}

void DeleteTree(btree* t)
{
    if (!t) return;
    DeleteTree(t->left);
    DeleteTree(t->right);
    delete static_cast<Node*>(t);
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void BM_BtreeInsert(benchmark::State& state)
{
    KeyOrders orders(state.range(0), 1);
    for (auto _ : state) {
        const std::vector<int>& keys = orders.Next();
        auto start = Clock::now();
        btree* root = nullptr;
        for (int k : keys) root = btree::btree_put(root, new Node(k));
        benchmark::DoNotOptimize(root);
        state.SetIterationTime(Seconds(start));
        DeleteTree(root);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class Set> void BM_SetInsert(benchmark::State& state)
{
    KeyOrders orders(state.range(0), 1);
    for (auto _ : state) {
        const std::vector<int>& keys = orders.Next();
        Set s;
        auto start = Clock::now();
        for (int k : keys) s.insert(k);
        benchmark::DoNotOptimize(s);
        state.SetIterationTime(Seconds(start));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BtreeFind(benchmark::State& state)
{
    KeyOrders orders(state.range(0), 1);
    btree* root = BuildTree(orders.Next());
    for (auto _ : state) {
        const std::vector<int>& probes = orders.Next();
        auto start = Clock::now();
        for (int k : probes) benchmark::DoNotOptimize(btree::btree_find(root, &k));
        state.SetIterationTime(Seconds(start));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    DeleteTree(root);
}

template <class Set> void BM_SetFind(benchmark::State& state)
{
    KeyOrders orders(state.range(0), 1);
    Set s;
    for (int k : orders.Next()) s.insert(k);
    for (auto _ : state) {
        const std::vector<int>& probes = orders.Next();
        auto start = Clock::now();
        for (int k : probes) benchmark::DoNotOptimize(s.find(k));
        state.SetIterationTime(Seconds(start));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BtreeRemove(benchmark::State& state)
{
    KeyOrders orders(state.range(0), 1);
    std::vector<Node*> byKey(state.range(0));
    std::vector<Node*> victims(state.range(0));
    for (auto _ : state) {
        btree* root = nullptr;
        for (int k : orders.Next()) {
            Node* n = new Node(k);
            byKey[k / 7] = n;
            root = btree::btree_put(root, n);
        }
        const std::vector<int>& order = orders.Next();
        for (size_t i = 0; i < order.size(); i++) victims[i] = byKey[order[i] / 7];
        auto start = Clock::now();
        for (Node* n : victims) {
            root = btree::btree_get(root, n);
            delete n;
        }
        benchmark::DoNotOptimize(root);
        state.SetIterationTime(Seconds(start));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class Set> void BM_SetRemove(benchmark::State& state)
{
    KeyOrders orders(state.range(0), 1);
    for (auto _ : state) {
        Set s;
        for (int k : orders.Next()) s.insert(k);
        const std::vector<int>& order = orders.Next();
        auto start = Clock::now();
        for (int k : order) s.erase(k);
        benchmark::DoNotOptimize(s);
        state.SetIterationTime(Seconds(start));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

#define SIZES RangeMultiplier(10)->Range(1000, 1000000)->UseManualTime()->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_BtreeInsert)->SIZES;
BENCHMARK_TEMPLATE(BM_SetInsert, VirtualSet)->SIZES;
BENCHMARK_TEMPLATE(BM_SetInsert, InlineSet)->SIZES;
BENCHMARK(BM_BtreeFind)->SIZES;
BENCHMARK_TEMPLATE(BM_SetFind, VirtualSet)->SIZES;
BENCHMARK_TEMPLATE(BM_SetFind, InlineSet)->SIZES;
BENCHMARK(BM_BtreeRemove)->SIZES;
BENCHMARK_TEMPLATE(BM_SetRemove, VirtualSet)->SIZES;
BENCHMARK_TEMPLATE(BM_SetRemove, InlineSet)->SIZES;

}  // namespace
