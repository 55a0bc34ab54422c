#pragma once
// Where a reader or writer first failed: it keeps that offset and refuses from then on.
#include <cstddef>

struct FirstFailure {
    // Records offset unless a failure came before; false, for the caller to return.
    bool Mark(size_t offset)
    {
        if (!failed) {
            failed = true;
            at = offset;
        }
        return false;
    }

    bool failed = false;
    size_t at = 0;
};
