#pragma once
// The IOKit calls of the shell, with the names, types and constant values it uses. Objects are
// numbered handles; a notification port delivers its callbacks on the main thread while its
// run-loop source is in the main run loop. USB device and interface plug-ins are asked for their
// interfaces by the UUID object itself rather than its bytes.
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
typedef io_object_t io_registry_entry_t;
typedef char io_name_t[128];
typedef uint8_t UInt8;
typedef uint16_t UInt16;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef SInt32 HRESULT;
typedef const struct __CFUUID* CFUUIDRef;
typedef struct IOKitMatching* CFMutableDictionaryRef;
typedef struct IONotificationPort* IONotificationPortRef;
typedef struct __CFRunLoop* CFRunLoopRef;
typedef struct __CFRunLoopSource* CFRunLoopSourceRef;
typedef const char* CFRunLoopMode;
typedef void (*IOServiceInterestCallback)(void* refcon, io_service_t service, natural_t messageType,
                                          void* messageArgument);
typedef void (*IOServiceMatchingCallback)(void* refcon, io_iterator_t iterator);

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
constexpr kern_return_t kIOReturnError = (kern_return_t)0xe00002bc;
constexpr kern_return_t kIOReturnNoDevice = (kern_return_t)0xe00002c0;
constexpr kern_return_t kIOReturnUnsupported = (kern_return_t)0xe00002c7;
constexpr const char* kIOGeneralInterest = "IOGeneralInterest";
constexpr const char* kIOFirstMatchNotification = "IOServiceFirstMatch";
constexpr const char* kIOUSBDeviceClassName = "IOUSBDevice";
constexpr UInt16 kIOUSBFindInterfaceDontCare = 0xFFFF;
constexpr UInt8 kUSBVideoInterfaceClass = 14;
constexpr UInt8 kUSBVideoControlSubClass = 1;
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

// USB devices: a first-match notification's iterator yields the devices present, then those that
// arrive (the callback is called when new ones wait); each service IOIteratorNext returns is the
// caller's to release.
CFMutableDictionaryRef IOServiceMatching(const char* name);
// Consumes matching.
kern_return_t IOServiceAddMatchingNotification(IONotificationPortRef notifyPort, const char* notificationType,
                                               CFMutableDictionaryRef matching, IOServiceMatchingCallback callback,
                                               void* refCon, io_iterator_t* notification);
io_object_t IOIteratorNext(io_iterator_t iterator);
// At most 127 characters and a NUL.
kern_return_t IORegistryEntryGetName(io_registry_entry_t entry, io_name_t name);

extern const CFUUIDRef kIOUSBDeviceUserClientTypeID;
extern const CFUUIDRef kIOUSBInterfaceUserClientTypeID;
extern const CFUUIDRef kIOCFPlugInInterfaceID;
extern const CFUUIDRef kIOUSBDeviceInterfaceID;
extern const CFUUIDRef kIOUSBInterfaceInterfaceID;

struct IOUSBFindInterfaceRequest {
    UInt16 bInterfaceClass;
    UInt16 bInterfaceSubClass;
    UInt16 bInterfaceProtocol;
    UInt16 bAlternateSetting;
};

// COM-style interfaces: the object is a pointer to its function table, passed back as the first
// argument of every call.
struct IOCFPlugInInterface {
    void* _reserved;
    HRESULT (*QueryInterface)(void* thisPointer, CFUUIDRef iid, void** ppv);
    UInt32 (*AddRef)(void* thisPointer);
    UInt32 (*Release)(void* thisPointer);
};
struct IOUSBDeviceInterface : IOCFPlugInInterface {
    IOReturn (*GetDeviceVendor)(void* self, UInt16* vendor);
    IOReturn (*GetDeviceProduct)(void* self, UInt16* product);
    IOReturn (*GetLocationID)(void* self, UInt32* locationID);
    IOReturn (*CreateInterfaceIterator)(void* self, IOUSBFindInterfaceRequest* request, io_iterator_t* iterator);
};
struct IOUSBInterfaceInterface : IOCFPlugInInterface {
    IOReturn (*GetInterfaceClass)(void* self, UInt8* interfaceClass);
    IOReturn (*GetInterfaceSubClass)(void* self, UInt8* interfaceSubClass);
};

// The plug-in of a USB device (kIOUSBDeviceUserClientTypeID) or interface
// (kIOUSBInterfaceUserClientTypeID) service; released through its Release.
kern_return_t IOCreatePlugInInterfaceForService(io_service_t service, CFUUIDRef pluginType, CFUUIDRef interfaceType,
                                                IOCFPlugInInterface*** theInterface, SInt32* theScore);
