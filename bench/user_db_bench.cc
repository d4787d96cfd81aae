// The user database at 1,000, 10,000 and 100,000 users: the log-in search
// (quiet, without the dots), a wrong guess for a name that exists against one
// that does not (at 20,000 users), the index rebuild and the sort; then the block
// sort against the literal on-disk exchange sort (two records in memory),
// outputs compared byte for byte, at the largest size that finishes in the
// time limit (--bubble_seconds=N, default 60; 0 leaves it out).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/board.h"
#include "null_platform.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/port.h"
#include "platform/printer.h"
#include "platform/process_runner.h"
#include "users/current_user.h"
#include "users/password_hash.h"
#include "users/user_maintenance.h"
#include "users/user_record.h"

namespace {

namespace fs = std::filesystem;

using bench_support::NullConsole;
using bench_support::NullPrinter;

// A board in a directory of its own, headless.
struct BenchBoard {
  explicit BenchBoard(const fs::path& dir)
      : files(dir, dir), board(core::Platform{console, clock, port, printer, files, runner}) {}
  NullConsole console;
  platform::SystemClock clock;
  platform::NoPort port;
  NullPrinter printer;
  platform::FileSystem files;
  platform::PosixProcessRunner runner;
  core::Board board;
};

fs::path BenchRoot() {
  static const fs::path root = [] {
    char pattern[] = "/tmp/veko-bench-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) std::abort();
    return fs::path(made);
  }();
  return root;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// First names with their initials spread as in a real user list, a few
// with initials outside A to Z, in every case mixture.
const std::vector<std::string> kFirstNames = {
    "Aaron", "adam",   "Alice", "ANNA",   "Barbara", "bob",     "Brian", "Carl",     "carol",
    "Chris", "David",  "dan",   "Diane",  "Edward",  "eve",     "Frank", "fiona",    "George",
    "gina",  "Harry",  "helen", "Ian",    "ivy",     "James",   "john",  "JOHN",     "Joseph",
    "Karen", "kevin",  "Linda", "larry",  "Mary",    "michael", "Mark",  "Michelle", "Nancy",
    "nick",  "Oscar",  "Paul",  "peter",  "Quentin", "Robert",  "rita",  "Susan",    "steve",
    "Sam",   "Thomas", "tina",  "Ursula", "Victor",  "Walter",  "wendy", "Xavier",   "Yvonne",
    "yuri",  "Zack",   "zoe"};
const std::vector<std::string> kOddFirstNames = {"2pac",  "007", "~neo", "\x82lise",
                                                 "_root", "[x]", ""};
const std::vector<std::string> kLastNames = {
    "Smith",   "jones",   "Brown",  "WILSON", "Taylor",   "davies",   "Evans",  "Thomas",
    "johnson", "Roberts", "Walker", "wright", "Robinson", "Thompson", "White",  "hughes",
    "Edwards", "Green",   "Hall",   "wood",   "Harris",   "Lewis",    "Martin", "jackson",
    "Clarke",  "Clark",   "Turner", "Hill",   "Scott",    "Cooper",   "Morris", "ward",
    "Moore",   "King",    "Watson", "Baker",  "Harrison", "morgan",   "Patel",  "Young"};

const std::string kTargetFirst = "Michael";
const std::string kTargetLast = "Zywicki";
const std::string kTargetPassword = "Secret Word";

// `count` users in registration order: random names, 2% deleted, and with
// `with_target` the user the search looks for in the middle.
std::string GenerateUserLog(int count, unsigned seed, bool with_target = true) {
  static const std::string some_hash = users::HashPassword("pw");
  std::mt19937 random(seed);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(count) * users::kUserRecordSize);
  for (int i = 0; i < count; ++i) {
    core::UserRecord r;
    if (with_target && i == count / 2) {
      r.first_name = kTargetFirst;
      r.last_name = kTargetLast;
      r.password = users::HashPassword(kTargetPassword);
    } else {
      r.first_name = random() % 100 == 0 ? kOddFirstNames[random() % kOddFirstNames.size()]
                                         : kFirstNames[random() % kFirstNames.size()];
      r.last_name = kLastNames[random() % kLastNames.size()];
      r.password = some_hash;
      r.deleted = random() % 50 == 0 ? -1 : 0;
    }
    r.user_id = users::FormUserId(r.first_name, r.last_name, "Q", "T",
                                  1111 + static_cast<int>(random() % 8889));
    r.calling_from = "Testville, TS";
    r.access_level = 60;
    r.registered_date = r.last_on_date = "06-01-1994";
    r.registered_time = r.last_on_time = "12:00:00";
    r.times_on = i;
    unsigned char raw[users::kUserRecordSize];
    users::EncodeUserRecord(r, raw);
    bytes.append(reinterpret_cast<const char*>(raw), users::kUserRecordSize);
  }
  return bytes;
}

// One size's files: the registration-order USER.LOG, and the board
// directory whose database is rebuilt, sorted and has users appended since.
struct SizeFixture {
  fs::path dir;
  std::string registration_order;
  std::unique_ptr<BenchBoard> board;
};

SizeFixture& FixtureFor(int count) {
  static std::map<int, SizeFixture> fixtures;
  auto found = fixtures.find(count);
  if (found != fixtures.end()) return found->second;
  SizeFixture& f = fixtures[count];
  f.dir = BenchRoot() / ("search-" + std::to_string(count));
  fs::create_directories(f.dir);
  f.registration_order = GenerateUserLog(count, 1994);
  WriteBytes(f.dir / "user.log", f.registration_order);
  f.board = std::make_unique<BenchBoard>(f.dir);
  users::RebuildUserIndex(f.board->board);
  users::SortUserLog(f.board->board);
  // Users registered since the rebuild lie after the Z block.
  std::ofstream(f.dir / "user.log", std::ios::binary | std::ios::app)
      << GenerateUserLog(count / 200 + 1, 7, false);
  return f;
}

void BM_LogInSearchFound(benchmark::State& state) {
  SizeFixture& f = FixtureFor(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const users::FoundUser found = users::FindUser(f.board->board, kTargetFirst, kTargetLast,
                                                   kTargetPassword, users::SearchDisplay::kQuiet);
    if (found.number == 0) state.SkipWithError("the user was not found");
    benchmark::DoNotOptimize(found.number);
  }
}
BENCHMARK(BM_LogInSearchFound)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LogInSearchNotFound(benchmark::State& state) {
  SizeFixture& f = FixtureFor(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const users::FoundUser found = users::FindUser(f.board->board, "Michael", "Nobody",
                                                   kTargetPassword, users::SearchDisplay::kQuiet);
    if (found.number != 0) state.SkipWithError("found a user who is not there");
  }
}
BENCHMARK(BM_LogInSearchNotFound)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// The part of every search that is the password check alone.
void BM_VerifyPassword(benchmark::State& state) {
  const std::string stored = users::HashPassword(kTargetPassword);
  for (auto _ : state) benchmark::DoNotOptimize(users::VerifyPassword(stored, kTargetPassword));
}
BENCHMARK(BM_VerifyPassword)->Unit(benchmark::kMillisecond);

// A caller's wrong guess, timed as he sees it (the shown search, with its
// dots), for a name that has an account and for one that has none: the two
// must take the same time, so that the answer's timing does not tell him who
// is a user. 20,000 users (the size of the first finding), the names of one
// initial, so that both searches examine the same records; the name that
// exists is held by one account (range 1), by two (range 2: a caller who
// registered again under his name, or two people of one name), or by one
// with its password in the clear from an older file (range 0). The two
// guesses are tried in turn in one loop, so that the machine's load falls on
// both alike; the counters are the mean of each and their difference.
constexpr int kTimingUsers = 20000;

double MillisecondsOf(const std::function<void()>& work) {
  const auto started = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
      .count();
}

BenchBoard& TimingBoard(int accounts) {
  static std::map<int, std::unique_ptr<BenchBoard>> boards;
  std::unique_ptr<BenchBoard>& b = boards[accounts];
  if (b) return *b;
  const fs::path dir = BenchRoot() / ("timing-" + std::to_string(accounts));
  fs::create_directories(dir);
  std::string bytes = GenerateUserLog(kTimingUsers, 2026);
  // The second account of the name, registered later: at the end, where the
  // search's tail looks, with the salt the log-on gives it (the first's).
  const core::UserRecord first =
      users::DecodeUserRecord(reinterpret_cast<const unsigned char*>(bytes.data()) +
                              (kTimingUsers / 2) * users::kUserRecordSize);
  if (accounts == 0) {  // the account from an older USER.LOG: its password in the clear
    core::UserRecord plain = first;
    plain.password = kTargetPassword;
    users::EncodeUserRecord(plain, reinterpret_cast<unsigned char*>(bytes.data()) +
                                       (kTimingUsers / 2) * users::kUserRecordSize);
  }
  for (int i = 1; i < accounts; ++i) {
    core::UserRecord again = first;
    again.password = users::HashPassword("Another Word", first.password);
    unsigned char raw[users::kUserRecordSize];
    users::EncodeUserRecord(again, raw);
    bytes.append(reinterpret_cast<const char*>(raw), users::kUserRecordSize);
  }
  WriteBytes(dir / "user.log", bytes);
  b = std::make_unique<BenchBoard>(dir);
  return *b;
}

void BM_WrongGuessExistingAgainstUnknownName(benchmark::State& state) {
  core::Board& board = TimingBoard(static_cast<int>(state.range(0))).board;
  double existing = 0, unknown = 0;
  long tries = 0;
  for (auto _ : state) {
    const bool existing_first = tries % 2 == 0;  // neither guess always runs second
    for (int turn = 0; turn < 2; ++turn) {
      const bool existing_now = (turn == 0) == existing_first;
      const std::string last = existing_now ? kTargetLast : "Zywickx";
      int number = -1;
      const double ms = MillisecondsOf(
          [&] { number = users::FindUser(board, kTargetFirst, last, "Wrong Word").number; });
      if (number != 0) state.SkipWithError("a wrong guess was let in");
      (existing_now ? existing : unknown) += ms;
    }
    ++tries;
  }
  state.counters["existing_ms"] = existing / static_cast<double>(tries);
  state.counters["unknown_ms"] = unknown / static_cast<double>(tries);
  state.counters["difference_ms"] = (existing - unknown) / static_cast<double>(tries);
}
BENCHMARK(BM_WrongGuessExistingAgainstUnknownName)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(400)
    ->Repetitions(4)
    ->Unit(benchmark::kMillisecond);

// Rebuild and sort of the registration-order file, as the daily run does.
void RunMaintenanceBench(benchmark::State& state, bool rebuild, bool sort) {
  const int count = static_cast<int>(state.range(0));
  SizeFixture& source = FixtureFor(count);
  const fs::path dir = BenchRoot() / ("maintenance-" + std::to_string(count));
  fs::create_directories(dir);
  BenchBoard b(dir);
  std::string rebuilt;
  for (auto _ : state) {
    state.PauseTiming();
    for (const char* name : {"user.log", "index.log", "user.bak", "index.bak"})
      fs::remove(dir / name);
    WriteBytes(dir / "user.log", source.registration_order);
    if (!rebuild) {
      if (rebuilt.empty()) {
        users::RebuildUserIndex(b.board);
        rebuilt = ReadBytes(dir / "user.log");
      } else {
        WriteBytes(dir / "user.log", rebuilt);
      }
    }
    state.ResumeTiming();
    if (rebuild) users::RebuildUserIndex(b.board);
    if (sort) users::SortUserLog(b.board);
  }
  state.counters["users"] = count;
}

void BM_RebuildAndSort(benchmark::State& state) { RunMaintenanceBench(state, true, true); }
void BM_Rebuild(benchmark::State& state) { RunMaintenanceBench(state, true, false); }
void BM_Sort(benchmark::State& state) { RunMaintenanceBench(state, false, true); }
BENCHMARK(BM_RebuildAndSort)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rebuild)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The exchange sort as the board first defined it: passes over the file
// until none exchanges, records i and i + 1 read from disk, written back
// when out of order. False when it ran past the deadline.
bool LiteralBubbleSort(const fs::path& path, double deadline_seconds) {
  platform::RecordFile file;
  if (file.Open(path, false) != 0) std::abort();
  const int n = static_cast<int>(file.Length() / users::kUserRecordSize);
  const auto started = std::chrono::steady_clock::now();
  unsigned char a[users::kUserRecordSize], b[users::kUserRecordSize];
  for (bool exchanged = true; exchanged;) {
    exchanged = false;
    for (int i = 1; i <= n - 1; ++i) {
      const std::int64_t at = static_cast<std::int64_t>(i - 1) * users::kUserRecordSize;
      file.ReadAt(at, a, sizeof a);
      file.ReadAt(at + users::kUserRecordSize, b, sizeof b);
      if (users::UserSortKey(a) > users::UserSortKey(b)) {
        file.WriteAt(at, b, sizeof b);
        file.WriteAt(at + users::kUserRecordSize, a, sizeof a);
        exchanged = true;
      }
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - started;
    if (spent.count() > deadline_seconds) return false;
  }
  return true;
}

double Seconds(const std::function<void()>& work) {
  const auto started = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void CompareWithLiteralBubbleSort(double limit_seconds) {
  std::printf("\nBlock sort against the literal on-disk exchange sort (limit %.0f s):\n",
              limit_seconds);
  std::printf("%8s %14s %14s %10s %s\n", "users", "exchange (s)", "block (s)", "ratio", "outputs");
  int largest = 0;
  double last_bubble = 0;
  for (int count = 1000;; count = count * 3 / 2) {
    if (last_bubble > 0 &&
        last_bubble * (count / double(largest)) * (count / double(largest)) > limit_seconds)
      break;
    const fs::path dir = BenchRoot() / ("bubble-" + std::to_string(count));
    fs::create_directories(dir);
    WriteBytes(dir / "user.log", GenerateUserLog(count, 42));
    BenchBoard b(dir);
    users::RebuildUserIndex(b.board);
    fs::copy_file(dir / "user.log", dir / "bubble.log");
    const double block = Seconds([&] { users::SortUserLog(b.board); });
    bool finished = true;
    const double bubble =
        Seconds([&] { finished = LiteralBubbleSort(dir / "bubble.log", limit_seconds); });
    if (!finished) {
      std::printf("%8d %14s %14.4f %10s %s\n", count, "> limit", block, "-", "not compared");
      break;
    }
    const bool same = ReadBytes(dir / "user.log") == ReadBytes(dir / "bubble.log");
    std::printf("%8d %14.3f %14.4f %10.0f %s\n", count, bubble, block, bubble / block,
                same ? "identical" : "DIFFERENT");
    if (!same) std::exit(1);
    largest = count;
    last_bubble = bubble;
    fs::remove_all(dir);
  }
  std::printf("largest size within the limit: %d users\n", largest);
}

}  // namespace

int main(int argc, char** argv) {
  double bubble_seconds = 60;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--bubble_seconds=", 0) == 0) {
      bubble_seconds = std::atof(arg.c_str() + 17);
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  if (bubble_seconds > 0) CompareWithLiteralBubbleSort(bubble_seconds);
  benchmark::Shutdown();
  fs::remove_all(BenchRoot());
  return 0;
}
