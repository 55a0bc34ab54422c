#pragma once
// The category of a call or message notification: which buttons the user gets. Empty: none.
#include <string>

// The reference of a missed call or message: empty, a "sip:" or "num:" address, or one whose
// last line starts with " sip:" or " num:".
bool MissedReference(const std::string& ref);
// A notification the core asks for; a null reference is a missed one.
std::string LocalNotificationCategory(const char* ref, int type, const std::string& buttonTitle,
                                      const std::string& acceptTitle);
