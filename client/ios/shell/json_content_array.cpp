#include "client/ios/shell/json_content_array.h"

JsonContent* JsonContentArray::get(int index) const
{
    if (index < 0 || index >= size()) return nullptr;
    return array_[(size_t)index].get();
}

void JsonContentArray::set(int index, std::unique_ptr<JsonContent> item)
{
    if (index == size()) add(std::move(item));
    else if (index >= 0 && index < size()) array_[(size_t)index] = std::move(item);
}
