/*
 * Buffered reader behind every wait for the operator. fill blocks in poll on the input descriptor
 * and the terminal's resume descriptor and refills one static buffer; nextRawByte hands out bytes
 * from it, and nextByte folds a CR LF pair into the CR before readByte, readKey and readLine see
 * it. All state is file-level, so bytes read ahead by one caller are served to the next, and reset
 * switches the descriptor and discards anything buffered.
 */
#include "frontend/shell/ShellInput.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "frontend/shell/ShellTerminal.h"

namespace {

constexpr std::size_t BUFFER_SIZE = 4096;
// The answer keys a terminal in canonical mode would take for itself.
constexpr int BACKSPACE = 8, CTRL_U = 21, DEL = 127;

int inputFd = 0;
unsigned char buffer[BUFFER_SIZE];
std::size_t bufferStart = 0;
std::size_t bufferEnd = 0;
// Set when the last byte handed out was a carriage return, so a newline arriving next, even in a
// later read, is skipped.
bool lastWasCarriageReturn = false;

enum class Fill { Filled, Ended, Resumed };

// Refills the empty buffer. Resumed only with `reportResume`: the program
// was continued from a stop while it waited, and nothing was read.
Fill fill(bool reportResume)
{
    fflush(stdout);
    for (;;) {
        struct pollfd waits[2] = {{inputFd, POLLIN, 0}, {ShellTerminal::resumeDescriptor(), POLLIN, 0}};
        // A timeout of -1 waits without limit; an interrupted poll simply waits again.
        const int ready = poll(waits, 2, -1);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready > 0 && (waits[1].revents & POLLIN) != 0) {
            // The resume is taken even when it is not reported, so the descriptor stops
            // signalling; without reportResume the wait goes on.
            ShellTerminal::takeResume();
            if (reportResume) {
                return Fill::Resumed;
            }
        }
        // Only the resume descriptor was ready, so wait again rather than block in read.
        if (ready > 0 && waits[0].revents == 0) {
            continue;
        }
        // Also reached when poll reports the input with flags other than POLLIN; a read of 0, or a
        // failure other than EINTR, ends the input.
        const ssize_t got = read(inputFd, buffer, sizeof buffer);
        if (got > 0) {
            bufferStart = 0;
            bufferEnd = static_cast<std::size_t>(got);
            return Fill::Filled;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return Fill::Ended;
    }
}

int nextRawByte(bool reportResume)
{
    if (bufferStart == bufferEnd) {
        const Fill filled = fill(reportResume);
        if (filled != Fill::Filled) {
            return filled == Fill::Resumed ? ShellInput::RESUMED : -1;
        }
    }
    return buffer[bufferStart++];
}

// A carriage return and the newline after it count as one line end.
int nextByte(bool reportResume)
{
    fflush(stdout);
    for (;;) {
        const int byte = nextRawByte(reportResume);
        if (byte == ShellInput::RESUMED) {
            return byte;
        }
        if (byte == '\n' && lastWasCarriageReturn) {
            lastWasCarriageReturn = false;
            continue;
        }
        lastWasCarriageReturn = byte == '\r';
        return byte;
    }
}

} // namespace

namespace ShellInput {

int readByte()
{
    return nextByte(false);
}

int readKey()
{
    return nextByte(true);
}

bool readLine(std::string& line, std::size_t maxCharacters)
{
    line.clear();
    bool readAny = false;
    // A limit of 0 reads nothing and answers true with an empty line.
    while (line.size() < maxCharacters) {
        const int byte = readByte();
        // End of input after some bytes still answers true with the partial answer; an edit key
        // alone counts as something read.
        if (byte < 0) {
            return readAny;
        }
        readAny = true;
        switch (byte) {
        case '\n':
        case '\r':
            return true;
        case BACKSPACE:
        case DEL:
            if (!line.empty()) {
                line.pop_back();
            }
            break;
        case CTRL_U:
            line.clear();
            break;
        default:
            line.push_back(static_cast<char>(byte));
            break;
        }
    }
    return true;
}

void reset(int fd)
{
    inputFd = fd;
    bufferStart = 0;
    bufferEnd = 0;
    lastWasCarriageReturn = false;
}

} // namespace ShellInput
