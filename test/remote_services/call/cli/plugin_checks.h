#pragma once
// What hublio_call checks before a call, so that a call that cannot work is refused at once with
// its cause instead of waiting out its steps: the socket's owner, and the test settings of the
// hublioPlugin at the other end (its environment, read from /proc).
#include <sys/types.h>

#include <string>

// Empty when the socket at path belongs to this process's user (or is not there: connecting
// names that); else why hublioPlugin would refuse this user's connection.
std::string SocketOwnerProblem(const std::string& path);

// The process at the other end of a connected Unix-domain socket; -1 when unknown.
pid_t SocketPeerProcess(int fd);

// Empty when the hublioPlugin of process pid is set up for what the call checks: a microphone
// that plays a file with samples (audio calls), and a speaker that records into speakerFile when
// one is given. Else what is missing, with the setting that gives it. Empty as well when the
// process's environment cannot be read.
std::string PluginSettingsProblem(pid_t pid, bool audio, const std::string& speakerFile);
