#pragma once
// The file of a Unix-domain socket path. A path is stale only when it is a socket file whose
// connect is refused (no process listens on it any more); a live path is never removed, since
// that would leave its listener unreachable and let a second one take its place.

enum class SocketFileState {
    Absent,  // nothing at the path
    Stale,   // a socket file nobody listens on
    Live,    // a socket file a process listens on (or may: full backlog, no permission)
    Other,   // something that is no socket file (a file, a folder, a link)
};

// What is at path; err gets the errno of the probe's connect (0 when there was none).
SocketFileState SocketFileProbe(const char* path, int* err);
// Removes the socket file at path when it is stale; returns what was there.
SocketFileState SocketFileRemoveStale(const char* path);
