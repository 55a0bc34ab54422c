#pragma once
// Functions through which core code reaches the application delegate: each schedules one
// delegate method on the main queue and returns at once. Callable from any thread.

// Schedules onCommunicationStart_: (the first UDP receiver of the process is bound).
void ios_communication_start();
// Schedules onCommunicationEnd_: (the last bound UDP receiver has shut down).
void ios_communication_end();
