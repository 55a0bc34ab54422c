// btree against std::set: insert, find and remove of N distinct keys in random order.
// The btree nodes are the indexed objects (no allocation); std::set allocates per insert.
// Both are laid out in insertion order so neither gets a locality advantage.
#include "sdk/common/btree.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <vector>

namespace {

struct Node : btree {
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
    int key = 0;
};

std::vector<int> ShuffledKeys(size_t n, unsigned seed)
{
    std::vector<int> keys(n);
    std::iota(keys.begin(), keys.end(), 0);
    for (int& k : keys) k *= 7;  // gaps, so misses are possible between keys
    std::shuffle(keys.begin(), keys.end(), std::mt19937(seed));
    return keys;
}

std::vector<Node> MakeNodes(const std::vector<int>& keys)
{
    std::vector<Node> nodes(keys.size());
    for (size_t i = 0; i < keys.size(); i++) nodes[i].key = keys[i];
    return nodes;
}

void BM_BtreeInsert(benchmark::State& state)
{
    std::vector<int> keys = ShuffledKeys(state.range(0), 1);
    std::vector<Node> nodes = MakeNodes(keys);
    for (auto _ : state) {
        btree* root = nullptr;
        for (Node& n : nodes) root = btree::btree_put(root, &n);
        benchmark::DoNotOptimize(root);
        state.PauseTiming();
        for (Node& n : nodes) root = btree::btree_get(root, &n);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

void BM_SetInsert(benchmark::State& state)
{
    std::vector<int> keys = ShuffledKeys(state.range(0), 1);
    for (auto _ : state) {
        std::set<int> s;
        for (int k : keys) s.insert(k);
        benchmark::DoNotOptimize(s);
        state.PauseTiming();
        s.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

void BM_BtreeFind(benchmark::State& state)
{
    std::vector<int> keys = ShuffledKeys(state.range(0), 1);
    std::vector<Node> nodes = MakeNodes(keys);
    btree* root = nullptr;
    for (Node& n : nodes) root = btree::btree_put(root, &n);
    std::vector<int> probes = ShuffledKeys(state.range(0), 2);
    for (auto _ : state) {
        for (int k : probes) benchmark::DoNotOptimize(btree::btree_find(root, &k));
    }
    state.SetItemsProcessed(state.iterations() * probes.size());
}

void BM_SetFind(benchmark::State& state)
{
    std::vector<int> keys = ShuffledKeys(state.range(0), 1);
    std::set<int> s;
    for (int k : keys) s.insert(k);
    std::vector<int> probes = ShuffledKeys(state.range(0), 2);
    for (auto _ : state) {
        for (int k : probes) benchmark::DoNotOptimize(s.find(k));
    }
    state.SetItemsProcessed(state.iterations() * probes.size());
}

void BM_BtreeRemove(benchmark::State& state)
{
    std::vector<int> keys = ShuffledKeys(state.range(0), 1);
    std::vector<Node> nodes = MakeNodes(keys);
    std::vector<Node*> order;
    for (Node& n : nodes) order.push_back(&n);
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    for (auto _ : state) {
        state.PauseTiming();
        btree* root = nullptr;
        for (Node& n : nodes) root = btree::btree_put(root, &n);
        state.ResumeTiming();
        for (Node* n : order) root = btree::btree_get(root, n);
        benchmark::DoNotOptimize(root);
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

void BM_SetRemove(benchmark::State& state)
{
    std::vector<int> keys = ShuffledKeys(state.range(0), 1);
    std::vector<int> order = keys;
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    for (auto _ : state) {
        state.PauseTiming();
        std::set<int> s;
        for (int k : keys) s.insert(k);
        state.ResumeTiming();
        for (int k : order) s.erase(k);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

#define SIZES RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_BtreeInsert)->SIZES;
BENCHMARK(BM_SetInsert)->SIZES;
BENCHMARK(BM_BtreeFind)->SIZES;
BENCHMARK(BM_SetFind)->SIZES;
BENCHMARK(BM_BtreeRemove)->SIZES;
BENCHMARK(BM_SetRemove)->SIZES;

}  // namespace
