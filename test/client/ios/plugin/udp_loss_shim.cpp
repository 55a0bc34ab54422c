// Loss on the way out of a program, for the tests that measure how a far peer's picture recovers
// (LD_PRELOAD into hublioPlugin): of the RTP packets (SRTP or plain, told apart from RTCP, STUN
// and DTLS by their first two bytes) sent on UDP sockets, HUBLIO_TEST_LOSS (a share, 0.03 for
// 3 %) is not sent, chosen by a generator seeded with HUBLIO_TEST_LOSS_SEED (1 by default): the
// same packets each run. The call reports success, as a network that loses the packet would.
// With HUBLIO_TEST_LOSS_LOG, the dropped packets' times and sequence numbers go there, a line each.
#include <dlfcn.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using SendTo = ssize_t (*)(int, const void*, size_t, int, const sockaddr*, socklen_t);

pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
bool ready = false;
double share = 0;
uint64_t state = 1;
FILE* lossLog = nullptr;

void Setup()
{
    if (const char* s = getenv("HUBLIO_TEST_LOSS")) share = atof(s);
    if (const char* s = getenv("HUBLIO_TEST_LOSS_SEED")) state = strtoull(s, nullptr, 10);
    if (!state) state = 1;
    if (const char* s = getenv("HUBLIO_TEST_LOSS_LOG")) lossLog = fopen(s, "a");
    ready = true;
}

// xorshift64*: a fixed sequence from the seed.
double Next()
{
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return (double)((state * 0x2545F4914F6CDD1Dull) >> 11) / (double)(1ull << 53);
}

bool IsRtp(const unsigned char* p, size_t len)
{
    // Version 2; RTCP's packet types 192-223 take the second byte whole.
    return len >= 12 && (p[0] & 0xC0) == 0x80 && !(p[1] >= 192 && p[1] <= 223);
}

bool Drop(int fd, const void* buf, size_t len)
{
    int type = 0;
    socklen_t size = sizeof type;
    if (!IsRtp((const unsigned char*)buf, len) || getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 ||
        type != SOCK_DGRAM)
        return false;
    pthread_mutex_lock(&lock);
    if (!ready) Setup();
    bool drop = share > 0 && Next() < share;
    if (drop && lossLog) {
        const unsigned char* p = (const unsigned char*)buf;
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        fprintf(lossLog, "%ld.%06ld pt %d seq %d\n", (long)now.tv_sec, now.tv_nsec / 1000, p[1] & 0x7F,
                p[2] << 8 | p[3]);
        fflush(lossLog);
    }
    pthread_mutex_unlock(&lock);
    return drop;
}

}  // namespace

extern "C" ssize_t sendto(int fd, const void* buf, size_t len, int flags, const sockaddr* to, socklen_t toLen)
{
    static SendTo next = (SendTo)dlsym(RTLD_NEXT, "sendto");
    if (Drop(fd, buf, len)) return (ssize_t)len;
    return next(fd, buf, len, flags, to, toLen);
}
