#pragma once

// The shell's idle time-out: the alarm is re-armed before every key the
// editor waits for; when it fires, the message goes to standard error at once
// and the running flag is cleared, and the loop ends at the next key without
// running the line. A waiting read is not broken off by the signal.
namespace IdleAlarm {

constexpr unsigned IDLE_SECONDS = 600;

// Installs the SIGALRM handler and sets the running flag.
void install();
void arm();
void cancel();

// Cleared by the alarm.
bool running();
void setRunning(bool running);

} // namespace IdleAlarm
