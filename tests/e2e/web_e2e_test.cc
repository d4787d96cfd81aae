// A caller in a real browser: headless Chromium (through chromedriver and
// python3-selenium, tests/e2e/web_browser.py) opens the board's page on its
// web listener, sees the log-on screen with its box drawing, registers,
// reads the version screen from the INFO menu and logs off; a second browser
// meanwhile hears the line is busy. A flood of HTTP requests during a call
// neither slows the caller nor grows the board (the caller there is
// web_client.py). Skipped when Chromium, its driver, selenium or the page's
// npm packages are missing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "testing/pty_process.h"
#include "testing/tcp_caller.h"

namespace {

using e2e::BoardDir;
using e2e::FindLine;
using e2e::Joined;
using e2e::kWait;
using e2e::NodeLogLines;
using e2e::OutputCursor;
using testing_support::PtyOptions;
using testing_support::PtyProcess;
using testing_support::TcpCaller;

bool HaveBrowser() {
  return std::filesystem::exists("/usr/bin/chromium") &&
         std::filesystem::exists("/usr/bin/chromedriver") &&
         std::filesystem::exists(VEKO_SOURCE_DIR "/web/node_modules/@xterm/xterm/lib/xterm.js") &&
         std::system("/usr/bin/python3 -c 'import selenium' >/dev/null 2>&1") == 0;
}

// Screenshots are kept in $VEKO_TEST_ARTIFACTS, else in artifacts/ where the tests run.
std::string ArtifactDir() {
  const char* configured = std::getenv("VEKO_TEST_ARTIFACTS");
  const std::filesystem::path dir = configured != nullptr && *configured != '\0'
                                        ? std::filesystem::path(configured)
                                        : std::filesystem::current_path() / "artifacts";
  std::filesystem::create_directories(dir);
  return dir.string();
}

TEST(WebE2eTest, ABrowserRegistersAndLogsOffWhileASecondHearsBusy) {
  if (!HaveBrowser())
    GTEST_SKIP() << "chromium, chromium-driver, python3-selenium or web/node_modules missing";
  const int port = e2e::UnusedTcpPort();
  BoardDir board("COM_PORT=1\r\nCOM1_DEVICE=web:127.0.0.1:" + std::to_string(port) +
                 "\r\nMODEM_TIMER=1\r\nCARRIER_DETECT_TIMER=10\r\n");
  // CP437 box drawing around the welcome.
  board.Write("LOGIN.BLT",
              "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB\r\n"
              "\xBA Web VEKO \xBA\r\n"
              "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC\r\n");
  PtyProcess veko(VEKO_BINARY, {"/RU"}, board.path());
  OutputCursor console(veko);
  ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));

  PtyProcess browser(
      "/usr/bin/python3",
      {VEKO_SOURCE_DIR "/tests/e2e/web_browser.py", std::to_string(port), ArtifactDir()},
      board.path());
  ASSERT_TRUE(browser.WaitUntil(
      [&] {
        const std::string& said = browser.Transcript();
        return said.find("[passed]") != std::string::npos ||
               said.find("[failed") != std::string::npos;
      },
      180));
  EXPECT_NE(browser.Transcript().find("[passed]"), std::string::npos) << browser.Transcript();
  EXPECT_EQ(browser.WaitExit(60), 0) << browser.Transcript();
  EXPECT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();

  const auto lines = NodeLogLines(board.Read("node.log"));
  const int connect = FindLine(lines, "CONNECT");
  ASSERT_GE(connect, 0) << Joined(lines);
  ASSERT_LT(connect + 1, static_cast<int>(lines.size()));
  EXPECT_EQ(lines[connect + 1].rfind("Via web from 127.0.0.1:", 0), 0u) << Joined(lines);
  EXPECT_EQ(board.Read("user.log").substr(38, 9), "Lovelace\r");
}

bool HaveWebSocketClient() {
  return std::system("/usr/bin/python3 -c 'import websockets' >/dev/null 2>&1") == 0;
}

double Seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The veko process whose working directory is the board's.
int BoardPid(const std::string& board_dir) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ignored;
    if (std::filesystem::read_symlink(entry.path() / "cwd", ignored) !=
        std::filesystem::path(board_dir))
      continue;
    if (std::filesystem::read_symlink(entry.path() / "exe", ignored).filename() == "veko")
      return std::stoi(name);
  }
  return -1;
}

// VmRSS of a process in KiB, -1 when it cannot be read.
long ResidentKib(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// One round of the flood: whole pages, bad paths and methods, and
// connections left half-sent until the round ends. Answers how many of the
// requests were answered.
int FloodRound(int port, int requests) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  const std::string requests_sent[] = {
      "GET / HTTP/1.1\r\n" + host + "\r\n",
      "GET /../../etc/passwd HTTP/1.1\r\n" + host + "\r\n",
      "GET /node_modules/@xterm/xterm/package.json HTTP/1.1\r\n" + host + "\r\n",
      "DELETE / HTTP/1.1\r\n" + host + "\r\n",
  };
  std::vector<std::unique_ptr<TcpCaller>> half_open;
  int answered = 0;
  for (int i = 0; i < requests; ++i) {
    const bool page = i % std::size(requests_sent) == 0;
    TcpCaller client(port);
    client.Send(requests_sent[i % std::size(requests_sent)]);
    if (client.ReadUntil(page ? "</html>" : "\r\n\r\n", 20) &&
        client.received().rfind(page ? "HTTP/1.1 200" : "HTTP/1.1 4", 0) == 0) {
      ++answered;
    }
    if (i % 10 == 0) {
      half_open.push_back(std::make_unique<TcpCaller>(port));
      half_open.back()->Send("GET / HTTP/1.1\r\nHo");
    }
  }
  return answered;
}

TEST(WebE2eTest, ARequestFloodNeitherSlowsTheCallerNorGrowsTheBoard) {
  if (!HaveWebSocketClient()) GTEST_SKIP() << "python3-websockets is not installed";
  const int port = e2e::UnusedTcpPort();
  BoardDir board("COM_PORT=1\r\nCOM1_DEVICE=web:127.0.0.1:" + std::to_string(port) +
                 "\r\nMODEM_TIMER=1\r\nCARRIER_DETECT_TIMER=10\r\n");
  // Without the sanitizer's quarantine of freed blocks, resident memory shows what the board keeps.
  PtyOptions options;
  options.environment.push_back({"ASAN_OPTIONS", "quarantine_size_mb=0"});
  PtyProcess veko(VEKO_BINARY, {"/RU"}, board.path(), options);
  OutputCursor console(veko);
  ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));
  const int pid = BoardPid(board.path());
  ASSERT_GT(pid, 0);

  PtyProcess caller("/usr/bin/python3",
                    {VEKO_SOURCE_DIR "/tests/e2e/web_client.py", std::to_string(port)},
                    board.path());
  // The caller's screen, the console drained meanwhile.
  const auto caller_shows = [&](std::string_view text, double seconds) {
    const double until = Seconds() + seconds;
    while (Seconds() < until) {
      if (caller.WaitForOutput(text, 0.01)) return true;
      veko.WaitForOutput("\x01", 0.001);
    }
    return caller.WaitForOutput(text, 0);
  };
  ASSERT_TRUE(caller_shows("First name:", kWait)) << caller.Transcript();

  // A first round: the listener's first allocations are not growth.
  ASSERT_EQ(FloodRound(port, 40), 40);
  const long resident_before = ResidentKib(pid);
  ASSERT_GT(resident_before, 0);

  std::atomic<bool> started{false};
  std::atomic<bool> answered{false};
  std::atomic<int> requests{0}, requests_answered{0};
  std::thread flood([&] {
    started = true;
    for (int round = 0; round < 3 || !answered; ++round) {
      requests_answered += FloodRound(port, 200);
      requests += 200;
    }
  });
  while (!started) std::this_thread::yield();
  // Each answer's next prompt comes within a bound meant for a sanitizer build
  // on two busy cores. (Not the password: its hashing's memory is no growth.)
  constexpr double kPromptly = 5;
  const std::pair<const char*, const char*> answers[] = {{"Ada\n", "Last name:"},
                                                         {"Lovelace\n", "Password:"}};
  for (const auto& [keys, prompt] : answers) {
    caller.Send(keys);
    const double sent = Seconds();
    EXPECT_TRUE(caller_shows(prompt, kPromptly))
        << prompt << " after " << Seconds() - sent << " s\n"
        << caller.Transcript();
  }
  answered = true;
  flood.join();
  EXPECT_EQ(requests_answered, requests);  // the flood was served meanwhile

  veko.WaitForOutput("\x01", 0.5);
  const long resident_after = ResidentKib(pid);
  EXPECT_LT(resident_after - resident_before, 4 * 1024)
      << "resident " << resident_before << " KiB before the flood, " << resident_after
      << " KiB after";

  caller.Send("!quit\n");  // leaving the page drops the carrier
  EXPECT_EQ(veko.WaitExit(kWait), 0) << veko.ScreenText();
}

}  // namespace
