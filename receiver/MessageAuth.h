#pragma once

#include <cstdint>

// Credentials of the current login and the working space of the keyed
// digest that ends every command message. The fields stay in this order:
// the key derivation hashes mac+password and password+digest as runs.
struct AuthContext {
    uint8_t mac[6];
    uint8_t password[8];
    uint8_t digest[20];
    uint8_t key[20];
};
static_assert(sizeof(AuthContext) == 54, "AuthContext is 54 packed bytes");

struct Sha1State {
    uint32_t h[5];
    uint8_t block[64];
};

constexpr int AUTH_DIGEST_SIZE = 20;
constexpr int AUTH_MAX_MESSAGE = 1560;

void teaEncryptBlock(const uint8_t* key, uint8_t* block);
void teaDecryptBlock(const uint8_t* key, uint8_t* block);
// Scrambles 8 x ceil(5 x count / 4) bytes of `buffer` in place; block b under
// the configured starting key plus b times the configured step.
void teaEncryptRollingKey(uint8_t* buffer, unsigned count);

void sha1Transform(Sha1State* state);
void sha1Hash(Sha1State* state, const uint8_t* data, unsigned length);
int sha1Digest(uint8_t* output, const uint8_t* data, int length);

// Zeroes `password`, then copies at most its first 8 characters: passwords
// are significant to 8 characters on the receivers.
void setAuthPassword(AuthContext* context, const char* password);

void deriveAuthKey(AuthContext* context);
int authDigest(AuthContext* context, const uint8_t* message, int length);
void makeAuthToken(AuthContext* context, uint8_t* output, const uint8_t* key);
int verifyAuthDigest(AuthContext* context, const uint8_t* message, int length);

// The process-wide context shared by every model family with commands.
AuthContext* sharedAuthContext();
// Zeroes all 54 bytes of the shared context (at logout and at exit).
void wipeSharedAuthContext();
