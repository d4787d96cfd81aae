#include "users/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

#include "io/text.h"

namespace users {

namespace {

constexpr int kSaltBytes = 3;
constexpr int kDigestBytes = 15;
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Base64 of a whole number of 3-byte groups (no padding is ever needed).
std::string Base64(const unsigned char* data, int length) {
  std::string text;
  for (int i = 0; i + 2 < length; i += 3) {
    const unsigned group = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) text += kAlphabet[(group >> shift) & 63];
  }
  return text;
}

bool DecodeBase64(std::string_view text, unsigned char* out) {
  for (std::size_t i = 0; i + 4 <= text.size(); i += 4) {
    unsigned group = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const std::size_t value = kAlphabet.find(text[i + j]);
      if (value == std::string_view::npos) return false;
      group = (group << 6) | static_cast<unsigned>(value);
    }
    *out++ = static_cast<unsigned char>(group >> 16);
    *out++ = static_cast<unsigned char>(group >> 8);
    *out++ = static_cast<unsigned char>(group);
  }
  return true;
}

std::array<unsigned char, kDigestBytes> Digest(std::string_view typed, const unsigned char* salt) {
  const std::string upper = io::Upper(typed);
  std::array<unsigned char, kDigestBytes> digest{};
  if (PKCS5_PBKDF2_HMAC(upper.data(), static_cast<int>(upper.size()), salt, kSaltBytes,
                        kPasswordHashIterations, EVP_sha256(), kDigestBytes,
                        digest.data()) != 1) {
    throw std::runtime_error("PBKDF2 failed");
  }
  return digest;
}

}  // namespace

std::string HashPassword(std::string_view typed) {
  unsigned char salt[kSaltBytes];
  if (RAND_bytes(salt, kSaltBytes) != 1) throw std::runtime_error("no random bytes for a salt");
  const auto digest = Digest(typed, salt);
  return "~" + Base64(salt, kSaltBytes) + Base64(digest.data(), kDigestBytes);
}

bool IsHashed(std::string_view stored) {
  if (stored.size() != kPasswordHashLength || stored[0] != '~') return false;
  for (char c : stored.substr(1)) {
    if (kAlphabet.find(c) == std::string_view::npos) return false;
  }
  return true;
}

bool VerifyPassword(std::string_view stored, std::string_view typed) {
  if (!IsHashed(stored)) return io::Upper(stored) == io::Upper(typed);
  unsigned char salt[kSaltBytes];
  unsigned char expected[kDigestBytes];
  if (!DecodeBase64(stored.substr(1, 4), salt) || !DecodeBase64(stored.substr(5), expected)) {
    return false;
  }
  const auto digest = Digest(typed, salt);
  return CRYPTO_memcmp(digest.data(), expected, kDigestBytes) == 0;
}

void SpendVerifyTime(std::string_view typed) {
  const unsigned char salt[kSaltBytes] = {0, 0, 0};
  (void)Digest(typed, salt);
}

}  // namespace users
