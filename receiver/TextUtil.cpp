/*
 * Small text helpers. intToText writes digits least significant first and then reverses the text
 * with reverseText. timeStampText formats a local time down to milliseconds; its no-argument form
 * reads the current time and hands it to the two-argument form.
 */
#include "receiver/TextUtil.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/time.h>

char* intToText(int value, char* buffer, int base)
{
    // Digits run out after 'z'; a base outside 2..36 has no written form.
    if (base < 2 || base > 36) {
        buffer[0] = '\0';
        return buffer;
    }
    // In 64 bits the magnitude of the most negative int still fits.
    int64_t magnitude = value;
    if (magnitude < 0)
        magnitude = -magnitude;
    int length = 0;
    // Worked example: -255 in base 16 gives the digits 'f' and 'f', then '-' is appended, making
    // "ff-", which reverses to "-ff".
    do {
        const int digit = static_cast<int>(magnitude % base);
        buffer[length++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + (digit - 10));
        magnitude /= base;
    } while (magnitude != 0);
    if (value < 0)
        buffer[length++] = '-';
    buffer[length] = '\0';
    reverseText(buffer);
    return buffer;
}

void reverseText(char* text)
{
    const size_t length = std::strlen(text);
    if (length == 0)
        return;
    size_t front = 0;
    size_t back = length - 1;
    while (front < back) {
        const char c = text[front];
        text[front] = text[back];
        text[back] = c;
        ++front;
        --back;
    }
}

std::string timeStampText()
{
    timeval now {};
    gettimeofday(&now, nullptr);
    return timeStampText(now.tv_sec, now.tv_usec);
}

std::string timeStampText(time_t seconds, long microseconds)
{
    tm local {};
    // When localtime_r cannot convert the seconds, the answer is an empty text.
    if (localtime_r(&seconds, &local) == nullptr)
        return "";
    char text[80];
    // Years in tm count from 1900 and months from 0, hence the additions. The hour is not padded,
    // and microseconds divided by 1000 give the milliseconds, e.g. 42999 becomes "042".
    std::snprintf(text, sizeof text, "%d/%02d/%02d %d:%02d:%02d.%03ld", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, microseconds / 1000);
    return text;
}
