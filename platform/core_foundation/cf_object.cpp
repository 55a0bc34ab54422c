#include "platform/core_foundation/cf_object.h"

const void* CFRetain(const void* ref)
{
    if (auto* object = static_cast<const CFObject*>(ref)) object->refs.fetch_add(1, std::memory_order_relaxed);
    return ref;
}

void CFRelease(const void* ref)
{
    auto* object = static_cast<const CFObject*>(ref);
    if (!object || object->constant) return;
    if (object->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete object;
}

long CFGetRetainCount(const void* ref)
{
    auto* object = static_cast<const CFObject*>(ref);
    return object ? object->refs.load(std::memory_order_acquire) : 0;
}
