#pragma once
// Stand-in for the desktop platform's thread quality-of-service classes: a class and a relative
// priority asked of thread attributes before the thread is created. Linux schedules no such
// classes; the request is checked as the platform checks it and kept for tests.
#include <pthread.h>

typedef enum : unsigned {
    QOS_CLASS_USER_INTERACTIVE = 0x21,
    QOS_CLASS_USER_INITIATED = 0x19,
    QOS_CLASS_DEFAULT = 0x15,
    QOS_CLASS_UTILITY = 0x11,
    QOS_CLASS_BACKGROUND = 0x09,
    QOS_CLASS_UNSPECIFIED = 0x00,
} qos_class_t;

#define QOS_MIN_RELATIVE_PRIORITY (-15)

// 0, or EINVAL for a class other than those above (or unspecified) and for a relative priority
// outside QOS_MIN_RELATIVE_PRIORITY..0.
int pthread_attr_set_qos_class_np(pthread_attr_t* attr, qos_class_t qos, int relativePriority);
