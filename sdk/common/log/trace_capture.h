#pragma once
// Trace capture: standard error becomes a pipe whose contents go into the trace file
// "trace.txt" of the Documents directory and on to the earlier standard error. The file is
// rotated into "trace0.txt" (newest) .. "trace3.txt" (oldest). Without a pipe, the flush copies
// the process's own lines from the system log instead.
// Calls from several threads take turns.
#include "sdk/common/base/types.h"

// Makes standard error the write end of a non-blocking pipe; nothing while the pipe exists.
void trace_capture_start();
// Moves what is pending into the trace file, then rotates it once it is large enough.
void trace_capture_flush();
// For a crash handler (async-signal-safe): moves what the pipe holds into an open trace file and
// on, and gives back the earlier standard error. Nothing while another call is under way.
void trace_capture_crash_flush();
// Closes the trace file, gives back the earlier standard error and closes the pipe.
void trace_capture_stop();
// Closes the trace file and removes the current and the rotated trace files.
void trace_files_clear();

// The trace file size at which a flush rotates (1,000,000 bytes unless set).
void trace_capture_set_rotate_size(u64 bytes);
