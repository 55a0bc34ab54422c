#pragma once
// Test-only controls of the driver, exported next to its load entry.
class IIoMuxClock;

extern "C" {
// Puts clock in place of the channel's loop clock (null: the system clock again).
void HublioDriverTestingSetClock(IIoMuxClock* clock);
// Makes the loop take a pass, so that it samples the clock and fires the timers now due.
void HublioDriverTestingWake();
}
