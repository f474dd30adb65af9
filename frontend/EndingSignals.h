#pragma once

// What a signal that ends the program must not leave behind: the terminal in
// the shell's mode, a save's half-written temporary file or the new file it
// made. install() runs at the very start of the program, in switch mode and
// in the shell alike.
//
// Every signal whose default action ends the program gets a handler that
// removes the unfinished files of a save under way, gives the terminal back
// when the shell changed it, and then lets the signal take the course it had
// before: the default action, or in a sanitizer build the sanitizer's report
// of a fault. A fault of the processor (SIGSEGV, SIGBUS, SIGFPE, SIGILL)
// comes again at the same instruction, so that its report or core dump has
// the true address; any other signal is sent again. The handler runs on an
// alternate stack, so that a stack overflow's SIGSEGV runs it too.
//
// A signal that was ignored when the program started stays ignored (nohup, a
// script's trap ''), and one that already has a handler (a profiler's) keeps
// it; only a fault's handler, a sanitizer's report, is taken over and run
// after the clean-up. SIGXFSZ at its default action is ignored instead: a
// write beyond the file-size limit then fails with EFBIG and the save reports
// the failure, where the signal would end the program in the middle of it.
namespace EndingSignals {

void install();

} // namespace EndingSignals
