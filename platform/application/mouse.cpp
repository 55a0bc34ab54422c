#include <mutex>

#include "platform/application/application.h"
#include "platform/application/application_testing.h"

namespace {
std::mutex lock;
double mouseX = 960, mouseY = 540;
}  // namespace

void PlatformMouseLocation(double* x, double* y)
{
    std::lock_guard<std::mutex> g(lock);
    *x = mouseX;
    *y = mouseY;
}

void PlatformAppSetMouseLocation(double x, double y)
{
    std::lock_guard<std::mutex> g(lock);
    mouseX = x;
    mouseY = y;
}
