#include "platform/process_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial_port.h"
#include "testing/process_runner_support.h"
#include "testing/socat_line.h"

namespace platform {
namespace {

using namespace std::string_literals;
using testing_support::ProcessGone;
using testing_support::ScriptDir;

TEST(ProcessRunner, LocalChildGetsEachItemAsOneLiteralArgument) {
  ScriptDir dir;
  dir.Write("ARGS.BAT",
            "for item in \"$@\"; do printf '[%s]\\n' \"$item\"; done > items.txt\n"
            "printf '%s|%s' \"$VEKO_NODE\" \"$(pwd)\" > where.txt\n"
            "exit 7\n");
  const std::vector<std::string> items = {
      "two words", "it's \"quoted\"", "a;touch semi", "$(touch dollar)", "`touch tick`", "*",
      "",          "line\nbreak",
  };
  ChildLaunch launch = dir.Launch("ARGS.BAT", items);
  launch.environment = {{"VEKO_NODE", "1"}};
  PosixProcessRunner runner;
  ChildOutcome outcome;
  std::string error;
  ASSERT_TRUE(runner.Run(launch, nullptr, &outcome, &error)) << error;
  EXPECT_EQ(outcome.exit_status, 7);
  EXPECT_FALSE(outcome.carrier_lost);
  std::string expected;
  for (const std::string& item : items) expected += "[" + item + "]\n";
  EXPECT_EQ(dir.Read("items.txt"), expected);
  EXPECT_EQ(dir.Read("where.txt"), "1|" + dir.path().string());
  for (const char* planted : {"semi", "dollar", "tick"})
    EXPECT_FALSE(dir.Exists(planted)) << planted;
}

TEST(ProcessRunner, ExitStatusesAndStartFailures) {
  ScriptDir dir;
  const struct {
    const char* script;
    int status;
  } ends[] = {{"exit 0", 0}, {"exit 3", 3}, {"kill -KILL $$", 137}};
  PosixProcessRunner runner;
  for (const auto& end : ends) {
    dir.Write("END.BAT", std::string(end.script) + "\n");
    ChildOutcome outcome;
    std::string error;
    ASSERT_TRUE(runner.Run(dir.Launch("END.BAT", {}), nullptr, &outcome, &error)) << error;
    EXPECT_EQ(outcome.exit_status, end.status) << end.script;
  }
  ChildLaunch by_name = dir.Launch("END.BAT", {});
  by_name.program = "sh";  // looked up in PATH
  ChildOutcome outcome;
  std::string error;
  EXPECT_TRUE(runner.Run(by_name, nullptr, &outcome, &error)) << error;

  ChildLaunch no_program = dir.Launch("END.BAT", {});
  no_program.program = "/nonexistent/sh";
  ChildLaunch no_directory = dir.Launch("END.BAT", {});
  no_directory.directory = "/nonexistent/board";
  for (const ChildLaunch& launch : {no_program, no_directory}) {
    error.clear();
    EXPECT_FALSE(runner.Run(launch, nullptr, &outcome, &error));
    EXPECT_NE(error.find("/nonexistent/"), std::string::npos) << error;
  }
  EXPECT_LE(::waitpid(-1, nullptr, WNOHANG), 0) << "a child was left unreaped";
}

TEST(ProcessRunner, LocalChildInheritsOnlyItsStandardDescriptors) {
  ScriptDir dir;
  const int stray = ::dup(2);  // opened without close-on-exec, as careless code might
  ASSERT_GE(stray, 3);
  dir.Write("FDS.BAT", "ls /proc/self/fd > fds.txt\n");
  PosixProcessRunner runner;
  ChildOutcome outcome;
  std::string error;
  ASSERT_TRUE(runner.Run(dir.Launch("FDS.BAT", {}), nullptr, &outcome, &error)) << error;
  ::close(stray);
  EXPECT_EQ(dir.Read("fds.txt"), "0\n1\n2\n3\n");  // 3 is the listing's own
}

TEST(ProcessRunner, CtrlCReachesALocalChildButNotTheBoard) {
  ScriptDir dir;
  // The board is the parent: were SIGINT not ignored, this test would die.
  dir.Write("INT.BAT", "kill -INT $PPID\nkill -INT $$\nsleep 5\n");
  PosixProcessRunner runner;
  ChildOutcome outcome;
  std::string error;
  ASSERT_TRUE(runner.Run(dir.Launch("INT.BAT", {}), nullptr, &outcome, &error)) << error;
  EXPECT_EQ(outcome.exit_status, 128 + SIGINT);
}

// A serial line: socat's pty pair, the carrier from a carrier file.
class SerialRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing_support::SocatLine::Available()) GTEST_SKIP() << "socat is not installed";
    line_ = std::make_unique<testing_support::SocatLine>();
    ASSERT_TRUE(line_->ok()) << "socat made no pty pair";
    carrier_ = line_->dir() + "/carrier";
    std::ofstream(carrier_).put('\n');
    port_ = std::make_unique<SerialPort>(line_->board_device(), carrier_);
    ASSERT_TRUE(port_->Open({.speed = "38400"}));
    ASSERT_TRUE(port_->Carrier());
  }

  ScriptDir dir_;
  std::unique_ptr<testing_support::SocatLine> line_;
  std::string carrier_;
  std::unique_ptr<SerialPort> port_;
  PosixProcessRunner runner_{{.hangup_grace = 0.2, .terminate_grace = 0.2}};
};

TEST_F(SerialRunTest, TheChildTalksToTheFarEndOnTheDeviceItself) {
  dir_.Write("DOOR.BAT", "echo ready\nread line\nprintf 'got:%s\\n' \"$line\"\n");
  std::string greeting, answer;
  std::thread far_end([&] {
    greeting = line_->ModemReads("ready\r\n", 10);
    line_->ModemSends("hello\r");
    answer = line_->ModemReads("got:hello\r\n", 10);
  });
  ChildOutcome outcome;
  std::string error;
  const bool ran = runner_.Run(dir_.Launch("DOOR.BAT", {}), port_.get(), &outcome, &error);
  far_end.join();
  ASSERT_TRUE(ran) << error;
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_FALSE(outcome.carrier_lost);
  EXPECT_EQ(greeting, "ready\r\n");
  // The child's terminal echoes, as a shell's would.
  EXPECT_EQ(answer, "hello\r\ngot:hello\r\n");

  // The board has its line back as it was: raw, non-blocking.
  termios modes{};
  ASSERT_EQ(::tcgetattr(port_->fd(), &modes), 0);
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(modes.c_cc[VMIN], 0);
  EXPECT_NE(::fcntl(port_->fd(), F_GETFL) & O_NONBLOCK, 0);
  EXPECT_TRUE(port_->Carrier());
  ASSERT_TRUE(port_->Write("bye\n"));
  EXPECT_EQ(line_->ModemReads("bye\n", 5), "bye\n");
  line_->ModemSends("x\r");
  std::string read;
  for (int i = 0; i < 500 && read.size() < 2; ++i) {
    read += port_->ReadAvailable();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(read, "x\r");
}

TEST_F(SerialRunTest, CarrierDropEndsTheChildAndWhatItStarted) {
  dir_.Write("DOOR.BAT",
             "trap '' HUP\nsleep 100 &\necho $! > grandchild.pid\nrm -f \"$CARRIER\"\nwait\n");
  ChildLaunch launch = dir_.Launch("DOOR.BAT", {});
  launch.environment = {{"CARRIER", carrier_}};
  ChildOutcome outcome;
  std::string error;
  ASSERT_TRUE(runner_.Run(launch, port_.get(), &outcome, &error)) << error;
  EXPECT_TRUE(outcome.carrier_lost);
  EXPECT_EQ(outcome.exit_status, 128 + SIGTERM);  // it ignored the hang-up
  EXPECT_TRUE(ProcessGone(std::stoi(dir_.Read("grandchild.pid"))));
}

}  // namespace
}  // namespace platform
