#include "sdk/common/iomux_lock.h"

#include <cerrno>

IoMuxLock::IoMuxLock()
{
    sem_init(&sem, 0, 1);
}

IoMuxLock::~IoMuxLock()
{
    sem_destroy(&sem);
}

void IoMuxLock::Lock()
{
    while (sem_wait(&sem) != 0 && errno == EINTR) {
    }
}

void IoMuxLock::Unlock()
{
    sem_post(&sem);
}
