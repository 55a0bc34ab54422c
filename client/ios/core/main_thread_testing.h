#pragma once
// What MainThreadStop did on its last call, for tests.
struct MainStopReport {
    int waits;        // MainWait calls of 20 ms, the one after the signal included
    bool signalled;   // SIGHUP sent to the core thread
    bool joined;      // the core thread had finished and was joined
};

MainStopReport MainThreadLastStop();
