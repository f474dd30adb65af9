/*
 * Reads typed values from the interactive shell's words: one integer, one float, or a run of
 * integers. The single-value readers return the index of the word they used, index - 1 when an
 * optional value is absent or malformed, and -1 after printing an error. The list reader collects
 * integers from `index` up to `maximum` and returns the index just past the last one read, 0 when
 * fewer words remain than `minimum`, or -1.
 */
#include "frontend/shell/ArgumentReaders.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "frontend/OptionParser.h"

namespace {

constexpr char tooLargeText[] = "Parameter too large to represent\n";

bool onlyBlanks(const char* text)
{
    // Cast first, since isspace with a negative char is undefined.
    while (isspace(static_cast<unsigned char>(*text))) {
        ++text;
    }
    return *text == '\0';
}

} // namespace

int readIntArgument(const ShellWords& words, int index, int32_t& value, bool required)
{
    const char* word = words.at(index);
    int32_t read = 0;
    // A missing word is treated like a non-number, so the required and optional rules below cover
    // it.
    const IntReading reading = word != nullptr ? readInteger(word, read) : IntReading::NotInteger;
    if (reading == IntReading::OutOfRange) {
        fputs(tooLargeText, stderr);
        return -1;
    }
    if (reading == IntReading::NotInteger) {
        if (required) {
            fputs("Missing or malformed integer value\n", stderr);
            return -1;
        }
        // index - 1 tells the caller no word was used, so the same word is read as the next
        // option.
        return index - 1;
    }
    value = read;
    return index;
}

int readFloatArgument(const ShellWords& words, int index, float& value, bool required)
{
    const char* word = words.at(index);
    bool wellFormed = false;
    float read = 0.0f;
    if (word != nullptr) {
        char* end = nullptr;
        read = strtof(word, &end);
        // Also refuses what overflows a float: it converts to an infinity.
        wellFormed = end != word && onlyBlanks(end) && std::isfinite(read);
    }
    if (!wellFormed) {
        if (required) {
            fputs("Missing or malformed float value after option \n", stderr);
            return -1;
        }
        return index - 1;
    }
    value = read;
    return index;
}

int readIntListArgument(const ShellWords& words, int index, std::vector<int32_t>& values, int minimum, int maximum)
{
    values.clear();
    // Counting words only; whether they are integers is checked in the loop.
    if (words.count - index < minimum) {
        fprintf(stderr, "Option wants at least %d parameters\n", minimum);
        return 0;
    }
    try {
        values.reserve(static_cast<std::size_t>(minimum) + 4);
        int next = index;
        // A negative maximum means no upper limit.
        while (next < words.count && (maximum < 0 || static_cast<int>(values.size()) < maximum)) {
            int32_t value = 0;
            const IntReading reading = readInteger(words.at(next), value);
            if (reading == IntReading::OutOfRange) {
                fputs(tooLargeText, stderr);
                return -1;
            }
            if (reading == IntReading::NotInteger) {
                // The first non-integer ends the list and stays unread for the next option.
                break;
            }
            values.push_back(value);
            ++next;
        }
    } catch (const std::bad_alloc&) {
        fputs("Out of memory while parsing option\n", stderr);
        exit(1);
    }
    if (static_cast<int>(values.size()) < minimum) {
        fputs("Parameter should be an integer value\n", stderr);
        return -1;
    }
    // Starting at index 3 with integers at words 3 and 4 returns 5.
    return index + static_cast<int>(values.size());
}
