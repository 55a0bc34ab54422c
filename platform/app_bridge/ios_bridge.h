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

// Formats a printf-style line and writes it to the system log at once.
void ios_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
