// The delegate's USB watch over the IOKit stand-in's bus: webcams present at the start and
// plugged later are reported to the core once each with their USB identity; a headset and
// devices whose plug-ins fail are only logged; a webcam's termination reports its removal; and
// the simulated USB camera that the capture side lists is the one the watch sees.
#include "client/ios/app/phone_ios_delegate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/application/application_testing.h"
#include "platform/av_foundation/av_foundation_testing.h"
#include "platform/iokit/iokit_testing.h"
#include "platform/log/platform_log.h"
#include "platform/main_queue/main_queue.h"
#include "test/client/ios/app/core_reader.h"

namespace {

// Every webcam event posted so far, once the main queue has run.
std::vector<std::string> Events(CoreReader& core)
{
    PlatformMainQueueDrain();
    return core.Take();
}

std::vector<std::string> LinesSince(uint64_t from)
{
    std::vector<std::string> lines;
    for (const PlatformLogMessage& m : PlatformLogRead(from)) lines.push_back(m.text);
    return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& prefix)
{
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0) return true;
    return false;
}

}  // namespace

TEST(UsbDeviceDetection, WebcamsOnTheBusReachTheCoreOnceAndOtherDevicesAreOnlyLogged)
{
    PlatformAppReset();
    PlatformMainQueueDrain();
    SimulatedCamerasReset();
    IOKitTestingReset();
    PlatformMainQueueDrain();
    const std::string longName(300, 'n');
    using Fails = SimulatedUsbDevice::Fails;
    const SimulatedUsbDevice extras[] = {
        // A webcam the capture side does not list, with a name longer than the registry's field.
        {longName, 0x1, 0x2, 0, {{1, 1}, {14, 2}, {14, 1}}},
        {"Headset", 0x047f, 0xc056, 0x14200000, {{1, 1}, {1, 2}, {3, 0}}},
        {"Broken", 0x1234, 0x5678, 0x14300000, {{14, 1}}, Fails::PlugIn},
        {"Mute", 0x1234, 0x5679, 0x14400000, {{14, 1}}, Fails::DeviceInterface},
    };
    for (const SimulatedUsbDevice& d : extras) IOKitTestingAttachUsbDevice(d);

    CoreReader core(true);
    IApplication* app = PlatformApp();
    {
        PhoneIosDelegate delegate{app};
        delegate.init_system();
        app->SetDelegate(&delegate);
        uint64_t from = PlatformLogNextId();
        delegate.StartUsbDeviceDetection();
        delegate.StartUsbDeviceDetection();  // once only
        const std::string usbCamera = SimulatedUsbCamera().uniqueID;
        EXPECT_EQ(Events(core), (std::vector<std::string>{"6:0x10002,1,0,(null)," + longName.substr(0, 127),
                                                           "6:" + usbCamera + ",1,0,(null),USB Camera"}));
        std::vector<std::string> lines = LinesSince(from);
        EXPECT_TRUE(Has(lines, "Webcam device added, name:" + longName.substr(0, 127) + " vendor=1 product=2 locationId=0"));
        EXPECT_TRUE(Has(lines, "Webcam device added, name:USB Camera vendor=46d product=825 locationId=14100000"));
        EXPECT_TRUE(Has(lines, "FindVideoControlInterfaceInDeviceInterface failed, name:Headset vendor=47f product=c056 "
                               "locationId=14200000"));
        EXPECT_TRUE(Has(lines, "FindDeviceInterfaceInUsbDevice IOCreatePlugInInterfaceForService failed kr=e00002bc plugin="));
        EXPECT_TRUE(Has(lines, "FindDeviceInterfaceInUsbDevice QueryInterface, couldn't create interface to USB "
                               "res=80000004 interface="));
        int failed = 0;
        for (const std::string& l : lines) failed += l == "FindDeviceInterfaceInUsbDevice failed";
        EXPECT_EQ(failed, 2);
        EXPECT_EQ(IOKitTestingLive().plugIns, 0) << "every plug-in and interface was released";

        // One simulated webcam plugged in: the capture side lists it and the watch reports it.
        SimulatedCameraModel desk = SimulatedUsbCamera();
        desk.usb = SimulatedUsbIdentity{0x05ac, 0x8600, 0x1a200000};
        desk.uniqueID = SimulatedUsbCameraID(*desk.usb);
        desk.name = "DeskCam";
        SimulatedCameraConnect(desk);
        EXPECT_EQ(Events(core), (std::vector<std::string>{"6:0x1a20000005ac8600,1,0,(null),DeskCam"}));
        EXPECT_NE(AVCaptureDevice::deviceWithUniqueID("0x1a20000005ac8600"), nullptr);

        SimulatedCameraDisconnect(desk.uniqueID);
        IOKitTestingDetachUsbDevice(0x14200000);  // the headset: no webcam, nothing to report
        IOKitTestingDetachUsbDevice(0);
        EXPECT_EQ(Events(core), (std::vector<std::string>{"7:0x1a20000005ac8600", "7:0x10002"}));
        EXPECT_EQ(delegate.usbDevicesContext->webcams.next, delegate.usbDevicesContext->webcams.prev);
        EXPECT_FALSE(UsbDeviceListEmpty(delegate.usbDevicesContext)) << "the USB camera stays";
        app->SetDelegate(nullptr);
    }
    IOKitTestingCounts left = IOKitTestingLive();
    EXPECT_EQ(left.objects, 0) << "services, iterators and notifications released";
    EXPECT_EQ(left.ports, 0);
    EXPECT_EQ(left.plugIns, 0);
    PlatformMainQueueDrain();
    SimulatedCamerasReset();
    IOKitTestingReset();
    PlatformAppReset();
}
