#pragma once
// The core thread: started once by the UI after launching, it runs the event loop with the
// service host until the loop ends, then waits for the UI's stop request; the UI stops it with
// a hand-shake in the bridge words, bounded by 100 waits of 20 ms, after which it signals the
// thread (SIGHUP) and goes on.
class IoMux;
class UAppClientMain;

// Runs the service host on the loop until the loop ends; returns when the host is deleted.
typedef int (*MainHostRun)(IoMux* mux, UAppClientMain* ui);
// Set by the program before MainThreadStart (the service host with the application's factory;
// tests give a double).
void MainThreadSetHost(MainHostRun run);

// UI thread: creates the pipes (once) and starts the core thread (once).
void MainThreadStart();
// The core thread's body.
void* MainThreadRun(void* arg);
// UI thread: asks the core to stop, waits for it, closes the pipes.
void MainThreadStop();
// Sleeps up to ms; returns the result of the underlying poll.
int MainWait(int ms);
// The core thread's SIGHUP action until its loop starts: ends the process (log flushed, abort).
void MainHangSignalHandler(int sig);
