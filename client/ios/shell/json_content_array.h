#pragma once
// The growable item array of the shell's JSON document. A null element reads back as null.
#include <memory>
#include <vector>

#include "client/ios/shell/json_content.h"

class JsonContentArray {
public:
    JsonContent* get(int index) const;
    // Replaces the element at index; index == size appends, a larger one is ignored.
    void set(int index, std::unique_ptr<JsonContent> item);
    int size() const { return (int)array_.size(); }
    void add(std::unique_ptr<JsonContent> item) { array_.push_back(std::move(item)); }
    void clear() { array_.clear(); }

private:
    std::vector<std::unique_ptr<JsonContent>> array_;
};
