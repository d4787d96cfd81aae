#include "users/password_hash.h"

#include <gtest/gtest.h>

namespace users {
namespace {

TEST(PasswordHashTest, HashFitsTheFieldAndVerifiesCaseBlind) {
  const std::string stored = HashPassword("Open Sesame");
  EXPECT_EQ(stored.size(), 25u);
  EXPECT_EQ(stored[0], '~');
  EXPECT_EQ(stored.find("Sesame"), std::string::npos);
  EXPECT_TRUE(IsHashed(stored));
  EXPECT_TRUE(VerifyPassword(stored, "Open Sesame"));
  EXPECT_TRUE(VerifyPassword(stored, "OPEN SESAME"));
  EXPECT_TRUE(VerifyPassword(stored, "open sesame"));
  EXPECT_FALSE(VerifyPassword(stored, "open sesame "));
  EXPECT_FALSE(VerifyPassword(stored, "open"));
  EXPECT_FALSE(VerifyPassword(stored, ""));
}

TEST(PasswordHashTest, EachHashHasItsOwnSalt) {
  const std::string a = HashPassword("same"), b = HashPassword("same");
  EXPECT_NE(a, b);
  EXPECT_TRUE(VerifyPassword(a, "same"));
  EXPECT_TRUE(VerifyPassword(b, "same"));
}

TEST(PasswordHashTest, AHashCanTakeTheSaltOfAnother) {
  const std::string first = HashPassword("one");
  const std::string second = HashPassword("two", first);
  EXPECT_TRUE(SameSalt(first, second));
  EXPECT_NE(first, second);
  EXPECT_TRUE(VerifyPassword(second, "TWO"));
  EXPECT_FALSE(SameSalt(first, HashPassword("one")));
  // No hash to take the salt from: a new one.
  EXPECT_FALSE(SameSalt(HashPassword("three", "plain"), first));
  EXPECT_FALSE(SameSalt("plain", "plain"));
}

TEST(PasswordHashTest, ACheckComputesEachSaltsDigestOnce) {
  const std::string a = HashPassword("one"), b = HashPassword("two", a), c = HashPassword("three");
  PasswordCheck check("three");
  const long before = PasswordDigestCount();
  EXPECT_FALSE(check.Matches(a));
  EXPECT_FALSE(check.Matches(b));
  EXPECT_FALSE(check.Matches("plain"));
  EXPECT_EQ(PasswordDigestCount() - before, 1);
  EXPECT_TRUE(check.Matches(c));
  check.SpendOneDigest();  // digests were computed: nothing more is spent
  EXPECT_EQ(PasswordDigestCount() - before, 2);
  PasswordCheck plain_only("x");
  EXPECT_TRUE(plain_only.Matches("X"));
  plain_only.SpendOneDigest();
  plain_only.SpendOneDigest();
  EXPECT_EQ(PasswordDigestCount() - before, 3);
}

TEST(PasswordHashTest, PlainPasswordsOfAnOlderFileStillVerify) {
  struct Case {
    const char* stored;
    const char* typed;
    bool match;
    bool hashed;
  };
  const Case cases[] = {
      {"secret", "SECRET", true, false},
      {"Secret", "secreT", true, false},
      {"secret", "secret2", false, false},
      {"00000000", "00000000", true, false},             // the unknown caller's value
      {"~short", "~short", true, false},                 // not of the hash's form
      {"~AAAAbbbbccccddddeeee!fff", "x", false, false},  // a character outside base64
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsHashed(c.stored), c.hashed) << c.stored;
    EXPECT_EQ(VerifyPassword(c.stored, c.typed), c.match) << c.stored << " / " << c.typed;
  }
}

TEST(PasswordHashTest, ATamperedDigestFailsToVerify) {
  std::string stored = HashPassword("letmein");
  stored[24] = stored[24] == 'A' ? 'B' : 'A';
  EXPECT_TRUE(IsHashed(stored));
  EXPECT_FALSE(VerifyPassword(stored, "letmein"));
}

}  // namespace
}  // namespace users
