#include "batch/batch_runner.h"

#include <optional>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/events.h"
#include "io/error_line.h"
#include "io/output.h"
#include "io/status_line.h"
#include "io/version_banner.h"
#include "line/com_port.h"
#include "logs/node_log.h"
#include "modem/modem_control.h"
#include "rights/access.h"
#include "store/line_files.h"
#include "text/text.h"

namespace batch {

namespace {

std::vector<std::string> SplitAtBlanks(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

// The SysOp's terminal, lent to a program run in a local session.
class ConsoleLent {
 public:
  explicit ConsoleLent(platform::Console& console) : console_(console) { console_.Suspend(); }
  ~ConsoleLent() { console_.Resume(); }
  ConsoleLent(const ConsoleLent&) = delete;
  ConsoleLent& operator=(const ConsoleLent&) = delete;

 private:
  platform::Console& console_;
};

// What the caller's program still sends for a moment once it has handed the
// line back (a transfer's closing frames, a trailing "OO", the rest of a
// cancel run, keys typed at a door that has ended) is read and dropped, never
// taken as keys: until the line has been quiet for half a second, and for
// three seconds at most. The console keys and the session timer are served
// meanwhile.
constexpr double kQuietSeconds = 0.5;
constexpr double kMostDrainSeconds = 3;

void DrainLine(core::Board& board) {
  platform::Clock& clock = board.os.clock;
  const double began = clock.Monotonic();
  double last_byte = began;
  for (double now = began; now - last_byte < kQuietSeconds && now - began < kMostDrainSeconds;
       now = clock.Monotonic()) {
    if (!line::ReadComInput(board).empty()) last_byte = clock.Monotonic();
    core::IdleWait(board);
  }
}

BatchResult RunScript(core::Board& board, const std::vector<std::string>& words, bool binary_line) {
  BatchResult result;
  const std::optional<std::filesystem::path> script =
      words.empty() ? std::nullopt : board.os.files.Resolve(words[0]);
  std::string error;
  platform::ChildOutcome outcome;
  bool started = false;
  if (script && std::filesystem::is_regular_file(*script)) {
    platform::ChildLaunch launch;
    launch.program = "/bin/sh";
    launch.args.push_back(script->string());
    launch.args.insert(launch.args.end(), words.begin() + 1, words.end());
    launch.directory = board.os.files.board_dir();
    // Which line runs it, and the folder of the line's own files: where
    // FTX.BAT finds its transfer marker and a door its DOOR.SYS.
    launch.environment = {{"VEKO_LINE", text::NumStr(board.line.number)},
                          {"VEKO_LINE_DIR", store::LineDirectory(board).string()}};
    launch.binary = binary_line;
    if (board.call.remote) {
      started = board.os.runner.Run(launch, &board.os.port, &outcome, &error);
    } else {
      ConsoleLent lent(board.os.console);
      started = board.os.runner.Run(launch, nullptr, &outcome, &error);
    }
  } else {
    error = "not found";
  }
  if (!started) {
    result.run = Run::kNotStarted;
    io::ShowErrorLine(
        board,
        "Cannot run " + (words.empty() ? std::string("batch file") : words[0]) + ": " + error,
        true);
    return result;
  }
  result.run = Run::kRan;
  result.exit_status = outcome.exit_status;
  if (outcome.carrier_lost) modem::DroppedCarrier(board);
  if (board.call.remote) DrainLine(board);
  return result;
}

}  // namespace

BatchResult RunBatch(core::Board& board, std::string_view command_line, bool with_timer) {
  return RunBatch(board, command_line, with_timer, false);
}

BatchResult RunBatch(core::Board& board, std::string_view command_line, bool with_timer,
                     bool binary_line) {
  if (board.screen.screen_on) {
    io::ClearStatus(board);
  } else {
    io::ShowVersionBanner(board, false, false);
  }
  BatchResult result;
  {
    std::optional<rights::SessionTimerStopped> timer;
    if (with_timer) timer.emplace(board);
    if (!board.switches.DateSwitchGiven(board.Today())) {
      result = RunScript(board, SplitAtBlanks(command_line), binary_line);
    }
  }
  io::ClearScreen(board);
  return result;
}

TransferTimer::TransferTimer(core::Board& board)
    : board_(board), start_(board.os.clock.Now().seconds_since_midnight) {}

void TransferTimer::Stop() {
  double elapsed = board_.os.clock.Now().seconds_since_midnight - start_;
  if (elapsed < 0) elapsed += 86400;
  logs::WriteNodeLog(board_, "Elapsed time: " + text::ElapsedText(text::RoundToInteger(elapsed)));
}

}  // namespace batch
