// btree against std::set: insert, find and remove of N distinct keys in random order.
// Both sides get the same keys in the same order. The tree's nodes are heap objects created and
// deleted one by one as a user's indexed objects are, so insert and remove include the same
// allocation and freeing work as std::set's. The tree calls a virtual three-way comparison per
// node; BM_Set* give std::set the same (one virtual call per comparison), BM_SetInline* show
// std::set with the inlined std::less for reference. Only the operations themselves are timed.
#include "sdk/common/btree.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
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

std::vector<int> ShuffledKeys(size_t n, unsigned seed)
{
    std::vector<int> keys(n);
    std::iota(keys.begin(), keys.end(), 0);
    for (int& k : keys) k *= 7;  // gaps, so misses are possible between keys
    std::shuffle(keys.begin(), keys.end(), std::mt19937(seed));
    return keys;
}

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
    std::vector<int> keys = ShuffledKeys(state.range(0), 1);
    for (auto _ : state) {
        auto start = Clock::now();
        btree* root = nullptr;
        for (int k : keys) root = btree::btree_put(root, new Node(k));
        benchmark::DoNotOptimize(root);
        state.SetIterationTime(Seconds(start));
        DeleteTree(root);
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

template <class Set> void BM_SetInsert(benchmark::State& state)
{
    std::vector<int> keys = ShuffledKeys(state.range(0), 1);
    for (auto _ : state) {
        Set s;
        auto start = Clock::now();
        for (int k : keys) s.insert(k);
        benchmark::DoNotOptimize(s);
        state.SetIterationTime(Seconds(start));
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

void BM_BtreeFind(benchmark::State& state)
{
    btree* root = BuildTree(ShuffledKeys(state.range(0), 1));
    std::vector<int> probes = ShuffledKeys(state.range(0), 2);
    for (auto _ : state) {
        auto start = Clock::now();
        for (int k : probes) benchmark::DoNotOptimize(btree::btree_find(root, &k));
        state.SetIterationTime(Seconds(start));
    }
    state.SetItemsProcessed(state.iterations() * probes.size());
    DeleteTree(root);
}

template <class Set> void BM_SetFind(benchmark::State& state)
{
    std::vector<int> keys = ShuffledKeys(state.range(0), 1);
    Set s;
    for (int k : keys) s.insert(k);
    std::vector<int> probes = ShuffledKeys(state.range(0), 2);
    for (auto _ : state) {
        auto start = Clock::now();
        for (int k : probes) benchmark::DoNotOptimize(s.find(k));
        state.SetIterationTime(Seconds(start));
    }
    state.SetItemsProcessed(state.iterations() * probes.size());
}

void BM_BtreeRemove(benchmark::State& state)
{
    std::vector<int> keys = ShuffledKeys(state.range(0), 1);
    std::vector<int> order = keys;
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    std::vector<Node*> byKey(keys.size());
    std::vector<Node*> victims(keys.size());
    for (auto _ : state) {
        btree* root = nullptr;
        for (int k : keys) {
            Node* n = new Node(k);
            byKey[k / 7] = n;
            root = btree::btree_put(root, n);
        }
        for (size_t i = 0; i < order.size(); i++) victims[i] = byKey[order[i] / 7];
        auto start = Clock::now();
        for (Node* n : victims) {
            root = btree::btree_get(root, n);
            delete n;
        }
        benchmark::DoNotOptimize(root);
        state.SetIterationTime(Seconds(start));
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

template <class Set> void BM_SetRemove(benchmark::State& state)
{
    std::vector<int> keys = ShuffledKeys(state.range(0), 1);
    std::vector<int> order = keys;
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    for (auto _ : state) {
        Set s;
        for (int k : keys) s.insert(k);
        auto start = Clock::now();
        for (int k : order) s.erase(k);
        benchmark::DoNotOptimize(s);
        state.SetIterationTime(Seconds(start));
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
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
