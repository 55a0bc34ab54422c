#include "sdk/common/loop/timer.h"

#include "sdk/common/loop/iomux.h"

ITimer::ITimer(IoMux* iomux, UTimer* timerUser)
    : key(0), delta(0), next(nullptr), prev(nullptr), indexNode(nullptr), running(false), zeroStartGeneration(0), loop(iomux),
      user(timerUser)
{
}

ITimer::~ITimer()
{
    Cancel();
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
