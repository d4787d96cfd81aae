#include "users/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "text/text.h"

namespace users {

namespace {

constexpr int kSaltBytes = 3;
constexpr int kDigestBytes = 15;
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::atomic<long> digest_count{0};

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

std::array<unsigned char, kDigestBytes> ComputeDigest(std::string_view typed,
                                                      const unsigned char* salt) {
  digest_count.fetch_add(1, std::memory_order_relaxed);
  const std::string upper = text::Upper(typed);
  std::array<unsigned char, kDigestBytes> digest{};
  if (PKCS5_PBKDF2_HMAC(upper.data(), static_cast<int>(upper.size()), salt, kSaltBytes,
                        kPasswordHashIterations, EVP_sha256(), kDigestBytes, digest.data()) != 1) {
    throw std::runtime_error("PBKDF2 failed");
  }
  return digest;
}

}  // namespace

std::string HashPassword(std::string_view typed, std::string_view salt_of) {
  unsigned char salt[kSaltBytes];
  if (IsHashed(salt_of)) {
    DecodeBase64(salt_of.substr(1, 4), salt);
  } else if (RAND_bytes(salt, kSaltBytes) != 1) {
    throw std::runtime_error("no random bytes for a salt");
  }
  const auto digest = ComputeDigest(typed, salt);
  return "~" + Base64(salt, kSaltBytes) + Base64(digest.data(), kDigestBytes);
}

bool IsHashed(std::string_view stored) {
  if (stored.size() != kPasswordHashLength || stored[0] != '~') return false;
  for (char c : stored.substr(1)) {
    if (kAlphabet.find(c) == std::string_view::npos) return false;
  }
  return true;
}

bool SameSalt(std::string_view a, std::string_view b) {
  return IsHashed(a) && IsHashed(b) && a.substr(1, 4) == b.substr(1, 4);
}

bool VerifyPassword(std::string_view stored, std::string_view typed) {
  return PasswordCheck(typed).Matches(stored);
}

bool PasswordCheck::Matches(std::string_view stored) {
  if (!IsHashed(stored)) return text::Upper(stored) == text::Upper(typed_);
  Salt salt;
  Digest expected;
  DecodeBase64(stored.substr(1, 4), salt.data());  // IsHashed saw only base64 characters
  DecodeBase64(stored.substr(5), expected.data());
  auto known = std::find_if(digests_.begin(), digests_.end(),
                            [&](const auto& entry) { return entry.first == salt; });
  if (known == digests_.end()) {
    digests_.emplace_back(salt, ComputeDigest(typed_, salt.data()));
    known = digests_.end() - 1;
  }
  return CRYPTO_memcmp(known->second.data(), expected.data(), kDigestBytes) == 0;
}

void PasswordCheck::SpendOneDigest() {
  if (!digests_.empty()) return;
  const Salt salt{};
  digests_.emplace_back(salt, ComputeDigest(typed_, salt.data()));
}

long PasswordDigestCount() { return digest_count.load(std::memory_order_relaxed); }

}  // namespace users
