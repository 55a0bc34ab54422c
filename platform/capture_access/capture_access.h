#pragma once
// Whether the user lets the application use the microphone and the camera. Older systems do not
// ask: their capture-device class offers no authorisation status. Simulated devices are
// authorised unless a test says otherwise.
#include <functional>

enum class CaptureMedia { Audio, Video };
enum class CaptureAuthorization { NotDetermined, Restricted, Denied, Authorized };

bool CaptureDeviceOffersAuthorization();
CaptureAuthorization CaptureDeviceAuthorizationStatus(CaptureMedia media);
// Asks the user; the completion gets the answer on a thread of its own once the user answered.
void CaptureDeviceRequestAccess(CaptureMedia media, std::function<void(bool granted)> complete);
