#include "platform/app_bridge/ios_bridge.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/app_bridge/app_delegate.h"
#include "platform/log/platform_log.h"
#include "platform/main_queue/main_queue.h"

void ios_communication_start()
{
    PlatformMainQueueAsync([] { PlatformAppDelegateCall("onCommunicationStart_:"); });
}

void ios_communication_end()
{
    PlatformMainQueueAsync([] { PlatformAppDelegateCall("onCommunicationEnd_:"); });
}

namespace {

void Schedule(const char* method)
{
    PlatformMainQueueAsync([method] { PlatformAppDelegateCall(method); });
}

}  // namespace

void ios_call_presentation_start() { Schedule("onCallPresentationStart_:"); }
void ios_call_presentation_end() { Schedule("onCallPresentationEnd_:"); }
void ios_handset_start() { Schedule("onHandsetStart_:"); }
void ios_handset_end() { Schedule("onHandsetEnd_:"); }
void ios_speakerphone_start() { Schedule("onSpeakerphoneStart_:"); }
void ios_speakerphone_end() { Schedule("onSpeakerphoneEnd_:"); }
void ios_headset_start() { Schedule("onHeadsetStart_:"); }
void ios_headset_end() { Schedule("onHeadsetEnd_:"); }

void ios_reset_notify() { Schedule("onResetNotify_:"); }

void ios_video_start() { Schedule("onVideoStart_:"); }
void ios_video_end() { Schedule("onVideoEnd_:"); }
void ios_launch_senncom_sdk() { Schedule("launchSenncomSDK_:"); }

void ios_dial_number(const char* number)
{
    std::string copy = number ? number : "";
    PlatformMainQueueAsync([copy] { PlatformAppDelegateCall("dialNumber_:", copy.c_str()); });
}

void ios_webcam_id(unsigned location, unsigned short vendor, unsigned short product, char* out, unsigned size)
{
    unsigned long long id = (unsigned long long)location << 32 | (unsigned long long)vendor << 16 | product;
    snprintf(out, size, "0x%llx", id);
}

void ios_webcam_removed(const char* name, unsigned short vendor, unsigned short product, unsigned location)
{
    ios_printf("Webcam device removed, name:%s vendor=%x product=%x locationId=%x", name ? name : "", vendor, product,
               location);
    char id[32];
    ios_webcam_id(location, vendor, product, id, sizeof(id));
    std::string copy = id;
    PlatformMainQueueAsync([copy] { PlatformAppDelegateCall("forms_event_webcam_removed_:", copy.c_str()); });
}

void ios_set_microphone_mute(bool on)
{
    Schedule(on ? "setMicrophoneMute_:" : "setMicrophoneUnmute_:");
}

void ios_printf(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    PlatformLogv(fmt, args);
    va_end(args);
}
