#include "platform/pthread_qos/pthread_qos.h"

#include <cerrno>
#include <mutex>

#include "platform/pthread_qos/pthread_qos_testing.h"

namespace {

std::mutex lock;
PthreadQosRequest last;
int forced = 0;

}  // namespace

int pthread_attr_set_qos_class_np(pthread_attr_t* attr, qos_class_t qos, int relativePriority)
{
    switch (qos) {
    case QOS_CLASS_USER_INTERACTIVE:
    case QOS_CLASS_USER_INITIATED:
    case QOS_CLASS_DEFAULT:
    case QOS_CLASS_UTILITY:
    case QOS_CLASS_BACKGROUND:
    case QOS_CLASS_UNSPECIFIED: break;
    default: return EINVAL;
    }
    if (!attr || relativePriority > 0 || relativePriority < QOS_MIN_RELATIVE_PRIORITY) return EINVAL;
    std::lock_guard<std::mutex> guard(lock);
    if (forced) return forced;
    last.qos = qos;
    last.relativePriority = relativePriority;
    last.requests++;
    return 0;
}

PthreadQosRequest PthreadQosTestingLast()
{
    std::lock_guard<std::mutex> guard(lock);
    return last;
}

void PthreadQosTestingFail(int error)
{
    std::lock_guard<std::mutex> guard(lock);
    forced = error;
}
