#pragma once
// Descriptor options of the socket kinds, each failure logged in the kind's own words.
struct SocketLogger;

// FIONBIO, then O_NONBLOCK; a failure is logged as "OpenSocket fcntl(F_GETFL) failed (%u : %s)"
// or the F_SETFL line.
bool SocketOpenNonBlocking(const SocketLogger& l, int fd);
// SIGPIPE blocked in the calling thread; a failure is logged as "OpenSocket sigprocmask(SIG_BLOCK)
// failed (%u : %s)".
bool SocketOpenBlockSigpipe(const SocketLogger& l);
// The traffic class of outgoing packets (IPV6_TCLASS or IP_TOS); a failure is logged as
// "<method> setsockopt(IPV6_TCLASS) failed (%u : %s)" or the IP_TOS line.
void SocketSetTrafficClass(const SocketLogger& l, int fd, bool ipv6, int tc, const char* method);
// SO_ERROR of fd (0 when it cannot be read), logged as "IoContextNotify socket error (%u : %s)" or
// "IoContextNotify getsockopt() failed (%u : %s)", to the global log when toDebug.
int SocketReportError(const SocketLogger& l, int fd, bool toDebug);
