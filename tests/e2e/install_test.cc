// Installing the board: `cmake --install` of this build into a throwaway
// root, a new board directory made from the installed skeleton as the README
// says, the systemd units checked by systemd-analyze and run as far as this
// machine allows (an unprivileged user, a read-only system); the README's
// unit example is the files themselves; the demo command asks for no test
// package; the scripts are shellcheck-clean.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "demo_board.h"
#include "e2e_support.h"
#include "testing/pty_process.h"

namespace {

using e2e::BoardDir;
using e2e::kWait;
using e2e::OutputCursor;
using testing_support::PtyOptions;
using testing_support::PtyProcess;

namespace fs = std::filesystem;

const fs::path kSource = VEKO_SOURCE_DIR;
const fs::path kBuild = fs::path(VEKO_BINARY).parent_path();

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The value of `key` in a unit file ("Environment=VEKO=" gives the path).
std::string UnitValue(const std::string& unit, const std::string& key) {
  std::istringstream lines(unit);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  }
  return "";
}

// This build installed into a throwaway root, with the paths its units name.
struct Installed {
  BoardDir root;
  fs::path units;  // the folder of veko.socket and veko.service, inside the root
  std::string service;
  std::string binary, web_dir, board_dir;  // as the units name them, outside the root

  fs::path Inside(const std::string& path) const {
    return fs::path(root.path()) / fs::path(path).relative_path();
  }
  fs::path Skeleton() const { return Inside(web_dir).parent_path() / "board"; }
};

testing::AssertionResult Install(Installed& installed) {
  fs::remove(fs::path(installed.root.path()) / "veko.ini");
  const e2e::CommandResult result =
      e2e::RunCommand("cmake", {"--install", kBuild.string()}, installed.root.path(),
                      {{"DESTDIR", installed.root.path()}});
  if (result.exit_code != 0)
    return testing::AssertionFailure() << "cmake --install: " << result.err;
  for (const auto& entry : fs::recursive_directory_iterator(installed.root.path())) {
    if (entry.path().filename() == "veko.service") installed.units = entry.path().parent_path();
  }
  if (installed.units.empty())
    return testing::AssertionFailure() << "no veko.service was installed";
  installed.service = ReadWhole(installed.units / "veko.service");
  installed.binary = UnitValue(installed.service, "Environment=VEKO=");
  installed.web_dir = UnitValue(installed.service, "Environment=VEKO_WEB_DIR=");
  installed.board_dir = UnitValue(installed.service, "WorkingDirectory=");
  return testing::AssertionSuccess();
}

// The README's way to a new board directory, without the user and the owner.
testing::AssertionResult MakeBoardFromSkeleton(const Installed& installed, int port) {
  const fs::path board = installed.Inside(installed.board_dir);
  const e2e::CommandResult result =
      e2e::RunCommand("/bin/sh",
                      {"-c", "install -d -m 750 \"$0\" && cp -R \"$1\"/. \"$0\"/", board.string(),
                       installed.Skeleton().string()},
                      installed.root.path());
  if (result.exit_code != 0) return testing::AssertionFailure() << result.err;
  const std::string ini = ReadWhole(board / "VEKO.INI");
  std::ofstream(board / "VEKO.INI", std::ios::binary)
      << std::regex_replace(ini, std::regex("COM1_DEVICE=[^\r\n]*"),
                            "COM1_DEVICE=telnet:127.0.0.1:" + std::to_string(port));
  return testing::AssertionSuccess();
}

TEST(InstallTest, IntoAThrowawayRootWithANewBoardFromTheSkeleton) {
  Installed installed;
  ASSERT_TRUE(Install(installed));
  const fs::path binary = installed.Inside(installed.binary);
  ASSERT_TRUE(fs::exists(binary)) << installed.binary;
  const e2e::CommandResult version =
      e2e::RunCommand(binary.string(), {"--version"}, installed.root.path());
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out.rfind("veko (VEKO for Linux) ", 0), 0u) << version.out;
  EXPECT_TRUE(fs::exists(installed.units / "veko.socket"));
  EXPECT_EQ(UnitValue(installed.service, "ExecStart="), installed.board_dir + "/bbs.sh");
  EXPECT_TRUE(fs::exists(installed.Inside(installed.web_dir) / "index.html"));
  if (fs::exists(kSource / "web/node_modules/@xterm/xterm/lib/xterm.js")) {
    EXPECT_TRUE(
        fs::exists(installed.Inside(installed.web_dir) / "node_modules/@xterm/xterm/lib/xterm.js"));
    EXPECT_TRUE(fs::exists(installed.Inside(installed.web_dir) /
                           "node_modules/@xterm/xterm/css/xterm.css"));
  }

  // The skeleton is the demo board, file for file, the scripts still executable.
  EXPECT_TRUE(e2e::FilesBelow(installed.Skeleton()) == e2e::FilesBelow(kSource / "demo"));
  for (const char* script : {"bbs.sh", "daily.bat", "ftx.bat"}) {
    const fs::perms perms = fs::status(installed.Skeleton() / script).permissions();
    EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none) << script;
  }

  // A new board made from it runs: its maintenance now, DAILY.BAT with it.
  ASSERT_TRUE(MakeBoardFromSkeleton(installed, e2e::UnusedTcpPort()));
  const fs::path board = installed.Inside(installed.board_dir);
  EXPECT_EQ(fs::status(board).permissions() & fs::perms::all, fs::perms(0750));
  const e2e::CommandResult maintenance =
      e2e::RunCommand(binary.string(), {"--maintenance"}, board.string());
  EXPECT_EQ(maintenance.exit_code, 0) << maintenance.err;
  ASSERT_TRUE(fs::exists(board / "bak"));
  EXPECT_EQ(std::distance(fs::directory_iterator(board / "bak"), fs::directory_iterator()), 1);
}

TEST(InstallTest, TheUnitFilesVerify) {
  if (e2e::RunCommand("systemd-analyze", {"--version"}, "/").exit_code != 0) {
    GTEST_SKIP() << "systemd-analyze is not installed";
  }
  Installed installed;
  ASSERT_TRUE(Install(installed));
  ASSERT_TRUE(MakeBoardFromSkeleton(installed, 2323));
  // The units with their paths taken into the throwaway root, so that what
  // they name exists.
  const std::string root = installed.root.path();
  std::vector<std::string> units;
  for (const char* name : {"veko.socket", "veko.service"}) {
    std::string text = ReadWhole(installed.units / name);
    const std::string prefix = fs::path(installed.binary).parent_path().parent_path().string();
    for (const std::string& path : {installed.board_dir, prefix})
      text = ReplaceAll(text, path, root + path);
    const fs::path rewritten = fs::path(root) / name;
    std::ofstream(rewritten, std::ios::binary) << text;
    units.push_back(rewritten.string());
  }
  const e2e::CommandResult verified =
      e2e::RunCommand("systemd-analyze", {"verify", units[0], units[1]}, root);
  EXPECT_EQ(verified.exit_code, 0) << verified.err;
  EXPECT_EQ(verified.err, "") << "warnings";
  EXPECT_EQ(verified.out, "");

  // Every listener of the demo's line, in its order.
  const std::string ini = ReadWhole(kSource / "demo/VEKO.INI");
  std::smatch device;
  ASSERT_TRUE(std::regex_search(ini, device, std::regex("COM1_DEVICE=([^\r\n]*)")));
  std::string expected;
  std::istringstream entries(device[1].str());
  for (std::string entry; std::getline(entries, entry, ',');) {
    expected += "ListenStream=" + entry.substr(entry.find(':') + 1) + "\n";
  }
  std::string listed;
  std::istringstream lines(ReadWhole(installed.units / "veko.socket"));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("ListenStream=", 0) == 0) listed += line + "\n";
  }
  EXPECT_EQ(listed, expected);
}

TEST(InstallTest, TheReadmeShowsTheUnitsAsInstalled) {
  const std::string readme = ReadWhole(kSource / "README.md");
  const std::string service = ReadWhole(kBuild / "dist/systemd/veko.service");
  if (UnitValue(service, "WorkingDirectory=") != "/srv/veko" ||
      UnitValue(service, "Environment=VEKO=") != "/usr/local/bin/veko") {
    GTEST_SKIP() << "this build was configured for another prefix or board directory";
  }
  for (const char* name : {"veko.socket", "veko.service"}) {
    const std::string unit = ReadWhole(kBuild / "dist/systemd" / name);
    std::string block = "    # /usr/local/lib/systemd/system/" + std::string(name) + "\n";
    std::istringstream lines(unit);
    for (std::string line; std::getline(lines, line);)
      block += line.empty() ? "\n" : "    " + line + "\n";
    EXPECT_NE(readme.find(block), std::string::npos) << "README lacks, word for word:\n" << block;
  }
}

// What the service's settings mean for the board, as far as this machine
// lets a test make them: the board directory owned by an unprivileged user
// (nobody here), the loader started as him with no new privileges and no
// capabilities, the whole system read-only but the board directory. A
// caller on the line gets the log-in.
TEST(InstallTest, TheBoardRunsAsAnUnprivilegedUserOnAReadOnlySystem) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to change users and mounts";
  if (!fs::exists("/usr/bin/socat")) GTEST_SKIP() << "socat is not installed";
  if (e2e::RunCommand("unshare", {"-m", "--propagation", "private", "true"}, "/").exit_code != 0 ||
      e2e::RunCommand(
          "setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "--no-new-privs", "true"},
          "/")
              .exit_code != 0) {
    GTEST_SKIP() << "no mount namespace or setpriv here";
  }
  Installed installed;
  ASSERT_TRUE(Install(installed));
  const int port = e2e::UnusedTcpPort();
  ASSERT_TRUE(MakeBoardFromSkeleton(installed, port));
  const fs::path board = installed.Inside(installed.board_dir);
  ASSERT_EQ(e2e::RunCommand("chown", {"-R", "65534:65534", board.string()}, "/").exit_code, 0);
  // The installed binary lies in the root, which the nobody user must reach.
  for (fs::path up = board.parent_path(); up != fs::path(installed.root.path()).parent_path();
       up = up.parent_path()) {
    fs::permissions(up, fs::perms::others_exec, fs::perm_options::add);
  }

  const std::string script =
      "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro / && "
      "exec setpriv --reuid=65534 --regid=65534 --clear-groups --no-new-privs --bounding-set=-all "
      "env VEKO=\"$1\" VEKO_WEB_DIR=\"$2\" HOME=/nonexistent \"$0/bbs.sh\"";
  PtyProcess loader(
      "unshare",
      {"-m", "--propagation", "private", "/bin/sh", "-c", script, board.string(),
       installed.Inside(installed.binary).string(), installed.Inside(installed.web_dir).string()},
      board.string());
  ASSERT_TRUE(loader.started()) << loader.start_error();
  OutputCursor console(loader);
  ASSERT_TRUE(console.Expect("Local (CR), Quit (ESC)"));
  {
    PtyProcess caller("/usr/bin/socat", {"-,raw,echo=0", "TCP:127.0.0.1:" + std::to_string(port)},
                      board.string());
    ASSERT_TRUE(caller.started()) << caller.start_error();
    OutputCursor out(caller);
    ASSERT_TRUE(out.Expect("First name:  "));
  }  // hangs up
  // Line 1 at its READY menu (the loader's next run, if the caller had that line).
  ASSERT_TRUE(loader.WaitFor("Local (CR), Quit (ESC)", kWait)) << loader.ScreenText();
  loader.Send("\x1b");
  EXPECT_GE(loader.WaitExit(kWait), 0) << loader.ScreenText();

  // What the runs wrote is the unprivileged user's, in the board directory.
  ASSERT_TRUE(fs::exists(board / "node.log"));
  struct stat status {};
  ASSERT_EQ(::stat((board / "node.log").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 65534u);
  // The caller rang on one of the skeleton's lines (each line's NODE.LOG).
  std::vector<std::string> log = e2e::NodeLogLines(ReadWhole(board / "node.log"));
  for (const char* line : {"line2", "line3", "line4"}) {
    const std::vector<std::string> more = e2e::NodeLogLines(ReadWhole(board / line / "node.log"));
    log.insert(log.end(), more.begin(), more.end());
  }
  EXPECT_GE(e2e::FindLine(log, "RING:  Waiting for CARRIER"), 0) << e2e::Joined(log);
}

// The scripts each machine may lack a package for: what the demo command
// installs and what the test command adds. Run with stand-ins for dpkg-query
// (nothing installed), apt-get (each call noted) and the build tools.
class DependenciesTest : public testing::Test {
 protected:
  void SetUp() override {
    const fs::path bin = fs::path(dir_.path()) / "bin";
    fs::create_directories(bin);
    auto stand_in = [&](const char* name, const std::string& body) {
      std::ofstream(bin / name) << "#!/bin/sh\n" << body << "\n";
      fs::permissions(bin / name, fs::perms::owner_all);
    };
    stand_in("dpkg-query", "exit 1");
    stand_in("apt-get", "echo \"$*\" >> \"" + dir_.path() + "/apt-get.calls\"");
    stand_in("sudo", "exec \"$@\"");
    stand_in("cmake", "exit 0");
    stand_in("npm", "exit 0");
    path_ = bin.string() + ":/usr/bin:/bin";
  }

  // The packages the last run asked apt-get to install.
  std::set<std::string> Installed() {
    std::set<std::string> packages;
    std::istringstream calls(dir_.Read("apt-get.calls"));
    for (std::string line; std::getline(calls, line);) {
      std::istringstream words(line);
      std::string word;
      words >> word;
      if (word != "install") continue;
      while (words >> word) {
        if (word[0] != '-') packages.insert(word);
      }
    }
    fs::remove(fs::path(dir_.path()) / "apt-get.calls");
    return packages;
  }

  BoardDir dir_;
  std::string path_;
};

TEST_F(DependenciesTest, TheDemoCommandInstallsNoTestPackage) {
  // A demo board already made, whose loader only says it ran.
  const fs::path board = fs::path(dir_.path()) / "board";
  fs::create_directories(board / "files/data");
  std::ofstream(board / "VEKO.INI") << "COM_PORT=0\r\n";
  std::ofstream(board / "bbs.sh") << "#!/bin/sh\necho loader ran\n";
  fs::permissions(board / "bbs.sh", fs::perms::owner_all);

  const e2e::CommandResult demo =
      e2e::RunCommand((kSource / "scripts/demo.sh").string(), {}, dir_.path(),
                      {{"PATH", path_}, {"VEKO_DEMO_DIR", board.string()}});
  ASSERT_EQ(demo.exit_code, 0) << demo.err;
  EXPECT_NE(demo.out.find("loader ran"), std::string::npos) << demo.out;
  const std::set<std::string> for_the_demo = Installed();

  const e2e::CommandResult tests = e2e::RunCommand((kSource / "scripts/install-deps.sh").string(),
                                                   {"--tests"}, dir_.path(), {{"PATH", path_}});
  ASSERT_EQ(tests.exit_code, 0) << tests.err;
  const std::set<std::string> for_the_tests = Installed();

  for (const char* needed : {"build-essential", "cmake", "libtelnet-dev", "libssh-dev",
                             "libwebsockets-dev", "libssl-dev", "lrzsz"}) {
    EXPECT_TRUE(for_the_demo.count(needed)) << needed;
  }
  for (const char* test_only :
       {"libgtest-dev", "libgmock-dev", "libbenchmark-dev", "chromium", "chromium-driver",
        "python3-selenium", "faketime", "socat", "strace", "shellcheck"}) {
    EXPECT_TRUE(for_the_tests.count(test_only)) << test_only;
  }
  for (const std::string& package : for_the_demo)
    EXPECT_TRUE(for_the_tests.count(package)) << package;
  std::set<std::string> test_only;
  for (const std::string& package : for_the_tests) {
    if (!for_the_demo.count(package)) test_only.insert(package);
  }
  EXPECT_GE(test_only.size(), 10u);
  // The test command asks for both lists.
  EXPECT_NE(ReadWhole(kSource / "scripts/test.sh").find("scripts/install-deps.sh\" --tests\n"),
            std::string::npos);
}

TEST(ScriptsTest, TheOpsScriptsAreShellcheckClean) {
  if (e2e::RunCommand("shellcheck", {"--version"}, "/").exit_code != 0)
    GTEST_SKIP() << "shellcheck is not installed";
  const e2e::CommandResult checked = e2e::RunCommand(
      "shellcheck",
      {"demo/daily.bat", "scripts/demo.sh", "scripts/install-deps.sh", "scripts/test.sh"},
      kSource.string());
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
}

}  // namespace
