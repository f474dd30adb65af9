/*
 * SHA-1 over one or more byte runs, plus the small sha1 class built on it. sha1HashRuns streams
 * the runs through the 64-byte working block and compresses it each time it fills. It then pads
 * with 0x80, zeros and the big-endian bit count. The caller sets the chaining words first with
 * sha1Start and reads the result with sha1Store. The class keeps state, block and hashValue as
 * members, and digest runs those three steps in order.
 */
#include "receiver/sha1.h"

#include "receiver/ByteReader.h"
#include "receiver/ByteWriter.h"

namespace {

constexpr size_t kBlockSize = 64;
constexpr size_t kLengthOffset = 56; // the 64-bit bit count closes the last block

uint32_t rotateLeft(uint32_t value, unsigned bits)
{
    // Called only with 1, 5 and 30, so neither shift reaches 32.
    return (value << bits) | (value >> (32 - bits));
}

void clearBlock(uint8_t* block, size_t from)
{
    for (size_t i = from; i < kBlockSize; ++i)
        block[i] = 0;
}

} // namespace

void sha1Start(uint32_t* chaining)
{
    chaining[0] = 0x67452301u;
    chaining[1] = 0xEFCDAB89u;
    chaining[2] = 0x98BADCFEu;
    chaining[3] = 0x10325476u;
    chaining[4] = 0xC3D2E1F0u;
}

void sha1Store(uint8_t* output, const uint32_t* chaining)
{
    ByteWriter writer(output, 20);
    for (int i = 0; i < 5; ++i)
        writer.putU32(chaining[i]);
}

void sha1Compress(uint32_t* chaining, const uint8_t* block)
{
    uint32_t w[80];
    ByteReader reader(block, kBlockSize);
    for (int t = 0; t < 16; ++t)
        w[t] = reader.getU32();
    // The message schedule: each word after the sixteen read big-endian from the block is the XOR
    // of four earlier words, rotated by one.
    for (int t = 16; t < 80; ++t)
        w[t] = rotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    uint32_t a = chaining[0], b = chaining[1], c = chaining[2], d = chaining[3], e = chaining[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        uint32_t temp = rotateLeft(a, 5) + f + e + w[t] + k;
        e = d;
        d = c;
        c = rotateLeft(b, 30);
        b = a;
        a = temp;
    }
    chaining[0] += a;
    chaining[1] += b;
    chaining[2] += c;
    chaining[3] += d;
    chaining[4] += e;
}

void sha1HashRuns(uint32_t* chaining, uint8_t* block, const Sha1Run* runs, size_t runCount)
{
    size_t filled = 0;
    uint64_t totalBytes = 0;
    for (size_t r = 0; r < runCount; ++r) {
        for (size_t i = 0; i < runs[r].length; ++i) {
            block[filled++] = runs[r].data[i];
            if (filled == kBlockSize) {
                sha1Compress(chaining, block);
                filled = 0;
            }
        }
        totalBytes += runs[r].length;
    }

    // Zeros after the data, so bytes left from an earlier block do not enter the padding.
    clearBlock(block, filled);
    block[filled] = 0x80;
    // Example: 55 data bytes put 0x80 at index 55, and the count still fits in the same block. 56
    // to 63 bytes need a second, all-zero block to carry the count.
    if (filled >= kLengthOffset) {
        // No room left for the bit count: this block goes as it stands.
        sha1Compress(chaining, block);
        clearBlock(block, 0);
    }
    uint64_t bits = totalBytes * 8;
    for (int i = 0; i < 8; ++i)
        block[kLengthOffset + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    sha1Compress(chaining, block);
}

void sha1::transform()
{
    // Compresses the member block as it stands, with no padding.
    sha1Compress(state, block);
}

void sha1::hash(const uint8_t* data, int length)
{
    // hash pads and finishes the message itself, so two calls do not hash a concatenation. It also
    // starts from state as it stands; digest resets state first.
    if (length < 0)
        return;
    Sha1Run run{data, static_cast<size_t>(length)};
    sha1HashRuns(state, block, &run, 1);
}

int sha1::digest(const uint8_t* data, int length)
{
    if (length <= 0)
        return 1;
    sha1Start(state);
    hash(data, length);
    sha1Store(hashValue, state);
    return 0;
}
