#include "platform/app_bridge/ios_bridge.h"

#include "platform/app_bridge/app_delegate.h"
#include "platform/main_queue/main_queue.h"

void ios_communication_start()
{
    PlatformMainQueueAsync([] { PlatformAppDelegateCall("onCommunicationStart_:"); });
}

void ios_communication_end()
{
    PlatformMainQueueAsync([] { PlatformAppDelegateCall("onCommunicationEnd_:"); });
}
