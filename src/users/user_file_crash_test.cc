// Registrations of one line killed after each write, the append lock held,
// while another line registers users: every record stays whole, each user is
// there once, and the next line registers after them all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "store/record_log.h"
#include "testing/kill_points.h"
#include "testing/test_board.h"
#include "users/user_file.h"
#include "users/user_log_fixture.h"

namespace users {
namespace {

using testing_support::TestBoard;

TEST(SeveralLinesCrashTest, RegistrationsKilledAtEveryWriteWhileAnotherLineRegisters) {
  constexpr int kCutUsers = 3;  // one write each, made with the append lock held
  platform::SystemClock clock;
  int kill_at = 1;
  for (;; ++kill_at) {
    SCOPED_TRACE("killed at write " + std::to_string(kill_at));
    TestBoard t("/RU /SH");
    const auto register_user = [&](const std::string& first) {
      UserFile file = UserFile::Open(t.board().os.files, clock, "user.log");
      bool already = false;
      // As after a log-in search that looked through the file as it was.
      const int searched = file.count();
      file.Register(fixture::User(first, "Caller", "pw", 0, first.substr(0, 8)), "pw", searched,
                    already);
      if (already) throw std::runtime_error("registered twice: " + first);
    };
    register_user("Before");
    const std::filesystem::path stop = t.dir() / "stop.flag";
    testing_support::Alongside other([&] {
      for (int i = 1; i <= 2 || !std::filesystem::exists(stop); ++i) {
        register_user("Other" + std::to_string(i));
        ::usleep(100);  // a caller's line does other things between two
      }
    });
    for (int waited = 0; t.board().os.files.Length("user.log") < 2 * kUserRecordSize; ++waited) {
      ASSERT_LT(waited, 60000) << "the other line did not begin";
      ::usleep(1000);
    }
    const bool killed = testing_support::RunKilledAt(kill_at, &store::SetWriteStepHook, [&] {
      for (int j = 1; j <= kCutUsers; ++j) register_user("Cut" + std::to_string(j));
    });
    t.WriteFile("stop.flag", "");
    ASSERT_TRUE(other.Join()) << "the other line could not register";
    register_user("After");
    const std::string bytes = t.ReadFile("user.log");
    EXPECT_EQ(bytes.size() % kUserRecordSize, 0u);
    const std::vector<core::UserRecord> records = fixture::Records(bytes);
    std::map<std::string, int> times;
    int others = 0;
    for (const core::UserRecord& r : records) {
      ++times[r.first_name];
      EXPECT_EQ(r.last_name, "Caller") << "a damaged record";
      if (r.first_name.rfind("Other", 0) == 0) {
        others = std::max(others, std::atoi(r.first_name.c_str() + 5));
      }
    }
    for (int i = 1; i <= others; ++i) EXPECT_EQ(times["Other" + std::to_string(i)], 1) << i;
    // A kill after a record's one write leaves that user registered, whole.
    for (int j = 1; j <= kCutUsers; ++j) {
      EXPECT_EQ(times["Cut" + std::to_string(j)], !killed || kill_at >= j ? 1 : 0) << j;
    }
    EXPECT_EQ(times["Before"], 1);
    EXPECT_EQ(times["After"], 1);
    EXPECT_EQ(records.back().first_name, "After");
    if (!killed) break;
  }
  EXPECT_EQ(kill_at, kCutUsers + 1);
}

}  // namespace
}  // namespace users
