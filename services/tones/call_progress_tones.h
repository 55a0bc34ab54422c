#pragma once
// The call-progress tones of the 27 countries and PBX styles, the DTMF tones, and the language
// table of the media service. The tones come out as DualTone records with their flags, ready
// for IAudioIo::StartDualTones.
#include "audio/audioio/dual_tone.h"

// At most this many records come out of one tone (a lead pause and four cadence steps).
constexpr unsigned kMaxToneRecords = 5;

// The tone of a kind ("dialing", "busy", ...) in a country ("GERMANY", ...): an unknown or null
// kind is "dialing", an unknown or null country "EUROPE-PBX". Writes at most kMaxToneRecords
// records to out and the TONE_* flags to flags; the number of records.
unsigned ToneRecords(const char* toneKind, const char* country, unsigned* flags, DualTone* out);

// The record of a DTMF digit ('0'-'9', '*', '#', 'A'-'D'); false for any other character.
bool DtmfRecord(char digit, DualTone* out);
