#pragma once
// The UI-to-core wake-up pipe. Both ends are non-blocking. The ends are closed only by the UI
// (MainSignalPipeClose) once no thread can write or read them any more; the core merely stops
// reading (MainSignalPipeReaderGone), after which wakes write nothing.

// Creates the pipe when it does not exist; false when it cannot be created.
bool MainSignalPipeOpen();
// The read end, -1 when there is none.
int MainSignalPipeReadFd();
// The core has stopped reading: later wakes write nothing.
void MainSignalPipeReaderGone();
// UI side, after the core thread has finished: closes both ends.
void MainSignalPipeClose();

// Writes one wake byte unless one is already on its way to a core that has not yet taken it
// (so a burst of posts costs one write).
void MainThreadWake();
// Core side, after draining the pipe and before reading the request word: the next wake writes
// a byte again.
void MainSignalPipeTaken();
