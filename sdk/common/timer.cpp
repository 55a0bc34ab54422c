#include "sdk/common/timer.h"

#include "sdk/common/iomux.h"

ITimer::ITimer(IoMux* iomux, UTimer* timerUser)
    : loop(iomux), user(timerUser), running(false), key(0), delta(0), next(nullptr), prev(nullptr),
      zeroStartGeneration(0)
{
}

ITimer::~ITimer()
{
    Cancel();
}

int ITimer::compare_key(const void* k) const
{
    return (i32)(*(const u32*)k - key);
}

int ITimer::compare(const btree* other) const
{
    return (i32)(static_cast<const ITimer*>(other)->key - key);
}

void ITimer::Start(unsigned ms)
{
    loop->TimerStart(this, ms);
}

void ITimer::StartLocked(unsigned ms)
{
    loop->TimerStartLocked(this, ms);
}

void ITimer::Cancel()
{
    if (running) loop->TimerCancel(this);
}
