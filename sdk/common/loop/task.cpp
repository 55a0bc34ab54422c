#include "sdk/common/loop/task.h"

void ITask::TaskComplete()
{
    done = 1;
    if (user) user->TaskComplete(this);
}

void ITask::TaskFailed()
{
    done = 1;
    if (user) {
        user->TaskFailed(this);
        return;
    }
    failed = 1;
    TaskComplete();
}

void ITask::TaskProgress(unsigned value)
{
    if (user) user->TaskProgress(this, value);
}
