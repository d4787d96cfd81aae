// The stored form of a caller's password: a salted, slow hash of the
// upper-cased password that fits the 25 characters of the Password field.
//
//   "~" + base64(salt, 3 bytes: 4 characters) + base64(digest, 15 bytes: 20 characters)
//
// The digest is PBKDF2-HMAC-SHA256 of the upper-cased password (so matching
// stays case-blind). No typed password can look like a hash: the input
// routine never accepts "~". A USER.LOG from before hashing holds plain
// passwords; they still verify, and the log-on rewrites them hashed.
#pragma once

#include <string>
#include <string_view>

namespace users {

// Chosen so that one verification takes roughly 10 to 20 ms.
inline constexpr int kPasswordHashIterations = 30000;
inline constexpr int kPasswordHashLength = 25;

// A new salted hash of the typed password.
std::string HashPassword(std::string_view typed);
// True when the stored text has the form of a hash (not a plain password).
bool IsHashed(std::string_view stored);
// A hashed `stored` is recomputed with its salt; a plain one from an older
// USER.LOG is compared case-blind.
bool VerifyPassword(std::string_view stored, std::string_view typed);
// Spends the time of one verification and nothing else: the log-in search
// calls it when no name matched, so that the answer's timing does not tell
// whether the name exists.
void SpendVerifyTime(std::string_view typed);

}  // namespace users
