#include "sdk/common/loop/iomux_fd_table.h"

#include "sdk/common/log/debug.h"
#include "sdk/common/loop/io_context.h"

IoMuxFdTable::IoMuxFdTable()
    : registeredCount(1), limit(defaultLimit), endIndex(0), liveCount(0), polledCount(0)
{
    contexts[0] = nullptr;
}

int IoMuxFdTable::LimitFor(int configured)
{
    if (configured == 0) return defaultLimit;
    int l = configured - 10 > defaultLimit ? configured - 10 : defaultLimit;
    return l > capacity ? capacity : l;
}

bool IoMuxFdTable::Add(int fd, UIoContext* ctx, bool notifyWrite)
{
    // Slots below the polled count may still carry this pass's events: new entries go behind.
    contexts[endIndex] = nullptr;
    int i = polledCount;
    while (contexts[i]) i++;
    if (i == endIndex) {
        if (endIndex == capacity) return false;
        endIndex++;
        contexts[endIndex] = nullptr;
    }
    contexts[i] = ctx;
    polls[i].fd = fd;
    polls[i].events = POLLIN | POLLHUP | (notifyWrite ? POLLOUT : 0);
    polls[i].revents = 0;
    writeCountdown[i] = notifyWrite ? writeReports : 0;
    oneShot[i] = 0;
    registeredCount++;
    return true;
}

int IoMuxFdTable::SlotOf(const UIoContext* ctx) const
{
    for (int i = 0; i < endIndex; i++)
        if (contexts[i] == ctx) return i;
    return -1;
}

bool IoMuxFdTable::Remove(UIoContext* ctx)
{
    int i = SlotOf(ctx);
    if (i < 0) return false;
    contexts[i] = nullptr;
    liveCount--;
    registeredCount--;
    return true;
}

void IoMuxFdTable::Arm(UIoContext* ctx, bool read, bool write)
{
    int i = SlotOf(ctx);
    if (i < 0) return;
    oneShot[i] = 1;
    polls[i].events |= (read ? POLLIN : 0) | (write ? POLLOUT : 0);
}

void IoMuxFdTable::Prepare()
{
    if (endIndex == liveCount) return;
    int out = 0;
    for (int i = 0; i < endIndex; i++) {
        if (!contexts[i]) continue;
        if (out != i) {
            contexts[out] = contexts[i];
            polls[out] = polls[i];
            writeCountdown[out] = writeCountdown[i];
            oneShot[out] = oneShot[i];
        }
        polls[out].revents = 0;
        out++;
    }
    endIndex = liveCount = out;
    contexts[endIndex] = nullptr;
    // Slots that want no events form the tail, behind the polled ones.
    int last = endIndex - 1;
    for (int i = 0; i <= last; i++) {
        if (polls[i].events) continue;
        while (last > i && !polls[last].events) last--;
        if (last == i) break;
        UIoContext* c = contexts[i];
        contexts[i] = contexts[last];
        contexts[last] = c;
        struct pollfd p = polls[i];
        polls[i] = polls[last];
        polls[last] = p;
        i16 w = writeCountdown[i];
        writeCountdown[i] = writeCountdown[last];
        writeCountdown[last] = w;
        byte o = oneShot[i];
        oneShot[i] = oneShot[last];
        oneShot[last] = o;
        last--;
    }
    polledCount = 0;
    while (polledCount < endIndex && polls[polledCount].events) polledCount++;
}

short IoMuxFdTable::Dispatch()
{
    short seen = 0;
    for (int i = 0; i < polledCount; i++) {
        short r = polls[i].revents;
        if (!r) continue;
        polls[i].revents = 0;
        UIoContext* ctx = contexts[i];
        if (!ctx) continue;
        if (r & POLLHUP) ctx->hangup = 1;
        if (r & POLLERR) ctx->error = 1;
        if (!(r & (POLLHUP | POLLERR)) && !(r & (POLLIN | POLLOUT))) {
            theDebug->Printf("IoMux::Run poll error:%08x!", (unsigned)(unsigned short)r);
            ctx->error = 1;
        }
        bool readable = r & POLLIN;
        bool writable = r & POLLOUT;
        if (oneShot[i]) {
            if (readable) polls[i].events &= ~POLLIN;
            if (writable) polls[i].events &= ~POLLOUT;
            ctx->IoContextNotify(readable, writable);
        }
        else {
            ctx->IoContextNotify(readable, writable);
            // Cap on consecutive writable reports, so an always-writable descriptor cannot keep
            // poll() from sleeping.
            if (writable && writeCountdown[i] >= 2) {
                if (--writeCountdown[i] == 1) polls[i].events &= ~POLLOUT;
            }
        }
        seen |= r;
    }
    return seen;
}

void IoMuxFdTable::RearmWrites()
{
    for (int i = 0; i < polledCount; i++) {
        if (contexts[i] && writeCountdown[i] && !oneShot[i]) {
            writeCountdown[i] = writeReports;
            polls[i].events |= POLLOUT;
        }
    }
}
