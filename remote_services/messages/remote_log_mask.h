#pragma once
// Message texts for the log with their secrets hidden: the values of the members
// "turnPassword", "recordingPassword" and "pwd" become "****", at any depth, also in text that
// does not decode (a log line is written before the text is decoded).
#include <cstddef>
#include <string>

#include "sdk/common/base/types.h"

class IInstanceLog;

std::string RemoteMaskSecrets(const char* text, size_t len);

// Logs "<title>\n <masked text>" under flag.
void RemoteLogMessage(IInstanceLog* log, u64 flag, const char* title, const char* text, size_t len);
