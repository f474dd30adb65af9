/*
 * Formatted command output and no-echo prompts go through function pointers kept in file-scope
 * state, and each falls back to standard output or the terminal while its pointer is null.
 * commandPrintf formats into a 512-byte stack buffer first, and formats a second time into a heap
 * buffer only when the text did not fit.
 */
#include "frontend/CommandConsole.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

CommandOutputSink outputSink = nullptr;
PasswordReader passwordReader = nullptr;

void writeToStandardOutput(const char* text, std::size_t length)
{
    fwrite(text, 1, length, stdout);
    fflush(stdout);
}

std::string readFromTerminal(const char* prompt)
{
    fflush(stdout);
    char* line = getpass(prompt);
    if (line == nullptr) {
        return std::string();
    }
    std::string answer(line);
    // getpass answers in a static buffer that would keep the password.
    memset(line, 0, strlen(line));
    return answer;
}

} // namespace

void commandPrintf(const char* format, ...)
{
    char small[512];
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    // vsnprintf consumes a va_list, so this copy is kept for the second pass into the larger
    // buffer.
    va_copy(again, arguments);
    const int length = vsnprintf(small, sizeof small, format, arguments);
    va_end(arguments);
    if (length < 0) {
        va_end(again);
        return;
    }
    const CommandOutputSink sink = outputSink != nullptr ? outputSink : writeToStandardOutput;
    // The returned length leaves out the terminator: 511 characters fit here, while 512 go into a
    // 513-byte vector.
    if (static_cast<std::size_t>(length) < sizeof small) {
        va_end(again);
        sink(small, static_cast<std::size_t>(length));
        return;
    }
    std::vector<char> large(static_cast<std::size_t>(length) + 1);
    vsnprintf(large.data(), large.size(), format, again);
    va_end(again);
    sink(large.data(), static_cast<std::size_t>(length));
}

void setCommandOutputSink(CommandOutputSink sink)
{
    outputSink = sink;
}

std::string readPassword(const char* prompt)
{
    return passwordReader != nullptr ? passwordReader(prompt) : readFromTerminal(prompt);
}

void setPasswordReader(PasswordReader reader)
{
    passwordReader = reader;
}
