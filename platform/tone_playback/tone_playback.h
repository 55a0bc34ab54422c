#pragma once
// The shell's ringtone player. The lists are the files of the folders "Ringtones" and
// "NotificationTones", first those of the Documents directory, then those of the bundle's
// resources (".mak" files left out; files whose format the decoder does not know too): each
// file is an element <tune tag='file name' title='file name without its extension'/> (<tone .../>
// for notification tones), values XML-escaped, in file-name order within each folder.
//
// Playing a tone: a name "file://<path>" is that file; otherwise the first file of the Documents
// folder whose title is the name, then of the bundle folder; without a name the first file. A
// tone found nowhere plays the user's alert sound once. Otherwise the file is decoded and played,
// mixed down to mono, on an output unit of the device with the given UID (the system's alert
// device when the UID is null or empty), in a loop for a ringtone; with neither it becomes a
// system sound, which a ringtone replays until stopped. One tone plays at a time. Callable from
// any thread.
#include <atomic>

// The shell's ringtone and notification-tone catalogues ("<tunes>...</tunes>",
// "<tones>...</tones>"), published once built and cleared when the shell goes; null meanwhile.
extern std::atomic<const char*> ios_tunes_xml;
extern std::atomic<const char*> ios_tones_xml;

// Builds both list texts from the current folders; the shell does so at start.
void RingtoneListsBuild();
// The texts of the last build (empty before the first).
const char* RingtoneListText();
const char* NotificationToneListText();

// Stops the current tone, then plays the ringtone. Returns 0.
int ringtone_play_ringtone(const char* outputDeviceUid, const char* name, int alert);
// Stops the current tone, then plays the notification tone once. Returns 0.
int ringtone_play_notification_tone(const char* outputDeviceUid, const char* name, int alert);
// Stops the current tone; nothing when none plays. Returns 0.
int ringtone_stop();

// The process-wide phone object: the tone that plays and the audio session's state.
struct IosPhone;
IosPhone* IosPhoneShared();
// Called by the audio device layer when the system activates or deactivates the audio session.
void ios_set_audio_session_activated(bool activated);
bool ios_audio_session_activated();
