#include "client/ios/app/phone_ios_delegate.h"
#include "client/ios/app/system_power_context.h"
#include "platform/app_bridge/ios_bridge.h"

void system_power_callback(void* refcon, io_service_t service, natural_t messageType, void* messageArgument)
{
    auto context = static_cast<SystemPowerContext*>(refcon);
    ios_printf("systemPowerCallback MessageType: 0x%08lx, MessageArgument: 0x%08lx, Ref: 0x%08lx",
               (unsigned long)messageType, (unsigned long)(uintptr_t)messageArgument, (unsigned long)(uintptr_t)refcon);
    auto id = (intptr_t)messageArgument;
    switch (messageType) {
    case kIOMessageCanSystemSleep:
        ios_printf("kIOMessageCanSystemSleep message. cancelSleep=%i", context->cancelSleep);
        if (context->cancelSleep) IOCancelPowerChange(context->rootPort, id);
        else IOAllowPowerChange(context->rootPort, id);
        break;
    case kIOMessageSystemWillSleep:
        ios_printf("kIOMessageSystemWillSleep message.");
        IOAllowPowerChange(context->rootPort, id);
        break;
    case kIOMessageSystemWillNotSleep: ios_printf("kIOMessageSystemWillNotSleep message."); break;
    case kIOMessageSystemHasPoweredOn: ios_printf("kIOMessageSystemHasPoweredOn"); break;
    case kIOMessageSystemWillPowerOn: ios_printf("kIOMessageSystemWillPowerOn"); break;
    default: break;
    }
}

void PhoneIosDelegate::registerForSystemPower()
{
    SystemPowerContext* context = systemPowerContext;
    if (!context || context->rootPort) return;
    context->rootPort = IORegisterForSystemPower(context, &context->port, system_power_callback, &context->notifier);
    if (!context->rootPort) {
        ios_printf("IORegisterForSystemPower failed");
        return;
    }
    ios_printf("IORegisterForSystemPower OK! Root domain: %d", (int)context->rootPort);
    CFRunLoopAddSource(CFRunLoopGetMain(), IONotificationPortGetRunLoopSource(context->port), kCFRunLoopDefaultMode);
}
