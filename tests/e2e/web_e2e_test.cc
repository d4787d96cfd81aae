// A caller in a real browser: headless Chromium (through chromedriver and
// python3-selenium, tests/e2e/web_browser.py) opens the board's page on its
// web listener, sees the log-on screen with its box drawing, registers,
// reads the version screen from the INFO menu and logs off; a second browser
// meanwhile hears the line is busy. Skipped when Chromium, its driver,
// selenium or the page's npm packages are missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e_support.h"
#include "testing/pty_process.h"

namespace {

using e2e::BoardDir;
using e2e::FindLine;
using e2e::Joined;
using e2e::kWait;
using e2e::NodeLogLines;
using e2e::OutputCursor;
using testing_support::PtyProcess;

bool HaveBrowser() {
  return std::filesystem::exists("/usr/bin/chromium") && std::filesystem::exists("/usr/bin/chromedriver") &&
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
  if (!HaveBrowser()) GTEST_SKIP() << "chromium, chromium-driver, python3-selenium or web/node_modules missing";
  const int port = e2e::UnusedTcpPort();
  BoardDir board("COM_PORT=1\r\nCOM1_DEVICE=web:127.0.0.1:" + std::to_string(port) +
                 "\r\nMODEM_TIMER=1\r\nCARRIER_DETECT_TIMER=10\r\n");
  // CP437 box drawing around the welcome.
  board.Write("LOGIN.BLT", "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB\r\n"
                           "\xBA Web VEKO \xBA\r\n"
                           "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC\r\n");
  PtyProcess veko(VEKO_BINARY, {"/RU"}, board.path());
  OutputCursor console(veko);
  ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));

  PtyProcess browser("/usr/bin/python3", {VEKO_SOURCE_DIR "/tests/e2e/web_browser.py", std::to_string(port),
                                          ArtifactDir()},
                     board.path());
  ASSERT_TRUE(browser.WaitUntil([&] {
    const std::string& said = browser.Transcript();
    return said.find("[passed]") != std::string::npos || said.find("[failed") != std::string::npos;
  }, 180));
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

}  // namespace
