/*
 * Builds the trailer of the signed command messages and converts staged text values to and from
 * the fixed-width fields those messages carry. sealMessage takes a nonce from messageNonce, writes
 * it just ahead of the digest, then has authDigest hash everything before the digest and copies
 * the result from the context into the last bytes, so the nonce must be in place first. The In/Out
 * pairs work on 16-bit numbers, 4-byte addresses, 6-byte MACs and 8-byte keys. On bad text the
 * parsers zero what they could not read rather than fail; only addressIn also reports the failure.
 */
#include "receiver/families/GroupMessage.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "receiver/ByteWriter.h"
#include "receiver/DottedQuad.h"

uint16_t messageNonce()
{
    // srand reseeds the process-wide rand sequence, so any other rand user restarts with it on
    // every message built.
    srand(static_cast<unsigned>(time(nullptr)));
    return static_cast<uint16_t>(rand() & 0xFFFF);
}

void sealMessage(AuthContext* context, uint8_t* message, int length)
{
    // A buffer too short for nonce and digest is left untouched instead of being written before
    // its start.
    if (length < MESSAGE_TRAILER_SIZE)
        return;
    ByteWriter writer(message, static_cast<size_t>(length));
    writer.seek(static_cast<size_t>(length - MESSAGE_TRAILER_SIZE));
    writer.putU16LowFirst(messageNonce());
    // The hashed span ends with the nonce: for a 46-byte message the nonce sits at bytes 24-25,
    // the digest covers bytes 0-25 and is copied to 26-45.
    authDigest(context, message, length - AUTH_DIGEST_SIZE);
    writer.putBytes(context->digest, AUTH_DIGEST_SIZE);
}

// Example: "33333.3" rounds to 33333 and stays 33333, while 70000 keeps its low 16 bits and
// becomes 4464.
uint16_t numberIn(const ParameterValue& value)
{
    // The fields are unsigned counts up to 65535 (ports, symbol rates up to
    // 45000): a text with a fraction is rounded in 32 bits and then cut, where
    // the signed 16-bit reading would pin "33333.3" at 32767.
    return static_cast<uint16_t>(static_cast<uint32_t>(value.toLong()) & 0xFFFFu);
}

uint16_t unsignedNumberIn(const ParameterValue& value)
{
    // Conversion to uint16_t is modulo 65536, so this gives the same field as numberIn: 45000
    // stays 45000, 70000 becomes 4464.
    return static_cast<uint16_t>(value.toLong());
}

std::string numberOut(uint16_t value)
{
    return std::to_string(static_cast<unsigned>(value));
}

bool addressIn(const std::string& text, uint8_t* bytes)
{
    int32_t numbers[4] = {0, 0, 0, 0};
    bool good = scanDottedQuad(text.c_str(), numbers, QuadSeparator::AnyCharacter) == 4;
    // The range test runs over all four slots; slots sscanf never reached stay 0 but the count
    // test has already failed then.
    for (int32_t n : numbers)
        good = good && n >= 0 && n <= 255;
    for (int i = 0; i < 4; ++i)
        bytes[i] = good ? static_cast<uint8_t>(numbers[i]) : 0;
    return good;
}

std::string addressOut(const uint8_t* bytes)
{
    char text[16];
    snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned{bytes[0]}, unsigned{bytes[1]}, unsigned{bytes[2]},
             unsigned{bytes[3]});
    return text;
}

void macIn(const std::string& text, uint8_t* bytes)
{
    unsigned pairs[6] = {0, 0, 0, 0, 0, 0};
    char separators[5];
    // Example: "00-1a-2b" yields five conversions, so pairs 0-2 are set and 3-5 become 0; an empty
    // text makes sscanf return EOF and every byte 0.
    const int read = sscanf(text.c_str(), "%2x%c%2x%c%2x%c%2x%c%2x%c%2x", &pairs[0], &separators[0], &pairs[1],
                            &separators[1], &pairs[2], &separators[2], &pairs[3], &separators[3], &pairs[4],
                            &separators[4], &pairs[5]);
    // Pair k is conversion 2k; the ones sscanf did not reach stay 0.
    for (int k = 0; k < 6; ++k)
        bytes[k] = (read > 2 * k) ? static_cast<uint8_t>(pairs[k] & 0xFF) : 0;
}

std::string macOut(const uint8_t* bytes)
{
    // Seventeen characters of six pairs and five dashes, plus the terminator.
    char text[18];
    snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", unsigned{bytes[0]}, unsigned{bytes[1]},
             unsigned{bytes[2]}, unsigned{bytes[3]}, unsigned{bytes[4]}, unsigned{bytes[5]});
    return text;
}

void keyIn(const std::string& text, uint8_t* bytes)
{
    unsigned pairs[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    // No separators are read, so "0011" fills bytes 0 and 1 and zeroes the other six; EOF on empty
    // text zeroes all eight.
    const int read = sscanf(text.c_str(), "%2x%2x%2x%2x%2x%2x%2x%2x", &pairs[0], &pairs[1], &pairs[2], &pairs[3],
                            &pairs[4], &pairs[5], &pairs[6], &pairs[7]);
    for (int k = 0; k < 8; ++k)
        bytes[k] = (read > k) ? static_cast<uint8_t>(pairs[k] & 0xFF) : 0;
}

std::string keyOut(const uint8_t* bytes)
{
    char text[17];
    // Each call writes two digits and a terminator at 2k+2, which the next call overwrites; the
    // last terminator lands at text[16].
    for (int k = 0; k < 8; ++k)
        snprintf(text + 2 * k, 3, "%02x", unsigned{bytes[k]});
    return text;
}
