#include "sdk/common/loop/iomux_wakeup.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "sdk/common/log/debug.h"
#include "sdk/common/log/debug_assert.h"
#include "sdk/common/loop/iomux.h"

void IoCancelEpollWaitHelper::Init(IoMux* owner)
{
    iomux = owner;
    int fds[2];
    if (pipe(fds) != 0) {
        int e = errno;
        theDebug->Printf("IoCancelEpollWaitHelper::Init pipe() failed (%u : %s)", (unsigned)e, strerror(e));
        ASSERT("IoCancelEpollWaitHelper::Init pipe() failed");
    }
    writeFd = fds[1];
    iomux->FDUnblock(fds[0]);
    iomux->FDRegister(fds[0], this, false);
}

void IoCancelEpollWaitHelper::Close()
{
    if (writeFd >= 0) close(writeFd);
    writeFd = -1;
    if (iomux) iomux->FDClose(this);
}

void IoCancelEpollWaitHelper::WriteByte(char b)
{
    // Also runs inside the signal handler: nothing here may lock or allocate.
    int saved = errno;
    ssize_t r;
    do {
        r = write(writeFd, &b, 1);
    } while (r < 0 && errno == EINTR);
    if (r != 1) {
        int e = errno;
        theDebug->Printf("IoCancelEpollWaitHelper::WriteByte write() error (%u : %s)", (unsigned)e, strerror(e));
    }
    errno = saved;
}

void IoCancelEpollWaitHelper::IoContextNotify(bool readable, bool writable)
{
    bool signals = false;
    for (;;) {
        char buf[50];
        ssize_t n = read(fd, buf, sizeof(buf));
        if (n > 0) {
            if (memchr(buf, wakeForSignals, (size_t)n)) signals = true;
            continue;
        }
        if (n == 0) break;  // write end gone
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        int e = errno;
        theDebug->Printf("IoCancelEpollWaitHelper::IoContextNotify read() error (%u : %s)", (unsigned)e, strerror(e));
        ASSERT("IoCancelEpollWaitHelper::IoContextNotify read() error");
    }
    if (signals) iomux->CheckSignals();
}
