#pragma once
// Log saving: while the user has it switched on, a chain of background passes, one a second,
// each on a new thread, copies what standard error got into the trace file (capture started by
// the chain's first pass, stopped by its last); a clear request deletes the trace files at the
// next pass. Process-wide state, safe from any thread.

// Switches saving on or off; a running chain sees it at its next pass.
void LogSavingSet(bool on);
bool LogSavingOn();
// Starts a chain of passes unless one runs.
void LogSavingStartChain();
// The next pass deletes the trace files before it copies.
void LogSavingClear();
// A chain of passes is running (for tests).
bool LogSavingChainRunning();
