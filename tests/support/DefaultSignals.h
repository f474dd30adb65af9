#pragma once

// In a forked child, just before it executes a program: every signal at its
// default action and none blocked, as an operator's shell starts a program,
// whatever the test process set for itself (FileSizeLimit ignores SIGXFSZ,
// and an ignored signal would pass to the program). Async-signal-safe.
void restoreDefaultSignals();
