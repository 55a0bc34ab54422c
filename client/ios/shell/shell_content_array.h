#pragma once
// The growable item array of the shell's documents (JSON and XML). A null element reads back as
// null.
#include <memory>
#include <vector>

template <typename Item> class ShellContentArray {
public:
    Item* get(int index) const
    {
        if (index < 0 || index >= size()) return nullptr;
        return array_[(size_t)index].get();
    }
    // Replaces the element at index; index == size appends, a larger one is ignored.
    void set(int index, std::unique_ptr<Item> item)
    {
        if (index == size()) add(std::move(item));
        else if (index >= 0 && index < size()) array_[(size_t)index] = std::move(item);
    }
    int size() const { return (int)array_.size(); }
    void add(std::unique_ptr<Item> item) { array_.push_back(std::move(item)); }
    void clear() { array_.clear(); }

private:
    std::vector<std::unique_ptr<Item>> array_;
};
