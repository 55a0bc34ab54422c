#include "media/app_sharing_container.h"

void AppSharingContainer::PutSample(const byte* data, int len, u32 timestamp)
{
    target->ContainerSample(data, (u32)len);
}
