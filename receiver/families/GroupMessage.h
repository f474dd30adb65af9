#pragma once

#include <cstdint>
#include <string>

#include "receiver/MessageAuth.h"
#include "receiver/ParameterValue.h"

// Framing and field conversions of the authenticated command messages: every
// message ends in a 2-byte nonce and a 20-byte keyed digest, and the fields in
// between are big-endian numbers, 4-byte addresses and raw byte strings that
// the receiver side keeps as text.

constexpr int MESSAGE_NONCE_SIZE = 2;
// Nonce plus digest at the end of every signed message.
constexpr int MESSAGE_TRAILER_SIZE = MESSAGE_NONCE_SIZE + AUTH_DIGEST_SIZE;

// The low 16 bits of rand() after seeding with the time in seconds: two
// messages built within one second carry the same nonce, which the receivers
// accept.
uint16_t messageNonce();

// Writes the nonce (low byte first) at length-22 and the digest of bytes
// 0..length-21 under `context` at length-20. `length` must be at least 22.
void sealMessage(AuthContext* context, uint8_t* message, int length);

// A staged text as an unsigned 16-bit field: the value's number rule (a text
// with "." rounded) in 32 bits, cut to its low 16 bits; 0 when the value is
// not valid. Every 16-bit number field of a message goes through here.
uint16_t numberIn(const ParameterValue& value);
// A staged text as an unsigned 16-bit field: rounded to a 32-bit number
// first, then cut to 16 bits, so that a real text from 32767.5 to 65535 (a
// symbol rate above 32.767 Msps) keeps its value instead of being pinned to
// 32767; 0 when the value is not valid.
uint16_t unsignedNumberIn(const ParameterValue& value);
// A 16-bit field as unsigned decimal text.
std::string numberOut(uint16_t value);

// Four numbers 0-255 separated by single characters ("%d%c%d%c%d%c%d") into
// 4 bytes, first number first; any other text, a number too large for 32
// bits included, gives 0.0.0.0 and false.
bool addressIn(const std::string& text, uint8_t* bytes);
// 4 bytes as "%d.%d.%d.%d".
std::string addressOut(const uint8_t* bytes);

// Six hexadecimal pairs with any single separator into 6 bytes; pairs that
// cannot be read give 0.
void macIn(const std::string& text, uint8_t* bytes);
// 6 bytes as "%02x-%02x-%02x-%02x-%02x-%02x".
std::string macOut(const uint8_t* bytes);

// Sixteen hexadecimal digits, two per byte, into 8 bytes; pairs that cannot be
// read give 0.
void keyIn(const std::string& text, uint8_t* bytes);
// 8 bytes as 16 lower-case hexadecimal digits.
std::string keyOut(const uint8_t* bytes);
