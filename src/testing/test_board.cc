#include "testing/test_board.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "core/run_control.h"
#include "logs/node_log.h"
#include "session/board_hooks.h"
#include "session/main_line.h"

namespace testing_support {

namespace {

// How long (fake seconds) the board may wait for text the dialogue expects.
constexpr double kExpectPatience = 3600;

std::string Tail(const std::string& text, std::size_t from) {
  std::string rest = text.substr(std::min(from, text.size()));
  if (rest.size() > 3000) rest = "..." + rest.substr(rest.size() - 3000);
  return rest;
}

}  // namespace

// ---- Dialogue -------------------------------------------------------------

Dialogue& Dialogue::Add(Entry entry) {
  steps_.push_back(std::move(entry));
  return *this;
}

Dialogue& Dialogue::Expect(std::string text) {
  return Add({Entry::kExpect, std::move(text), {}, 0});
}

Dialogue& Dialogue::ExpectCaller(std::string text) {
  return Add({Entry::kExpectCaller, std::move(text), {}, 0});
}

Dialogue& Dialogue::Type(std::string keys) {
  return Do([this, keys] { console_->Type(keys); });
}

Dialogue& Dialogue::Call(std::string bytes) {
  return Do([this, bytes] { port_->Receive(bytes); });
}

Dialogue& Dialogue::PressFunctionKey(int n) {
  return Do([this, n] { console_->PressFunctionKey(n); });
}

Dialogue& Dialogue::Do(std::function<void()> action) {
  return Add({Entry::kAction, {}, std::move(action), 0});
}

Dialogue& Dialogue::Wait(double seconds) { return Add({Entry::kWait, {}, {}, seconds}); }

Dialogue& Dialogue::Whenever(std::string ending, std::string keys) {
  standing_.push_back({std::move(ending), std::move(keys)});
  return *this;
}

void Dialogue::AnswerStanding() {
  const std::string& out = console_->transcript();
  for (Standing& rule : standing_) {
    if (out.size() < rule.ending.size() || rule.answered_at == out.size()) continue;
    if (out.compare(out.size() - rule.ending.size(), rule.ending.size(), rule.ending) == 0) {
      console_->Type(rule.keys);
      rule.answered_at = out.size();
    }
  }
}

void Dialogue::Step() {
  AnswerStanding();
  while (next_ < steps_.size()) {
    Entry& entry = steps_[next_];
    const double now = clock_->Monotonic();
    if (entry.kind == Entry::kExpect || entry.kind == Entry::kExpectCaller) {
      const bool caller = entry.kind == Entry::kExpectCaller;
      const std::string& seen = caller ? port_->sent() : console_->transcript();
      std::size_t& mark = caller ? port_mark_ : console_mark_;
      std::size_t at = seen.find(entry.text, std::min(mark, seen.size()));
      if (at == std::string::npos) {
        if (waiting_since_ < 0) waiting_since_ = now;
        if (now - waiting_since_ > kExpectPatience) {
          throw DialogueStuck("the board never showed \"" + entry.text + "\"; " +
                              (caller ? "the caller saw: " : "the console showed: ") +
                              Tail(seen, mark));
        }
        return;
      }
      mark = at + entry.text.size();
    } else if (entry.kind == Entry::kWait) {
      if (wait_until_ < 0) wait_until_ = now + entry.seconds;
      if (now < wait_until_) return;
      wait_until_ = -1;
    } else {
      entry.action();
    }
    waiting_since_ = -1;
    ++next_;
  }
}

// ---- TestBoard ------------------------------------------------------------

TestBoard::TestBoard(std::string tail) {
  char pattern[] = "/tmp/veko-test-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  dir_ = made != nullptr ? made : "/tmp";
  files_ = std::make_unique<platform::FileSystem>(dir_, dir_);
  board_ = std::make_unique<core::Board>(
      core::Platform{console_, clock_, port_, printer_, *files_, runner_});
  board_->switches = core::Switches(tail);
  hooks_ = std::make_unique<session::BoardHooks>(*board_);
  dialogue_.clock_ = &clock_;
  dialogue_.console_ = &console_;
  dialogue_.port_ = &port_;
  clock_.on_idle = [this] { dialogue_.Step(); };
}

TestBoard::~TestBoard() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void TestBoard::WriteFile(const std::string& name, const std::string& content) {
  std::filesystem::create_directories((dir_ / name).parent_path());
  std::ofstream(dir_ / name, std::ios::binary) << content;
}

std::string TestBoard::ReadFile(const std::string& name) const {
  auto path = files_->Resolve(name);
  std::ifstream in(path ? *path : dir_ / name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool TestBoard::Exists(const std::string& name) const { return files_->Exists(name); }

std::vector<std::string> TestBoard::NodeLog() const {
  std::string bytes = ReadFile("node.log");
  std::vector<std::string> records;
  for (std::size_t at = 0; at + logs::kNodeLogRecordSize <= bytes.size();
       at += logs::kNodeLogRecordSize) {
    std::string record = bytes.substr(at, logs::kNodeLogRecordSize);
    record.erase(record.find_last_not_of(' ') + 1);
    records.push_back(record);
  }
  return records;
}

int TestBoard::Run() {
  // After the dialogue's last step the board must still end by itself.
  stuck_after_ = -1;
  clock_.on_idle = [this] {
    dialogue_.Step();
    if (!dialogue_.done()) return;
    if (stuck_after_ < 0) stuck_after_ = clock_.Monotonic() + 6 * 3600.0;
    if (clock_.Monotonic() > stuck_after_) {
      throw DialogueStuck("the board still waits after the dialogue ended; the console showed: " +
                          Tail(console_.transcript(), 0));
    }
  };
  int code = session::RunBoard(*board_);
  clock_.on_idle = [this] { dialogue_.Step(); };
  return code;
}

int TestBoard::RunStep(const std::function<void()>& operation) {
  try {
    operation();
    return -1;
  } catch (const core::RunEnded& ended) {
    return ended.exit_code;
  }
}

void TestBoard::ChangeSettings(const std::function<void(core::Settings&)>& change) {
  core::Settings settings = board_->settings;
  change(settings);
  board_->LoadSettings(settings);
}

void TestBoard::LogOnForTest(bool local) {
  core::CallState& call = board_->call;
  call.local_mode = local;
  call.remote = !local;
  call.last_on = "Today";
  call.user.last_on_date = board_->Today();
  call.user.first_name = call.first_name = "Test";
  call.user.last_name = call.last_name = "Caller";
  call.user.calling_from = call.calling_from = "Testville, TS";
  call.user.access_level = 60;
  call.logon_time = clock_.Now().seconds_since_midnight;
  call.logon_recorded = call.admitted = true;
  if (!local) {
    // A remote caller is on an open line with its carrier up.
    ChangeSettings([](core::Settings& s) { s.com_port = 1; });
    call.port_open = true;
    port_.open = true;
    port_.carrier = true;
  }
}

}  // namespace testing_support
