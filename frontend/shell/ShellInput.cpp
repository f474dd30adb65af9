#include "frontend/shell/ShellInput.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr std::size_t BUFFER_SIZE = 4096;
// The answer keys a terminal in canonical mode would take for itself.
constexpr int BACKSPACE = 8, CTRL_U = 21, DEL = 127;

int inputFd = 0;
unsigned char buffer[BUFFER_SIZE];
std::size_t bufferStart = 0;
std::size_t bufferEnd = 0;
bool lastWasCarriageReturn = false;

// Refills the empty buffer; false at the end of input or on an error.
bool fill()
{
    fflush(stdout);
    for (;;) {
        const ssize_t got = read(inputFd, buffer, sizeof buffer);
        if (got > 0) {
            bufferStart = 0;
            bufferEnd = static_cast<std::size_t>(got);
            return true;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return false;
    }
}

int nextRawByte()
{
    if (bufferStart == bufferEnd && !fill()) {
        return -1;
    }
    return buffer[bufferStart++];
}

} // namespace

namespace ShellInput {

int readByte()
{
    fflush(stdout);
    int byte = nextRawByte();
    if (byte == '\n' && lastWasCarriageReturn) {
        byte = nextRawByte();
    }
    lastWasCarriageReturn = byte == '\r';
    return byte;
}

bool readLine(std::string& line, std::size_t maxCharacters)
{
    line.clear();
    bool readAny = false;
    while (line.size() < maxCharacters) {
        const int byte = readByte();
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
