#pragma once
// Functions through which core code reaches the application delegate: each schedules one
// delegate method on the main queue and returns at once. Callable from any thread.

// Schedules onCommunicationStart_: (the first UDP receiver of the process is bound).
void ios_communication_start();
// Schedules onCommunicationEnd_: (the last bound UDP receiver has shut down).
void ios_communication_end();

// Audio route changes of the call device: each schedules the delegate method of its name
// (onCallPresentationStart_:, onHandsetEnd_:, ...).
void ios_call_presentation_start();
void ios_call_presentation_end();
void ios_handset_start();
void ios_handset_end();
void ios_speakerphone_start();
void ios_speakerphone_end();
void ios_headset_start();
void ios_headset_end();
// Schedules setMicrophoneMute_: when on, else setMicrophoneUnmute_:.
void ios_set_microphone_mute(bool on);

// Schedules onResetNotify_: (the core's loop has ended; the delegate stops the core thread).
void ios_reset_notify();

// Schedules dialNumber_: with a copy of the number.
void ios_dial_number(const char* number);
// The first video channel was created / the last one destroyed: onVideoStart_: / onVideoEnd_:.
void ios_video_start();
void ios_video_end();
// Schedules launchSenncomSDK_: (the headset vendor's SDK is wanted).
void ios_launch_senncom_sdk();

// The id under which a USB webcam is reported: "0x" and the hexadecimal of the location id in
// the upper 32 bits, the vendor id in bits 16-31 and the product id in bits 0-15.
void ios_webcam_id(unsigned location, unsigned short vendor, unsigned short product, char* out, unsigned size);
// A USB webcam went away: logs it and schedules forms_event_webcam_removed_: with its id.
void ios_webcam_removed(const char* name, unsigned short vendor, unsigned short product, unsigned location);

// The PNG picture of the application icon of process pid, width x height pixels (the icon's own
// size when either is 0), copied into buffer when it fits in size bytes. Returns the PNG's length
// also when it did not fit (the caller then knows what it needs), 0 when the process does not
// exist or a side is beyond 4096 pixels. Any thread.
unsigned ios_app_icon_png(int pid, void* buffer, unsigned size, int width, int height);

struct IosPoint {
    double x;
    double y;
};
// The mouse position (origin at the bottom-left corner of the main display) and, when idle is
// not null, the milliseconds since the mouse last moved by more than one point in x or y.
// One caller at a time.
IosPoint ios_mouse_position(long long* idle);
// The same at the given clock (milliseconds), for tests.
IosPoint ios_mouse_position_at(long long nowMs, long long* idle);

// Formats a printf-style line and writes it to the system log at once.
void ios_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
