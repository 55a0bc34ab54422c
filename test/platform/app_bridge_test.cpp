// The bridge's functions that carry more than a method name: the number to dial, the webcam id of
// a removed USB webcam, the mouse position with its idle time, and the application icon as PNG.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/app_bridge/app_delegate_testing.h"
#include "platform/app_bridge/ios_bridge.h"
#include "platform/app_bridge/usb_devices.h"
#include "platform/application/application.h"
#include "platform/application/application_testing.h"
#include "platform/iokit/iokit_testing.h"
#include "platform/log/platform_log.h"
#include "platform/main_queue/main_queue.h"

namespace {

class Performed : public UApplicationDelegate {
public:
    void ApplicationPerform(const char* method, const char* arg) override
    {
        seen.push_back(std::string(method) + (arg ? std::string(" ") + arg : ""));
    }
    std::vector<std::string> seen;
};

TEST(AppBridge, MethodsReachTheApplicationDelegateWithTheirArgumentOnTheMainQueue)
{
    PlatformAppReset();
    PlatformMainQueueDrain();
    PlatformAppDelegateTakeCalls();
    Performed delegate;
    PlatformApp()->SetDelegate(&delegate);
    std::string number = "+41 44 000";
    ios_dial_number(number.c_str());
    number.clear();  // the bridge keeps its own copy
    ios_video_start();
    ios_webcam_removed("Cam", 0x046d, 0x0825, 0x14100000);
    EXPECT_TRUE(delegate.seen.empty());
    PlatformMainQueueDrain();
    EXPECT_EQ(delegate.seen, (std::vector<std::string>{"dialNumber_: +41 44 000", "onVideoStart_:",
                                                       "forms_event_webcam_removed_: 0x14100000046d0825"}));
    PlatformAppReset();
}

// A webcam's removal arrives as its service's termination: the delegate hears the id the
// detection reported at the addition, and the entry with its notification goes; other messages
// and other devices change nothing.
TEST(AppBridge, TerminatedUsbWebcamIsReportedAndLeavesTheList)
{
    PlatformAppReset();
    PlatformMainQueueDrain();
    IOKitTestingReset();
    uint64_t logFrom = PlatformLogNextId();
    Performed delegate;
    PlatformApp()->SetDelegate(&delegate);
    USBDevicesContext* context = UsbDevicesContextCreate();
    context->port = IONotificationPortCreate(kIOMasterPortDefault);
    CFRunLoopAddSource(CFRunLoopGetMain(), IONotificationPortGetRunLoopSource(context->port), kCFRunLoopDefaultMode);
    struct Device {
        const char* name;
        unsigned short vendor, product;
        unsigned location;
    } devices[] = {{"FaceCam", 0x046d, 0x0825, 0x14100000}, {"DeskCam", 0x05ac, 0x8600, 0x1a200000}};
    io_service_t services[2];
    USBDeviceEntry* entries[2];
    for (int i = 0; i < 2; i++) {
        services[i] = IOKitTestingAddService();
        entries[i] = new USBDeviceEntry{};
        // A name that fills its field without a terminator is cut at the field's end.
        memset(entries[i]->name, 'x', sizeof(entries[i]->name));
        memcpy(entries[i]->name, devices[i].name, strlen(devices[i].name) + (i == 0));
        entries[i]->vendor = devices[i].vendor;
        entries[i]->product = devices[i].product;
        entries[i]->locationId = devices[i].location;
        ASSERT_EQ(IOServiceAddInterestNotification(context->port, services[i], kIOGeneralInterest,
                                                   usb_device_interest_callback, entries[i], &entries[i]->notification),
                  KERN_SUCCESS);
        UsbDeviceListAppend(context, entries[i]);
    }
    const int objects = IOKitTestingLive().objects;

    IOKitTestingPostMessage(services[0], 0xe0000230);  // not a termination
    IOKitTestingPostMessage(services[0], kIOMessageServiceIsTerminated);
    PlatformMainQueueDrain();
    EXPECT_EQ(delegate.seen, (std::vector<std::string>{"forms_event_webcam_removed_: 0x14100000046d0825"}));
    EXPECT_EQ(context->webcams.next, entries[1]);
    EXPECT_EQ(context->webcams.prev, entries[1]);
    EXPECT_EQ(IOKitTestingLive().objects, objects - 1) << "the notification was released";
    IOKitTestingPostMessage(services[0], kIOMessageServiceIsTerminated);
    PlatformMainQueueDrain();
    EXPECT_EQ(delegate.seen.size(), 1u) << "a released notification hears nothing";

    IOKitTestingPostMessage(services[1], kIOMessageServiceIsTerminated);
    PlatformMainQueueDrain();
    ASSERT_EQ(delegate.seen.size(), 2u);
    EXPECT_EQ(delegate.seen[1], "forms_event_webcam_removed_: 0x1a20000005ac8600");
    EXPECT_TRUE(UsbDeviceListEmpty(context));
    std::vector<std::string> lines;
    for (const PlatformLogMessage& m : PlatformLogRead(logFrom))
        if (m.text.rfind("Webcam device removed", 0) == 0) lines.push_back(m.text);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Webcam device removed, name:FaceCam vendor=46d product=825 locationId=14100000",
                         "Webcam device removed, name:DeskCam" + std::string(128 - 7, 'x') +
                             " vendor=5ac product=8600 locationId=1a200000"}));

    CFRunLoopRemoveSource(CFRunLoopGetMain(), IONotificationPortGetRunLoopSource(context->port), kCFRunLoopDefaultMode);
    IONotificationPortDestroy(context->port);
    delete context;
    PlatformAppReset();
    IOKitTestingReset();
}

TEST(AppBridge, WebcamIdPutsLocationVendorAndProductInTheirBits)
{
    struct Case {
        unsigned location;
        unsigned short vendor, product;
        const char* id;
    } cases[] = {
        {0x14100000, 0x046d, 0x0825, "0x14100000046d0825"},
        {0, 0, 1, "0x1"},
        {0xffffffff, 0xffff, 0xffff, "0xffffffffffffffff"},
    };
    for (const Case& c : cases) {
        char id[32];
        ios_webcam_id(c.location, c.vendor, c.product, id, sizeof(id));
        EXPECT_STREQ(id, c.id);
    }
}

TEST(AppBridge, IdleTimeCountsFromTheLastMoveOfMoreThanOnePoint)
{
    struct Case {
        double x, y;
        long long now;
        long long idle;
    } cases[] = {
        {100, 100, 1000, 0},         // the first call counts as a move
        {100, 100, 1500, 500},       // still
        {100.5, 99.5, 2000, 1000},   // half a point is no move
        {102, 99.5, 2100, 0},        // two points are
        {102, 100.4, 2700, 600},     // 0.9 points in y are not
    };
    for (const Case& c : cases) {
        PlatformAppSetMouseLocation(c.x, c.y);
        long long idle = -1;
        IosPoint p = ios_mouse_position_at(c.now, &idle);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(idle, c.idle) << c.now;
    }
    IosPoint p = ios_mouse_position_at(9999, nullptr);
    EXPECT_EQ(p.y, 100.4);
}

}  // namespace

namespace {

// Python's zlib checks every chunk's CRC and inflates the image data; prints the size and the
// length of the inflated rows.
std::string CheckedByPython(const std::vector<unsigned char>& png)
{
    char path[] = "/tmp/icon-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return "no file";
    FILE* f = fdopen(fd, "wb");
    fwrite(png.data(), 1, png.size(), f);
    fclose(f);
    std::string cmd = std::string("/usr/bin/python3 -c '") +
                      "import struct,sys,zlib\n"
                      "d=open(sys.argv[1],\"rb\").read()\n"
                      "assert d[:8]==b\"\\x89PNG\\r\\n\\x1a\\n\"\n"
                      "i=8;idat=b\"\";w=h=0\n"
                      "while i<len(d):\n"
                      "  n,=struct.unpack(\">I\",d[i:i+4]);t=d[i+4:i+8];b=d[i+8:i+8+n]\n"
                      "  assert struct.unpack(\">I\",d[i+8+n:i+12+n])[0]==zlib.crc32(t+b)\n"
                      "  if t==b\"IHDR\": w,h=struct.unpack(\">II\",b[:8])\n"
                      "  if t==b\"IDAT\": idat+=b\n"
                      "  i+=12+n\n"
                      "print(w,h,len(zlib.decompress(idat)))' " +
                      path;
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    char line[128];
    while (p && fgets(line, sizeof(line), p)) out += line;
    if (p) pclose(p);
    unlink(path);
    return out;
}

TEST(AppBridge, AppIconIsAPngOfTheAskedSizeAndItsLengthIsToldWhenItDoesNotFit)
{
    std::vector<unsigned char> big(1 << 20);
    unsigned n = ios_app_icon_png(getpid(), big.data(), (unsigned)big.size(), 48, 40);
    ASSERT_GT(n, 0u);
    big.resize(n);
    EXPECT_EQ(CheckedByPython(big), "48 40 " + std::to_string(40 * (1 + 48 * 4)) + "\n");

    unsigned char small[16];
    memset(small, 0xAA, sizeof(small));
    EXPECT_EQ(ios_app_icon_png(getpid(), small, sizeof(small), 48, 40), n);
    for (unsigned char c : small) EXPECT_EQ(c, 0xAA) << "a buffer too small stays as it was";
    EXPECT_GT(ios_app_icon_png(getpid(), nullptr, 0, 0, 0), 0u) << "the icon's own size";
    EXPECT_EQ(ios_app_icon_png(getpid(), nullptr, 0, 5000, 10), 0u);

    pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(ios_app_icon_png(child, big.data(), (unsigned)big.size(), 48, 40), 0u) << "an exited process";
}

}  // namespace
