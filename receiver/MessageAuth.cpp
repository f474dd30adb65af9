/*
 * Provides the TEA block cipher, thin SHA-1 wrappers over the sha1 primitives, and the keyed
 * digest that signs and checks command messages. The digest path runs authDigest, which first
 * calls deriveAuthKey to fold the context's mac and password into `key`, then hashes the message
 * with inner and outer pads and leaves the result in `digest`. makeAuthToken and verifyAuthDigest
 * both go through authDigest, so `mac` and `password` must be set before either is called. One
 * static context is shared process-wide and cleared through a volatile pointer.
 */
#include "receiver/MessageAuth.h"

#include "receiver/ByteReader.h"
#include "receiver/ByteWriter.h"
#include "receiver/ProtocolSettings.h"
#include "receiver/sha1.h"

#include <cstddef>

namespace {

constexpr uint32_t kTeaDelta = 0x9E3779B9u;
constexpr uint32_t kTeaDecryptSum = 0xC6EF3720u; // 32 x delta, mod 2^32
constexpr int kTeaCycles = 32;
constexpr int kKeyRounds = 7; // hashes after the first; eight digests in all
constexpr uint8_t kInnerPad = 0x36;
constexpr uint8_t kOuterPad = 0x5c;

// Every caller of sharedAuthContext writes into this one object, and deriveAuthKey and authDigest
// overwrite its digest and key fields as scratch on each call.
AuthContext sharedContext; // zero at start

struct TeaKey {
    uint32_t k[4];
};

// Reads the 16 key bytes as four 32-bit words in ByteReader's byte order; writeTeaBlock uses the
// matching ByteWriter order, so an encrypt followed by a decrypt gives back the block.
TeaKey readTeaKey(const uint8_t* bytes)
{
    ByteReader reader(bytes, 16);
    TeaKey key;
    for (uint32_t& word : key.k)
        word = reader.getU32();
    return key;
}

void writeTeaBlock(uint8_t* block, uint32_t y, uint32_t z)
{
    ByteWriter writer(block, 8);
    writer.putU32(y);
    writer.putU32(z);
}

// SHA-1 of the runs into a 20-byte output; the output may be one of the runs.
void sha1OfRuns(uint8_t* output, const Sha1Run* runs, size_t runCount)
{
    Sha1State state;
    sha1Start(state.h);
    sha1HashRuns(state.h, state.block, runs, runCount);
    sha1Store(output, state.h);
}

} // namespace

void teaEncryptBlock(const uint8_t* key, uint8_t* block)
{
    const TeaKey k = readTeaKey(key);
    ByteReader reader(block, 8);
    uint32_t y = reader.getU32(), z = reader.getU32();
    uint32_t sum = 0;
    // Sum grows by delta before each cycle's two half-rounds, so after 32 cycles it equals
    // kTeaDecryptSum, the value decryption starts from.
    for (int i = 0; i < kTeaCycles; ++i) {
        sum += kTeaDelta;
        y += ((z << 4) + k.k[0]) ^ (z + sum) ^ ((z >> 5) + k.k[1]);
        z += ((y << 4) + k.k[2]) ^ (y + sum) ^ ((y >> 5) + k.k[3]);
    }
    writeTeaBlock(block, y, z);
}

void teaDecryptBlock(const uint8_t* key, uint8_t* block)
{
    const TeaKey k = readTeaKey(key);
    ByteReader reader(block, 8);
    uint32_t y = reader.getU32(), z = reader.getU32();
    uint32_t sum = kTeaDecryptSum;
    // Undoes the half-rounds in reverse, z before y, and takes delta off only after each cycle,
    // mirroring the encrypt loop step for step.
    for (int i = 0; i < kTeaCycles; ++i) {
        z -= ((y << 4) + k.k[2]) ^ (y + sum) ^ ((y >> 5) + k.k[3]);
        y -= ((z << 4) + k.k[0]) ^ (z + sum) ^ ((z >> 5) + k.k[1]);
        sum -= kTeaDelta;
    }
    writeTeaBlock(block, y, z);
}

void teaEncryptRollingKey(uint8_t* buffer, unsigned count)
{
    const ProtocolSettings& settings = protocolSettings();
    uint8_t key[16];
    for (int i = 0; i < 16; ++i)
        key[i] = settings.fixedKeyStart[i];

    // Ten bytes per table entry, scrambled in whole 8-byte blocks.
    const uint64_t limit = 5 * static_cast<uint64_t>(count);
    uint8_t* block = buffer;
    for (uint64_t counter = 0; counter < limit; counter += 4) {
        teaEncryptBlock(key, block);
        block += 8;
        // After each block every key word is increased by fixedKeyStep, wrapping modulo 2^32, so
        // block b is encrypted under the start key plus b steps.
        TeaKey next = readTeaKey(key);
        ByteWriter writer(key, sizeof key);
        for (uint32_t word : next.k)
            writer.putU32(word + settings.fixedKeyStep);
    }
}

void sha1Transform(Sha1State* state)
{
    sha1Compress(state->h, state->block);
}

void sha1Hash(Sha1State* state, const uint8_t* data, unsigned length)
{
    Sha1Run run{data, length};
    sha1HashRuns(state->h, state->block, &run, 1);
}

int sha1Digest(uint8_t* output, const uint8_t* data, int length)
{
    // A zero or negative length answers 1 and leaves `output` untouched; 0 means a digest was
    // written.
    if (length <= 0)
        return 1;
    Sha1State state;
    sha1Start(state.h);
    sha1Hash(&state, data, static_cast<unsigned>(length));
    sha1Store(output, state.h);
    return 0;
}

void setAuthPassword(AuthContext* context, const char* password)
{
    for (uint8_t& b : context->password)
        b = 0;
    // Stops at the terminator or after 8 bytes, so an 8-character password fills the field with no
    // terminator and anything longer is cut.
    for (size_t i = 0; i < sizeof context->password && password[i] != '\0'; ++i)
        context->password[i] = static_cast<uint8_t>(password[i]);
}

void deriveAuthKey(AuthContext* context)
{
    // The first digest hashes the 6 MAC bytes and the 8 password bytes as one 14-byte run
    // sequence, and it seeds the key.
    const Sha1Run macPassword[] = {{context->mac, sizeof context->mac},
                                   {context->password, sizeof context->password}};
    sha1OfRuns(context->digest, macPassword, 2);
    for (int i = 0; i < AUTH_DIGEST_SIZE; ++i)
        context->key[i] = context->digest[i];

    const Sha1Run passwordDigest[] = {{context->password, sizeof context->password},
                                      {context->digest, sizeof context->digest}};
    // Each of the seven rounds hashes the password and the previous digest, writing over `digest`
    // in place, which sha1OfRuns allows. The key ends as the XOR of all eight digests.
    for (int round = 0; round < kKeyRounds; ++round) {
        sha1OfRuns(context->digest, passwordDigest, 2);
        for (int i = 0; i < AUTH_DIGEST_SIZE; ++i)
            context->key[i] ^= context->digest[i];
    }
}

int authDigest(AuthContext* context, const uint8_t* message, int length)
{
    // The key is derived again on every call, so a new mac or password takes effect at the next
    // digest without any other step.
    deriveAuthKey(context);

    // Only 20 pad bytes before the message and before the inner digest (not
    // the 64 of HMAC): the receivers check exactly this construction.
    uint8_t pad[AUTH_DIGEST_SIZE];
    for (int i = 0; i < AUTH_DIGEST_SIZE; ++i)
        pad[i] = context->key[i] ^ kInnerPad;
    uint8_t inner[AUTH_DIGEST_SIZE];
    // A negative length is hashed as an empty message.
    const Sha1Run innerRuns[] = {{pad, sizeof pad}, {message, length > 0 ? static_cast<size_t>(length) : 0}};
    sha1OfRuns(inner, innerRuns, 2);

    for (int i = 0; i < AUTH_DIGEST_SIZE; ++i)
        pad[i] = context->key[i] ^ kOuterPad;
    const Sha1Run outerRuns[] = {{pad, sizeof pad}, {inner, sizeof inner}};
    sha1OfRuns(context->digest, outerRuns, 2);
    return 0;
}

void makeAuthToken(AuthContext* context, uint8_t* output, const uint8_t* key)
{
    // The token is 36 bytes: 6 MAC bytes, two zero bytes and 8 password bytes form a 16-byte body,
    // and its 20-byte digest follows at offset 16. Only the first 16 bytes, the two TEA blocks,
    // are then encrypted with the given key.
    for (int i = 0; i < 6; ++i)
        output[i] = context->mac[i];
    output[6] = 0;
    output[7] = 0;
    for (int i = 0; i < 8; ++i)
        output[8 + i] = context->password[i];
    authDigest(context, output, 16);
    for (int i = 0; i < AUTH_DIGEST_SIZE; ++i)
        output[16 + i] = context->digest[i];
    teaEncryptBlock(key, output);
    teaEncryptBlock(key, output + 8);
}

int verifyAuthDigest(AuthContext* context, const uint8_t* message, int length)
{
    // Answers 1 on a match and 0 otherwise; a message shorter than one digest is 0. For length 52,
    // bytes 0 to 31 are hashed and compared with bytes 32 to 51.
    if (length < AUTH_DIGEST_SIZE)
        return 0;
    const int bodyLength = length - AUTH_DIGEST_SIZE;
    authDigest(context, message, bodyLength);
    // Every byte is compared, so the time taken tells nothing of where they differ.
    uint8_t difference = 0;
    for (int i = 0; i < AUTH_DIGEST_SIZE; ++i)
        difference |= static_cast<uint8_t>(context->digest[i] ^ message[bodyLength + i]);
    return difference == 0 ? 1 : 0;
}

AuthContext* sharedAuthContext()
{
    return &sharedContext;
}

void wipeSharedAuthContext()
{
    // Through a volatile pointer so the clearing of the credentials is not optimised away.
    volatile uint8_t* bytes = reinterpret_cast<volatile uint8_t*>(&sharedContext);
    for (size_t i = 0; i < sizeof sharedContext; ++i)
        bytes[i] = 0;
}
