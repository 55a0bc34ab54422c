#pragma once
// The IOKit calls of the shell, with the names, types and constant values it uses. Objects are
// numbered handles; a notification port delivers its callbacks on the main thread while its
// run-loop source is in the main run loop.
#include <cstdint>

typedef uint32_t io_object_t;
typedef io_object_t io_service_t;
typedef io_object_t io_iterator_t;
typedef io_object_t io_connect_t;
typedef int kern_return_t;
typedef int IOReturn;
typedef uint32_t natural_t;
typedef uint32_t mach_port_t;
typedef uint32_t IOPMAssertionID;
typedef struct IONotificationPort* IONotificationPortRef;
typedef struct __CFRunLoop* CFRunLoopRef;
typedef struct __CFRunLoopSource* CFRunLoopSourceRef;
typedef const char* CFRunLoopMode;
typedef void (*IOServiceInterestCallback)(void* refcon, io_service_t service, natural_t messageType,
                                          void* messageArgument);

constexpr kern_return_t KERN_SUCCESS = 0;
constexpr kern_return_t KERN_INVALID_ARGUMENT = 4;
constexpr IOReturn kIOReturnSuccess = 0;
constexpr mach_port_t kIOMasterPortDefault = 0;
constexpr natural_t kIOMessageServiceIsTerminated = 0xe0000010;
constexpr natural_t kIOMessageCanSystemSleep = 0xe0000270;
constexpr natural_t kIOMessageSystemWillSleep = 0xe0000280;
constexpr natural_t kIOMessageSystemWillNotSleep = 0xe0000290;
constexpr natural_t kIOMessageSystemHasPoweredOn = 0xe0000300;
constexpr natural_t kIOMessageSystemWillPowerOn = 0xe0000320;
constexpr const char* kIOGeneralInterest = "IOGeneralInterest";
constexpr CFRunLoopMode kCFRunLoopDefaultMode = "kCFRunLoopDefaultMode";

IONotificationPortRef IONotificationPortCreate(mach_port_t masterPort);
void IONotificationPortDestroy(IONotificationPortRef notify);
CFRunLoopSourceRef IONotificationPortGetRunLoopSource(IONotificationPortRef notify);
CFRunLoopRef CFRunLoopGetMain();
void CFRunLoopAddSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode);
void CFRunLoopRemoveSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode);

kern_return_t IOServiceAddInterestNotification(IONotificationPortRef notifyPort, io_service_t service,
                                               const char* interestType, IOServiceInterestCallback callback,
                                               void* refCon, io_object_t* notification);
kern_return_t IOObjectRelease(io_object_t object);

// The root power domain: its connection, or 0 on failure; the port and the notifier come back
// through the pointers.
io_connect_t IORegisterForSystemPower(void* refcon, IONotificationPortRef* thePortRef,
                                      IOServiceInterestCallback callback, io_object_t* notifier);
IOReturn IODeregisterForSystemPower(io_object_t* notifier);
// The answers to a sleep request or a will-sleep message, by its notification id.
IOReturn IOAllowPowerChange(io_connect_t kernelPort, intptr_t notificationID);
IOReturn IOCancelPowerChange(io_connect_t kernelPort, intptr_t notificationID);
kern_return_t IOServiceClose(io_connect_t connect);
IOReturn IOPMAssertionRelease(IOPMAssertionID assertionID);
constexpr const char* kIOPMAssertionTypeNoDisplaySleep = "NoDisplaySleepAssertion";
constexpr uint32_t kIOPMAssertionLevelOn = 255;
// A power assertion of the type at the level, named for the user; its id comes back in assertionID.
IOReturn IOPMAssertionCreateWithName(const char* assertionType, uint32_t level, const char* name,
                                     IOPMAssertionID* assertionID);
