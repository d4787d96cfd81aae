// The stored form of a caller's password: a salted, slow hash of the
// upper-cased password that fits the 25 characters of the Password field.
//
//   "~" + base64(salt, 3 bytes: 4 characters) + base64(digest, 15 bytes: 20 characters)
//
// The digest is PBKDF2-HMAC-SHA256 of the upper-cased password (so matching
// stays case-blind). No typed password can look like a hash: the input
// routine never accepts "~". A USER.LOG from before hashing holds plain
// passwords; they still verify, and the log-on rewrites them hashed.
//
// The accounts that share a name share a salt (the log-on sees to it), so
// that the log-in search checks all of them with one digest: a wrong
// password then costs one digest whether the name has no account, one, or
// several.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace users {

// Chosen so that one verification takes roughly 10 to 20 ms.
inline constexpr int kPasswordHashIterations = 30000;
inline constexpr int kPasswordHashLength = 25;

// A new salted hash of the typed password: with the salt of `salt_of` when
// that is a stored hash (another account of the same name), else a new one.
std::string HashPassword(std::string_view typed, std::string_view salt_of = {});
// True when the stored text has the form of a hash (not a plain password).
bool IsHashed(std::string_view stored);
// True when both are hashes with the same salt.
bool SameSalt(std::string_view a, std::string_view b);
// A hashed `stored` is recomputed with its salt; a plain one from an older
// USER.LOG is compared case-blind.
bool VerifyPassword(std::string_view stored, std::string_view typed);

// One typed password checked against any number of stored ones, each salt's
// digest computed once.
class PasswordCheck {
 public:
  explicit PasswordCheck(std::string_view typed) : typed_(typed) {}
  bool Matches(std::string_view stored);
  // Spends the time of one digest when none was computed (nothing was
  // checked, or only plain passwords were), so that every check costs one.
  void SpendOneDigest();

 private:
  using Salt = std::array<unsigned char, 3>;
  using Digest = std::array<unsigned char, 15>;
  std::string typed_;
  std::vector<std::pair<Salt, Digest>> digests_;
};

// Digests computed in this process so far (hashing, verifying, spending the
// time): lets a test see how much work a path did.
long PasswordDigestCount();

}  // namespace users
