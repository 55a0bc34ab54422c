#pragma once
// The shell's ringtone player. The lists are the files of the Documents folders "Ringtones" and
// "NotificationTones" (files whose format the decoder does not know are left out): each file is an
// element <tune tag='file name' title='file name without its extension'/> (<tone .../> for
// notification tones), values XML-escaped, in file-name order.
//
// Playback decodes the whole file and plays it, mixed down to mono, on an output unit of the
// device with the given UID (the default output device when the id is null or empty). A name is a
// title matched against the files of the folder, or a file URL; no name plays the first file.

// Builds both list texts from the current Documents directory; the shell does so at start.
void RingtoneListsBuild();
// The texts of the last build (empty before the first).
const char* RingtoneListText();
const char* NotificationToneListText();

// Stops the current sound, then plays the ringtone in a loop.
void ringtone_play_ringtone(const char* outputDeviceId, const char* name);
// Stops the current sound, then plays the notification tone once.
void ringtone_play_notification_tone(const char* outputDeviceId, const char* name);
void ringtone_stop();
