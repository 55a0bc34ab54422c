#include "appsharing/block_coding_workers.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>

namespace {

struct Shared {
    IInstanceLog* log;
    const PicturePixels* picture;
    const std::vector<BlockRecord>* blocks;
    int jpegQuality;
    std::vector<CodedBlock>* coded;
    std::atomic<size_t> next{0};
    std::atomic<bool> noMemory{false};
};

// Takes the next block not yet taken until none is left; each entry is written by one thread.
void Work(Shared* s)
{
    for (;;) {
        size_t i = s->next.fetch_add(1, std::memory_order_relaxed);
        if (i >= s->blocks->size()) return;
        CodedBlock& c = (*s->coded)[i];
        if (!c.wanted || s->noMemory.load(std::memory_order_relaxed)) continue;
        const BlockRecord& b = (*s->blocks)[i];
        c.result = EncodeBlockRect(s->log, s->picture->pixels, s->picture->stride, b.x, b.y, b.width, b.height, s->jpegQuality, &c.coding);
        if (c.result == BlockEncodeResult::NoMemory) s->noMemory.store(true, std::memory_order_relaxed);
    }
}

void* WorkMain(void* s)
{
    Work((Shared*)s);
    return nullptr;
}

}  // namespace

u32 DefaultCodingThreads()
{
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    if (n < 1) return 1;
    return n > 4 ? 4 : (u32)n;
}

void CodeBlocks(IInstanceLog* log, const PicturePixels& picture, const std::vector<BlockRecord>& blocks, int jpegQuality,
                u32 threads, std::vector<CodedBlock>& coded)
{
    Shared s;
    s.log = log;
    s.picture = &picture;
    s.blocks = &blocks;
    s.jpegQuality = jpegQuality;
    s.coded = &coded;
    size_t helpers = threads > 1 ? threads - 1 : 0;
    if (helpers >= blocks.size()) helpers = blocks.empty() ? 0 : blocks.size() - 1;
    std::vector<pthread_t> pool(helpers);
    size_t started = 0;
    // A thread that cannot start leaves its share to the others.
    while (started < helpers && pthread_create(&pool[started], nullptr, WorkMain, &s) == 0) started++;
    Work(&s);
    for (size_t i = 0; i < started; i++) pthread_join(pool[i], nullptr);
}
