// The web way in: the fixed pages, a browser's call through the line (RING,
// CONNECT, UTF-8 both ways, its window size, busy, its leaving), and the
// bounds: a foreign Origin, an oversized frame, silent and idle connections.
// The browser is tests/e2e/web_client.py (python3-websockets) on a pty.
#include "netmodem/web_listener.h"

#include <errno.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "netmodem/listen_socket.h"
#include "netmodem/listener_list.h"
#include "netmodem/network_modem.h"
#include "testing/pty_process.h"
#include "testing/tcp_caller.h"

namespace netmodem {
namespace {

using platform::Charset;
using platform::LineSettings;

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing_support::PtyProcess;
using testing_support::TcpCaller;

// Seconds a step may take: generous for the sanitizer build under a parallel test run.
constexpr double kWait = 20;

double Seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool PollUntil(const std::function<bool()>& done, double seconds) {
  const double until = Seconds() + seconds;
  while (Seconds() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

bool HaveBrowserClient() {
  return std::system("/usr/bin/python3 -c 'import websockets' >/dev/null 2>&1") == 0;
}

// A web folder with a page and a stand-in for the terminal's script.
class WebFolder {
 public:
  WebFolder() {
    char pattern[] = "/tmp/veko_web_XXXXXX";
    if (::mkdtemp(pattern) != nullptr) dir_ = pattern;
    std::filesystem::create_directories(dir_ + "/node_modules/@xterm/xterm/lib");
    std::ofstream(dir_ + "/index.html") << "<p>the board's page</p>";
    std::ofstream(dir_ + "/node_modules/@xterm/xterm/lib/xterm.js") << "var Terminal;";
    std::ofstream(dir_ + "/secret.txt") << "not to be served";
  }
  ~WebFolder() { std::filesystem::remove_all(dir_); }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

// The answer's status line to one HTTP request.
std::string StatusOf(int port, const std::string& request) {
  TcpCaller client(port);
  client.Send(request);
  client.ReadUntil("\r\n", kWait);
  const std::string& got = client.received();
  return got.substr(0, got.find("\r\n"));
}

std::unique_ptr<PtyProcess> Browser(int port, const std::string& origin = "") {
  std::vector<std::string> arguments = {VEKO_SOURCE_DIR "/tests/e2e/web_client.py",
                                        std::to_string(port)};
  if (!origin.empty()) arguments.push_back(origin);
  return std::make_unique<PtyProcess>("/usr/bin/python3", arguments, "/tmp");
}

// The board's side of the line, as modem_control drives it.
class WebLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveBrowserClient()) GTEST_SKIP() << "python3-websockets is not installed";
    NetworkOptions options;
    options.web_dir = folder_.dir();
    port_ = std::make_unique<NetworkModem>(
        std::vector<Listener>{{Listener::Kind::kWeb, "127.0.0.1", 0}},
        HayesOptions{.answer_delay = 0}, options);
    ASSERT_TRUE(port_->Open(LineSettings{})) << port_->OpenError();
    tcp_port_ = port_->BoundPort();
    ASSERT_GT(tcp_port_, 0);
    ASSERT_TRUE(Command("ATZ\r\n"));
    ASSERT_TRUE(Command("ATE0F1M0Q0V1X1S0=1\r\n"));
  }

  std::string ReadFor(std::string_view text, double seconds) {
    std::string seen;
    PollUntil(
        [&] {
          seen += port_->ReadAvailable();
          return seen.find(text) != std::string::npos;
        },
        seconds);
    return seen;
  }
  bool Command(std::string_view text) {
    port_->Write(text);
    return ReadFor("OK", kWait).find("OK") != std::string::npos;
  }
  void Answer() {
    ASSERT_THAT(ReadFor("CONNECT", kWait), HasSubstr("CONNECT"));
    ASSERT_TRUE(PollUntil([&] { return port_->Carrier(); }, kWait));
  }
  // Waits for the browser to show `text`, the board looking at its line meanwhile.
  bool Shows(PtyProcess& browser, std::string_view text) {
    return PollUntil(
        [&] {
          port_->ReadAvailable();
          return browser.WaitForOutput(text, 0.01);
        },
        kWait);
  }
  bool CarrierDrops() {
    return PollUntil(
        [&] {
          port_->ReadAvailable();
          return !port_->Carrier();
        },
        kWait);
  }

  WebFolder folder_;
  std::unique_ptr<NetworkModem> port_;
  int tcp_port_ = 0;
};

TEST_F(WebLineTest, OnlyTheFixedPathsAreServed) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(tcp_port_) + "\r\n";
  struct Case {
    std::string request;
    const char* status;
  } cases[] = {
      {"GET / HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 200"},
      {"GET /xterm.js HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 200"},
      {"GET /xterm.css HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 404"},  // not in this folder
      {"GET /index.html HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 404"},
      {"GET /secret.txt HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 404"},
      {"GET /../secret.txt HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 404"},
      {"GET /node_modules/@xterm/xterm/lib/xterm.js HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 404"},
      {"POST / HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n", "HTTP/1.1 405"},
  };
  for (const Case& c : cases)
    EXPECT_THAT(StatusOf(tcp_port_, c.request), StartsWith(c.status)) << c.request;

  TcpCaller page(tcp_port_);
  page.Send("GET / HTTP/1.1\r\n" + host + "\r\n");
  EXPECT_TRUE(page.ReadUntil("the board's page", kWait)) << page.received();

  // A header past the bound gets no page.
  EXPECT_THAT(StatusOf(tcp_port_, "GET / HTTP/1.1\r\n" + host +
                                      "X-Long: " + std::string(8000, 'a') + "\r\n\r\n"),
              ::testing::Not(StartsWith("HTTP/1.1 200")));
}

TEST_F(WebLineTest, ABrowserCallsTheBoardInUtf8WithItsWindowAndAnotherHearsBusy) {
  auto browser = Browser(tcp_port_);
  ASSERT_TRUE(browser->WaitForOutput("[open]", kWait)) << browser->Transcript();
  browser->Send("!size 100 30\n");
  Answer();
  EXPECT_THAT(port_->CallOrigin(), StartsWith("Via web from 127.0.0.1:"));
  EXPECT_EQ(port_->CallCharset(), Charset::kUtf8);
  ASSERT_TRUE(PollUntil([&] { return port_->CallerWindow().columns == 100; }, kWait));
  EXPECT_EQ(port_->CallerWindow().rows, 30);

  port_->Write("\xC9\xCD\xBB Welcome\r\n");  // CP437 box drawing
  EXPECT_TRUE(Shows(*browser, "\u2554\u2550\u2557 Welcome")) << browser->Transcript();
  browser->Send("caf\u00e9\n");
  EXPECT_THAT(ReadFor("\r", kWait), HasSubstr("caf\x82\r"));

  auto second = Browser(tcp_port_);
  EXPECT_TRUE(Shows(*second, "The line is busy. Please call again later.")) << second->Transcript();
  EXPECT_TRUE(Shows(*second, "[closed 1000 busy]")) << second->Transcript();
  EXPECT_TRUE(port_->Carrier());

  // Leaving the page is a dropped carrier.
  browser->Send("!quit\n");
  EXPECT_TRUE(CarrierDrops());
}

TEST_F(WebLineTest, TheBoardHangingUpEndsThePage) {
  auto browser = Browser(tcp_port_);
  Answer();
  port_->Write("Goodbye\r\n");
  port_->WriteEscape("+++");
  ASSERT_TRUE(Command("ATH0\r\n"));
  EXPECT_TRUE(Shows(*browser, "Goodbye")) << browser->Transcript();
  EXPECT_TRUE(Shows(*browser, "[closed 1000 ended]")) << browser->Transcript();
}

TEST_F(WebLineTest, AForeignOriginAndAnOversizedFrameAreRefused) {
  auto stranger = Browser(tcp_port_, "http://elsewhere.example");
  EXPECT_TRUE(Shows(*stranger, "["));
  EXPECT_THAT(stranger->Transcript(), ::testing::Not(HasSubstr("[open]")));
  EXPECT_THAT(port_->ReadAvailable(), ::testing::Not(HasSubstr("RING")));

  auto browser = Browser(tcp_port_);
  Answer();
  browser->Send("!big " + std::to_string(WebListener::kMostFrameBytes + 1) + "\n");
  EXPECT_TRUE(Shows(*browser, "[closed 1009")) << browser->Transcript();
  EXPECT_TRUE(CarrierDrops());
}

// The listener alone, with a short handshake time and a small crowd bound.
TEST(WebListenerTest, SilentAndIdleConnectionsNeverKeepACallerOut) {
  if (!HaveBrowserClient()) GTEST_SKIP() << "python3-websockets is not installed";
  WebFolder folder;
  const auto open_descriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator());
  };
  const auto descriptors_before = open_descriptors();
  std::string error;
  const int listening = ListenTcp("127.0.0.1", 0, error);
  ASSERT_GE(listening, 0) << error;
  WebListener::Options options;
  options.web_dir = folder.dir();
  options.handshake_seconds = 2;
  options.most_waiting = 8;
  auto listener = WebListener::Create(listening, options, error);
  ASSERT_NE(listener, nullptr) << error;
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  ::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &size);
  const int port = ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);

  {
    TcpCaller silent(port);
    const double start = Seconds();
    EXPECT_TRUE(silent.ClosedByServer(kWait));
    EXPECT_LT(Seconds() - start, 2 + 5.0);
  }

  // A crowd of half-sent requests, more than are held: a browser still calls.
  std::vector<std::unique_ptr<TcpCaller>> crowd;
  for (int i = 0; i < 20; ++i) {
    crowd.push_back(std::make_unique<TcpCaller>(port));
    crowd.back()->Send("GET / HTTP/1.1\r\nHost: 127.");
  }
  auto browser = Browser(port);
  EXPECT_TRUE(browser->WaitForOutput("[open]", kWait)) << browser->Transcript();
  std::vector<std::unique_ptr<WebCall>> calls;
  EXPECT_TRUE(PollUntil(
      [&] {
        for (auto& call : listener->TakeCalls()) calls.push_back(std::move(call));
        return !calls.empty();
      },
      kWait));
  browser.reset();
  crowd.clear();
  calls.clear();
  listener.reset();
  ::close(listening);
  EXPECT_EQ(open_descriptors(), descriptors_before);  // nothing left open
}

}  // namespace
}  // namespace netmodem
