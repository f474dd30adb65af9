/*
 * Checks SHA-1, TEA and the keyed message digest against independently computed values. SHA-1 runs
 * through both the one-shot sha1Digest and the sha1 class, including lengths around the 64-byte
 * block end. TEA is checked on known blocks and round trips, then through the rolling-key
 * scrambler, whose key restarts from the protocol settings on each call. The KeyedDigest fixture
 * builds one AuthContext from a MAC and a password and drives authDigest, verifyAuthDigest and
 * makeAuthToken over it. The last test checks that the shared context is a single record that
 * wipeSharedAuthContext zeroes entirely.
 */
#include "receiver/ByteReader.h"
#include "receiver/ByteWriter.h"
#include "receiver/MessageAuth.h"
#include "receiver/ProtocolSettings.h"
#include "receiver/sha1.h"
#include "tests/support/HexText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Expected values come from sha1sum and from a separate Python TEA/hashlib
// computation, never from this code.

namespace {

// Raw bytes of `text`, without a terminating zero.
std::vector<uint8_t> bytesOf(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Converts hex digit pairs to bytes. A trailing odd digit is ignored, and std::stoul throws on a
// pair with no hex digits.
std::vector<uint8_t> fromHex(const std::string& text)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The alphabet repeated, cut to `length` bytes.
std::vector<uint8_t> alphabetRun(size_t length)
{
    // Byte i is 'a' plus i mod 26, so byte 26 starts the alphabet again.
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>('a' + i % 26);
    return bytes;
}

// Hashes through the one-shot function, expects 0 for success and returns the 20-byte result as 40
// hex digits.
std::string sha1Hex(const std::vector<uint8_t>& data)
{
    uint8_t out[20];
    EXPECT_EQ(sha1Digest(out, data.data(), static_cast<int>(data.size())), 0);
    return hexText(out, 20);
}

// Every vector is checked through both interfaces. At 55 bytes the data, the 0x80 marker and the
// 8-byte length fill exactly one block (55 + 1 + 8 = 64). From 56 bytes they need a second block.
TEST(Sha1, PublishedAndBlockBoundaryVectors)
{
    struct Case {
        std::vector<uint8_t> data;
        const char* expected;
    } cases[] = {
        {bytesOf("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {bytesOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::vector<uint8_t>(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        // Around the block end: from 56 remaining bytes the length needs one more block.
        {alphabetRun(55), "a617d006d1ca12671785098a19a87fe58443bde9"},
        {alphabetRun(56), "4ad5bb7ae3c4024768d364b77c52128ea3cffebe"},
        {alphabetRun(63), "fc8a5ab77259625085ead3ec96515b3b8d933fad"},
        {alphabetRun(64), "93249d4c2f8903ebf41ac358473148ae6ddd7042"},
        {alphabetRun(65), "cf2a63cc308225cf07b498d2309a01dd0df52f67"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.size());
        EXPECT_EQ(sha1Hex(c.data), c.expected);

        // The class form leaves its result in hashValue rather than in a caller's buffer.
        sha1 hasher;
        EXPECT_EQ(hasher.digest(c.data.data(), static_cast<int>(c.data.size())), 0);
        EXPECT_EQ(hexText(hasher.hashValue, 20), c.expected);
    }
}

// For zero and negative lengths both interfaces return 1. Output pre-filled with a known byte
// comes back unchanged, showing nothing was written.
TEST(Sha1, EmptyOrNegativeLengthWritesNothing)
{
    const uint8_t data[1] = {'x'};
    for (int length : {0, -1, -1000}) {
        SCOPED_TRACE(length);
        uint8_t out[20];
        std::memset(out, 0xab, sizeof out);
        EXPECT_EQ(sha1Digest(out, data, length), 1);
        EXPECT_EQ(hexText(out, 20), "abababababababababababababababababababab");

        sha1 hasher;
        std::memset(hasher.hashValue, 0xcd, sizeof hasher.hashValue);
        EXPECT_EQ(hasher.digest(data, length), 1);
        EXPECT_EQ(hexText(hasher.hashValue, 20), "cdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcd");
    }
}

TEST(Sha1, ClassAndOneShotAgreeOverOneBlock)
{
    // Exactly one 64-byte block of varied bytes, i * 37 + 11 truncated to 8 bits.
    std::vector<uint8_t> data(64);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 37 + 11);
    uint8_t oneShot[20];
    ASSERT_EQ(sha1Digest(oneShot, data.data(), 64), 0);
    sha1 hasher;
    ASSERT_EQ(hasher.digest(data.data(), 64), 0);
    EXPECT_EQ(hexText(hasher.hashValue, 20), hexText(oneShot, 20));
}

// Each key enciphers the plain block to the listed cipher block and deciphers it back. The key
// buffer is checked afterwards to show it is left unchanged.
TEST(Tea, KnownVectorsAndRoundTrip)
{
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"00000000000000000000000000000000", "0000000000000000", "41ea3a0a94baa940"},
        {"0123456789abcdeffedcba9876543210", "0123456789abcdef", "17b5ba5198581091"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const std::vector<uint8_t> key = fromHex(c.key);
        std::vector<uint8_t> block = fromHex(c.plain);
        teaEncryptBlock(key.data(), block.data());
        EXPECT_EQ(hexText(block.data(), 8), c.cipher);
        teaDecryptBlock(key.data(), block.data());
        EXPECT_EQ(hexText(block.data(), 8), c.plain);
        EXPECT_EQ(hexText(key.data(), 16), c.key);
    }
}

class RollingKey : public ::testing::Test {
protected:
    // Restores default protocol settings before and after each test, so every test starts from the
    // defaults and leaves no change behind.
    void SetUp() override { resetProtocolSettings(); }
    void TearDown() override { resetProtocolSettings(); }
};

TEST_F(RollingKey, ScramblesWholeBlocksOfTheEntriesUnderSteppedKeys)
{
    struct Case {
        unsigned count;
        // For example, 3 entries are 30 bytes, rounded up to 32, i.e. four 8-byte blocks. 64
        // entries are exactly 640 bytes, or 80 blocks, and 0 entries scramble nothing.
        size_t scrambledBytes; // 10 bytes per entry, rounded up to whole blocks
    } cases[] = {{0, 0}, {3, 32}, {64, 640}};

    const ProtocolSettings& settings = protocolSettings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<uint8_t> original(700);
        for (size_t i = 0; i < original.size(); ++i)
            original[i] = static_cast<uint8_t>(i * 13 + 5);
        std::vector<uint8_t> buffer = original;
        teaEncryptRollingKey(buffer.data(), c.count);

        // Bytes past the scrambled blocks must be untouched, so the scrambler cannot overrun the
        // entries.
        for (size_t i = c.scrambledBytes; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], original[i]) << "byte " << i << " beyond the entries changed";

        // Block b deciphers under the starting words plus b times the step.
        for (uint32_t b = 0; b < c.scrambledBytes / 8; ++b) {
            // Rebuilds block b's key: each of the four 32-bit words of fixedKeyStart plus b times
            // fixedKeyStep, in unsigned arithmetic. For block 2, every word gains twice the step.
            ByteReader start(settings.fixedKeyStart, 16);
            uint8_t key[16];
            ByteWriter keyWriter(key, sizeof key);
            for (int w = 0; w < 4; ++w)
                keyWriter.putU32(start.getU32() + b * settings.fixedKeyStep);
            uint8_t* block = buffer.data() + 8 * b;
            // The block must differ from the original before deciphering, so an unscrambled block
            // cannot pass.
            EXPECT_NE(std::memcmp(block, original.data() + 8 * b, 8), 0) << "block " << b;
            teaDecryptBlock(key, block);
            EXPECT_EQ(std::memcmp(block, original.data() + 8 * b, 8), 0) << "block " << b;
        }

        // The key restarts with every call.
        std::vector<uint8_t> first = original, second = original;
        teaEncryptRollingKey(first.data(), c.count);
        teaEncryptRollingKey(second.data(), c.count);
        EXPECT_EQ(first, second);
    }
}

// A login as the receivers see it: MAC 02-14-37-a1-b2-c3, password "secret".
class KeyedDigest : public ::testing::Test {
protected:
    // Starts from an all-zero context, then sets the MAC and the password the digests depend on.
    void SetUp() override
    {
        std::memset(&context, 0, sizeof context);
        const uint8_t mac[6] = {0x02, 0x14, 0x37, 0xa1, 0xb2, 0xc3};
        std::memcpy(context.mac, mac, 6);
        setAuthPassword(&context, "secret");
    }

    // Computes the digest of `message` into context.digest, expects 0, and returns that digest in
    // hex.
    std::string digestOf(const std::vector<uint8_t>& message)
    {
        EXPECT_EQ(authDigest(&context, message.data(), static_cast<int>(message.size())), 0);
        return hexText(context.digest, 20);
    }

    AuthContext context;
    const std::vector<uint8_t> message = fromHex("0011000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d");
};

// Besides the digest, authDigest leaves the derived 20-byte key in context.key. Differing from
// HMAC-SHA1 under that key shows the construction is another one.
TEST_F(KeyedDigest, MatchesTheReceiversConstructionNotHmac)
{
    EXPECT_EQ(digestOf(message), "1680ad58409f1e11240a53979ee2e987548c7910");
    EXPECT_EQ(hexText(context.key, 20), "1e99c4ae0eb5318daa631d8d9e39e60d8c6cdf5f");
    // HMAC-SHA1 with the same 20-byte key (64-byte pads) gives another value.
    EXPECT_NE(hexText(context.digest, 20), "17d0f247a162afb321e2b672c2b0d70a751f9986");
    // MAC and password are left as they were.
    EXPECT_EQ(hexText(context.mac, 6), "021437a1b2c3");
    EXPECT_EQ(hexText(context.password, 8), "7365637265740000");
}

TEST_F(KeyedDigest, EmptyAndLongMessages)
{
    // A negative length is treated as an empty message and gives the same digest as {}.
    EXPECT_EQ(digestOf({}), "a4128719b370be3134180c55326198c3d18260f4");
    EXPECT_EQ(authDigest(&context, message.data(), -5), 0);
    EXPECT_EQ(hexText(context.digest, 20), "a4128719b370be3134180c55326198c3d18260f4");

    // Longer than any receiver message and than the 1560 bytes the receivers take.
    std::vector<uint8_t> longMessage(4000);
    for (size_t i = 0; i < longMessage.size(); ++i)
        longMessage[i] = static_cast<uint8_t>(i * 7 + 3);
    EXPECT_EQ(digestOf(longMessage), "ca1c0c74fe6f8cf7a0405e0eec91157c67b039a1");
}

// "longpass-one" and "longpass-two" share their first eight characters, so both give one digest,
// while "longpasx" changes the eighth and the digest. Shorter passwords are zero-padded to eight
// bytes, and an empty one leaves all eight zero.
TEST_F(KeyedDigest, PasswordsCountToEightCharacters)
{
    setAuthPassword(&context, "longpass-one");
    const std::string first = digestOf(message);
    setAuthPassword(&context, "longpass-two");
    EXPECT_EQ(digestOf(message), first);
    EXPECT_EQ(digestOf(message), first) << "the key is derived anew, same result";
    setAuthPassword(&context, "longpasx");
    EXPECT_NE(digestOf(message), first);

    setAuthPassword(&context, "ab");
    EXPECT_EQ(hexText(context.password, 8), "6162000000000000");
    setAuthPassword(&context, "");
    EXPECT_EQ(hexText(context.password, 8), "0000000000000000");
}

TEST_F(KeyedDigest, VerifyAcceptsOnlyTheUntouchedMessage)
{
    // A signed message is the body followed by its 20-byte digest. Flipping one bit anywhere, in
    // body or digest, must make verification fail, as must a different password.
    std::vector<uint8_t> signedMessage = message;
    authDigest(&context, message.data(), static_cast<int>(message.size()));
    signedMessage.insert(signedMessage.end(), context.digest, context.digest + 20);
    const int length = static_cast<int>(signedMessage.size());
    EXPECT_EQ(verifyAuthDigest(&context, signedMessage.data(), length), 1);

    for (size_t i = 0; i < signedMessage.size(); ++i) {
        std::vector<uint8_t> altered = signedMessage;
        altered[i] ^= 0x01;
        EXPECT_EQ(verifyAuthDigest(&context, altered.data(), length), 0) << "byte " << i;
    }

    setAuthPassword(&context, "other");
    EXPECT_EQ(verifyAuthDigest(&context, signedMessage.data(), length), 0);
}

TEST_F(KeyedDigest, VerifyOfShortMessagesFails)
{
    // Anything shorter than the 20-byte digest fails, including negative and zero lengths.
    const uint8_t bytes[20] = {};
    for (int length : {-1, 0, 19})
        EXPECT_EQ(verifyAuthDigest(&context, bytes, length), 0) << length;
    // Exactly 20 bytes: the digest of an empty body.
    authDigest(&context, bytes, 0);
    uint8_t onlyDigest[20];
    std::memcpy(onlyDigest, context.digest, 20);
    EXPECT_EQ(verifyAuthDigest(&context, onlyDigest, 20), 1);
}

TEST_F(KeyedDigest, AuthTokenCarriesMacPasswordAndTheirDigest)
{
    // The first 16 bytes of the 36-byte token are two TEA blocks under `key`: the MAC padded to
    // eight bytes, then the password. Verification succeeds on them followed by the last 20 bytes
    // unchanged, so those 20 bytes are the plain digest of the 16.
    const std::vector<uint8_t> key = fromHex("3a5c19e47b20d6f194e8027c1db3a95f");
    uint8_t token[36];
    makeAuthToken(&context, token, key.data());

    uint8_t plain[36];
    std::memcpy(plain, token, 36);
    teaDecryptBlock(key.data(), plain);
    teaDecryptBlock(key.data(), plain + 8);
    EXPECT_EQ(hexText(plain, 16), "021437a1b2c300007365637265740000");
    EXPECT_EQ(verifyAuthDigest(&context, plain, 36), 1);
}

TEST(SharedAuthContext, IsOneRecordWipedWhole)
{
    // Every call returns the same record. After every byte is filled, wipeSharedAuthContext must
    // zero all of them.
    AuthContext* shared = sharedAuthContext();
    ASSERT_EQ(shared, sharedAuthContext());
    std::memset(shared, 0x5a, sizeof *shared);
    wipeSharedAuthContext();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(shared);
    for (size_t i = 0; i < sizeof(AuthContext); ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

} // namespace
