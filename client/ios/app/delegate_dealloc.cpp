#include "client/ios/app/phone_ios_delegate.h"
#include "platform/tone_playback/tone_playback.h"

PhoneIosDelegate::~PhoneIosDelegate()
{
    ReleaseUsbDevices();
    ReleaseSystemPower();
    StopTranscoding();
    StopWebcams();
    ReachabilityRemoveObserver(this);
    // The reachability timer calls back into this object.
    if (reachabilityTimer) app->CancelPerform(reachabilityTimer);
    if (saveLogRunnable) app->CancelPerform(saveLogRunnable);
    // The handler refers to this object: no event may reach it once it is gone.
    PlatformAppleEventManager()->SetEventHandler(kInternetEventClass, kAEGetURL, nullptr);
    ios_tunes_xml = nullptr;
    ios_tones_xml = nullptr;
    state.defaultTunesData.clear();
    state.defaultTonesData.clear();
    if (app->Delegate() == this) app->SetDelegate(nullptr);
    if (forms) forms->formsDelegate = nullptr;
}

void PhoneIosDelegate::ReleaseUsbDevices()
{
    USBDevicesContext* context = usbDevicesContext;
    usbDevicesContext = nullptr;
    if (!context) return;
    while (!UsbDeviceListEmpty(context)) {
        USBDeviceEntry* entry = context->webcams.next;
        IOObjectRelease(entry->notification);
        UsbDeviceListUnlink(entry);
        delete entry;
    }
    if (context->port) {
        CFRunLoopRemoveSource(CFRunLoopGetMain(), IONotificationPortGetRunLoopSource(context->port),
                              kCFRunLoopDefaultMode);
        IONotificationPortDestroy(context->port);
    }
    if (context->iterator) IOObjectRelease(context->iterator);
    delete context;
}

void PhoneIosDelegate::ReleaseSystemPower()
{
    SystemPowerContext* context = systemPowerContext;
    systemPowerContext = nullptr;
    if (!context) return;
    if (context->assertion) IOPMAssertionRelease(context->assertion);
    if (context->rootPort) {
        CFRunLoopRemoveSource(CFRunLoopGetMain(), IONotificationPortGetRunLoopSource(context->port),
                              kCFRunLoopDefaultMode);
        IODeregisterForSystemPower(&context->notifier);
        IONotificationPortDestroy(context->port);
        IOServiceClose(context->rootPort);
    }
    // Freed also when never registered: nothing else would free it.
    delete context;
}
