#pragma once

#include <cstddef>
#include <cstdint>

// SHA-1 (FIPS 180-1). The compression and padding code below is the one copy
// in the program: the one-shot functions of the message authentication and
// the class `sha1` both run on it.

// A run of bytes; the hash of several runs is the hash of their concatenation,
// so a keyed digest can hash pad and message without copying them together.
struct Sha1Run {
    const uint8_t* data;
    size_t length;
};

// Compresses one 64-byte block into the five chaining words.
void sha1Compress(uint32_t* chaining, const uint8_t* block);

// Hashes the runs as one message, padding and bit length included, starting
// from the chaining words as they stand; `block` is the 64-byte working block.
void sha1HashRuns(uint32_t* chaining, uint8_t* block, const Sha1Run* runs, size_t runCount);

// Sets the five chaining words to the initial values.
void sha1Start(uint32_t* chaining);

// Writes the five chaining words big-endian into 20 bytes.
void sha1Store(uint8_t* output, const uint32_t* chaining);

// The SHA-1 class with which a Cipher Saber key file is checked.
class sha1 {
public:
    sha1() {}
    virtual ~sha1() {}

    void transform();
    void hash(const uint8_t* data, int length);
    // 1 (and nothing written) when length is 0 or less, else 0.
    int digest(const uint8_t* data, int length);

    uint32_t state[5];
    uint8_t block[64];
    uint8_t hashValue[20];
};
