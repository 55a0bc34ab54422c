#pragma once
// An ordered list of handlers of one kind; the same handler may stand in it more than once.
// Walks call every entry that was present when the walk began, in registration order. Handlers
// may remove themselves or any other entry, or add entries, during a walk: removed entries are
// only blanked until the outermost walk ends, so no walk steps on a freed entry.
#include <vector>

template <class H> class IoMuxHandlerList {
public:
    void Add(H* handler) { entries.push_back(handler); }

    // Removes every entry of handler.
    void Remove(H* handler)
    {
        for (H*& e : entries)
            if (e == handler) e = nullptr;
        Purge();
    }

    bool Empty() const
    {
        for (H* e : entries)
            if (e) return false;
        return true;
    }

    template <class F> void Walk(F call)
    {
        walking++;
        size_t n = entries.size();
        for (size_t i = 0; i < n; i++)
            if (H* h = entries[i]) call(h);
        walking--;
        Purge();
    }

private:
    void Purge()
    {
        if (walking) return;
        size_t out = 0;
        for (H* e : entries)
            if (e) entries[out++] = e;
        entries.resize(out);
    }

    std::vector<H*> entries;
    int walking = 0;
};
