#pragma once
// The simulated cameras behind the AVFoundation stand-in, and what tests do with them. Two are
// connected from the start: a built-in front camera (bi-planar 4:2:0 among its pixel formats) and
// a USB camera (packed 4:2:2 and 32-bit formats only).
//
// HUBLIO_VIDEO_CAMERA=WIDTHxHEIGHT:FILE (read at the first use of a camera): every camera delivers
// the raw I420 pictures of FILE in a loop, with that one size as its only format, instead of the
// pattern.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/av_foundation/av_foundation.h"

struct SimulatedCameraFormat {
    int width, height;
    // Frame-rate ranges, minimum and maximum frames per second.
    std::vector<std::pair<double, double>> rates;
};

// Where a camera sits on the USB bus: the IOKit stand-in shows such a camera as a USB device.
struct SimulatedUsbIdentity {
    uint16_t vendor = 0;
    uint16_t product = 0;
    uint32_t locationId = 0;
};

struct SimulatedCameraModel {
    std::string uniqueID;
    std::string name;
    AVCaptureDevicePosition position = AVCaptureDevicePositionUnspecified;
    std::vector<std::string> presets;  // the session presets it allows
    std::vector<SimulatedCameraFormat> formats;
    std::vector<OSType> pixelFormats;  // in the output's order; the first is its default
    bool inputFails = false;           // deviceInputWithDevice fails
    std::optional<SimulatedUsbIdentity> usb;  // none: not on the USB bus (a built-in camera)
};

SimulatedCameraModel SimulatedBuiltInCamera();
SimulatedCameraModel SimulatedUsbCamera();

// The unique identifier the system gives a USB camera: "0x" and the hexadecimal of the location
// id in the upper 32 bits, the vendor in bits 16-31 and the product in bits 0-15.
std::string SimulatedUsbCameraID(const SimulatedUsbIdentity& usb);

// Hot-plug: the device observers hear of it on the main queue. Connecting an identifier that is
// connected replaces that camera.
void SimulatedCameraConnect(const SimulatedCameraModel& model);
void SimulatedCameraDisconnect(const std::string& uniqueID);
// The models of the cameras connected now, in the order connected.
std::vector<SimulatedCameraModel> SimulatedCameraModels();
// Back to the two cameras of the start, paced, without a file.
void SimulatedCamerasReset();
// The USB bus's view of the cameras: called at once (on the caller's thread, no lock held) with
// each USB camera connected or disconnected, also by the reset. One listener; null: none.
void SimulatedCamerasSetUsbListener(std::function<void(const SimulatedCameraModel& model, bool connected)> listener);

// Paced (the default): running cameras deliver on a thread of their own at their active frame
// duration, stamped with the steady clock. Not paced: nothing is delivered until a test steps.
void SimulatedCamerasSetPaced(bool paced);
// Unpaced: every running camera delivers its next frame (to its delegate's queue), stamped one
// active frame duration after the one before. Returns how many were delivered.
int SimulatedCamerasStep();
// Frames delivered by that camera since it was connected.
unsigned SimulatedCameraFrames(const std::string& uniqueID);
// The camera's active frame duration as the capture set it (kCMTimeInvalid: never set).
CMTime SimulatedCameraFrameDuration(const std::string& uniqueID);

// The raw I420 file instead of the pattern; an empty path goes back to the pattern. False (and
// the pattern) when the file holds no whole picture of that size.
bool SimulatedCamerasUseFile(const std::string& path, int width, int height);
