#pragma once
// Test controls of the quality-of-service stand-in.
#include "platform/pthread_qos/pthread_qos.h"

struct PthreadQosRequest {
    qos_class_t qos = QOS_CLASS_UNSPECIFIED;
    int relativePriority = 0;
    int requests = 0;  // successful requests so far
};

// The last request that succeeded, and how many did.
PthreadQosRequest PthreadQosTestingLast();
// Requests fail with this error from now on (0: they succeed again).
void PthreadQosTestingFail(int error);
