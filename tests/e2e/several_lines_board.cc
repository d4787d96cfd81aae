#include "several_lines_board.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "messages/group_files.h"
#include "platform/child_process.h"
#include "several_lines_client.h"
#include "users/user_record.h"

namespace several_lines {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kVekoIni[] =
    "COM_PORT=1\r\n"
    "COM1_DEVICE=telnet:127.0.0.1:0\r\n"  // port 0: the socket the loop hands over
    "BAUD_RATE=38400\r\n"
    "MODEM_TIMER=1\r\n"
    "CARRIER_DETECT_TIMER=10\r\n"
    "NEW_USER_ACCESS=1440\r\n"
    "NEW_USER_SECURITY=10\r\n"
    "SECURITY_TO_READ=0\r\n"
    "SECURITY_TO_WRITE=10\r\n"
    "SECURITY_TO_UPLOAD=10\r\n"
    "SECURITY_TO_DOWNLOAD=10\r\n"
    "DOWNLOAD_UPLOAD_RATIO=0\r\n"
    "MESSAGE_LINES=50\r\n"
    "MESSAGE_SCROLL_RATE=9999\r\n"  // the maintenance scrolls nothing away
    "NODE_LOG_BUFFER=0\r\n"         // every NODE.LOG line is written at once
    "SYSOP=Load SysOp\r\n";

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void Put(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Today() {
  const std::time_t now = std::time(nullptr);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", std::localtime(&now));
  return text;
}

int ExitStatus(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

// A listening socket on 127.0.0.1 and a free port, close-on-exec: only the
// runs it is handed to get it.
int Listen(int* port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 64) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

Journal PrepareBoard(const std::filesystem::path& board_dir,
                     const std::filesystem::path& source_dir, int numbered_lines) {
  std::filesystem::create_directories(board_dir / "files");
  Put(board_dir / "VEKO.INI",
      std::string(kVekoIni) +
          (numbered_lines > 0 ? "LINES=" + std::to_string(numbered_lines) + "\r\n" : ""));
  Put(board_dir / "FILES.INI",
      "FILES_AREA=Load test files\r\nFILES_PATH=files\r\nEND_OF_FILES=\r\n");
  Put(board_dir / "files" / "FILES.LST", "README.TXT        120 01-01-26  About this area\r\n");
  Put(board_dir / "files" / "README.TXT", std::string(120, 'r'));
  Put(board_dir / "PROTOCOL.INI", Slurp(source_dir / "demo" / "PROTOCOL.INI"));
  Put(board_dir / "ftx.bat", Slurp(source_dir / "demo" / "ftx.bat"));
  Put(board_dir / "call.log", "0\r\n");
  Put(board_dir / "optimize.log", Today() + "\r\n");

  // A board in use: one user and one message of his, as its callers find it.
  Journal seed;
  Person olaf{"Olaf", "Seed", "Seed1", "Harbour"};
  core::UserRecord record = users::NewUserRecord(olaf.first, olaf.last, olaf.password, olaf.place,
                                                 1440, 10, Today(), "00:00:01");
  record.times_on = 1;
  unsigned char raw[users::kUserRecordSize];
  users::EncodeUserRecord(record, raw);
  Put(board_dir / "user.log", std::string_view(reinterpret_cast<char*>(raw), sizeof raw));
  seed.registered.push_back(olaf);

  Post welcome;
  welcome.tag = "C99-P0001";
  welcome.author = olaf.FullName();
  welcome.to_name = "All";
  welcome.subject = "Subject " + welcome.tag;
  welcome.lines = {"Tag " + welcome.tag + " by " + welcome.author,
                   "Line 2 of " + welcome.tag + ": welcome"};
  welcome.number = 1;
  welcome.completed = true;
  welcome.seeded = true;
  messages::MessageHeader header;
  header.to_id = messages::kNoUserId;
  header.from_id = record.user_id;
  header.to_name = welcome.to_name;
  header.from_name = welcome.author;
  header.subject = welcome.subject;
  header.post_date = header.recv_date = Today();
  header.post_time = header.recv_time = "00:00:02";
  header.number = 1;
  header.first_line = 1;
  unsigned char hdr[messages::kHeaderSize];
  messages::HeaderCodec::Encode(header, hdr);
  Put(board_dir / "main.hdr", std::string_view(reinterpret_cast<char*>(hdr), sizeof hdr));
  std::string text;
  for (const std::string& line : welcome.lines) {
    unsigned char record_text[messages::kTextSize];
    messages::TextCodec::Encode(line, record_text);
    text.append(reinterpret_cast<char*>(record_text), sizeof record_text);
  }
  unsigned char end[messages::kTextSize];
  messages::TextCodec::Encode(messages::kEndOfText, end);
  text.append(reinterpret_cast<char*>(end), sizeof end);
  Put(board_dir / "main.msg", text);
  seed.posts.push_back(welcome);
  return seed;
}

void MakeMaintenanceDue(const std::filesystem::path& board_dir) {
  // Renamed into place: a run starting meanwhile reads the old date or the
  // new one, never half a file.
  Put(board_dir / "optimize.new", "01-01-1990\r\n");
  std::filesystem::rename(board_dir / "optimize.new", board_dir / "optimize.log");
}

LineSet::LineSet(std::filesystem::path board_dir, std::filesystem::path log_dir, int lines,
                 std::string veko_binary, std::vector<std::string> environment, bool numbered)
    : board_dir_(std::move(board_dir)),
      log_dir_(std::move(log_dir)),
      veko_(std::move(veko_binary)),
      environment_(std::move(environment)),
      numbered_(numbered) {
  environment_.insert(environment_.begin(), {"TERM=xterm", "LC_ALL=C.UTF-8", "LISTEN_FDS=1"});
  for (int i = 0; i < lines; ++i) {
    lines_.push_back(std::make_unique<Line>());
    lines_.back()->number = i + 1;
  }
}

LineSet::~LineSet() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    for (auto& line : lines_) {
      if (line->pid > 0) kill(-line->pid, SIGKILL);
    }
  }
  for (auto& line : lines_) {
    if (line->loop.joinable()) line->loop.join();
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  for (auto& line : lines_) {
    if (line->reader.joinable()) line->reader.join();
    for (int fd : {line->listener, line->log, line->master, line->slave}) {
      if (fd >= 0) close(fd);
    }
  }
}

bool LineSet::Start(std::string* error) {
  std::filesystem::create_directories(log_dir_);
  for (auto& line : lines_) {
    const std::string name = "line " + std::to_string(line->number) + ": ";
    line->listener = Listen(&line->port);
    const std::string log = (log_dir_ / ("line-" + std::to_string(line->number) + ".log")).string();
    line->log = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (line->listener < 0 || line->log < 0) {
      *error = name + std::strerror(errno);
      return false;
    }
    platform::TerminalPair console;
    if (!platform::OpenTerminalPair(25, 80, &console, error)) {
      *error = name + *error;
      return false;
    }
    line->master = console.master;
    line->slave = console.slave;  // held open between runs: the console stays
  }
  for (auto& line : lines_) {
    line->reader = std::thread([this, &line] { Read(*line); });
    line->loop = std::thread([this, &line] { Loop(*line); });
  }
  return true;
}

void LineSet::Loop(Line& line) {
  for (;;) {
    int pid;
    {
      // Started under the lock, so that no run begins once Stop has begun.
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) break;
      std::vector<std::string> command = {veko_, "/RU", "/SH"};
      if (numbered_) command.push_back("/LI:" + std::to_string(line.number));
      pid = SpawnProgram(command, board_dir_.string(), environment_, line.slave, line.slave,
                         line.slave, line.listener);
      line.pid = pid;
      line.ready = false;
      if (pid < 0) {
        ends_.push_back({line.number, -1, false});
        break;
      }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const int code = ExitStatus(status);
    bool stopping;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      line.pid = -1;
      line.ready = false;
      ends_.push_back({line.number, code, line.stopped});
      stopping = stopping_;
    }
    changed_.notify_all();
    // As the loader does after a run that ended badly: a pause, so that a
    // board that cannot start does not spin (shorter than the loader's).
    if (code != 0 && !stopping) std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
}

void LineSet::Read(Line& line) {
  constexpr std::string_view kReady = "Local (CR), Quit (ESC)";
  constexpr std::string_view kLockQuestion = "file locked:  try again (y/N)?";
  std::string seen;  // the console's latest output, searched for the texts above
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (closing_) return;
    }
    pollfd p{line.master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[65536];
    const ssize_t n = read(line.master, buffer, sizeof buffer);
    if (n <= 0) continue;
    (void)!write(line.log, buffer, static_cast<std::size_t>(n));
    seen.append(buffer, static_cast<std::size_t>(n));
    if (const std::size_t at = seen.find(kLockQuestion); at != std::string::npos) {
      // Asked of the SysOp, who is not there: it would hold the line for
      // good. Counted, and answered as he would.
      seen.erase(0, at + kLockQuestion.size());
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ++console_questions_;
      }
      (void)!write(line.master, "y\r", 2);
    }
    if (const std::size_t at = seen.find(kReady); at != std::string::npos) {
      seen.erase(0, at + kReady.size());
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (line.pid > 0) line.ready = true;
      }
      changed_.notify_all();
    }
    const std::size_t keep = std::max(kReady.size(), kLockQuestion.size());
    if (seen.size() > keep) seen.erase(0, seen.size() - keep);
  }
}

int LineSet::Dial(int caller, double seconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(seconds));
  for (;;) {
    for (int k = 0; k < lines(); ++k) {
      Line& line = *lines_[static_cast<std::size_t>((caller + k) % lines())];
      if (line.ready) {
        line.ready = false;  // this caller's: the next one waits for another line
        return line.port;
      }
    }
    if (changed_.wait_until(lock, until) == std::cv_status::timeout) return -1;
  }
}

int LineSet::LineOf(int port) const {
  for (const auto& line : lines_) {
    if (line->port == port) return line->number;
  }
  return -1;
}

void LineSet::StopLine(Line& line) {
  std::unique_lock<std::mutex> lock(mutex_);
  // A run may still be starting, or maintaining the board.
  changed_.wait_for(lock, std::chrono::seconds(60), [&] { return line.ready || line.pid < 0; });
  if (line.pid > 0 && line.ready) {
    line.stopped = true;
    (void)!write(line.master, "\x1b", 1);  // Quit at the READY menu
  }
  if (!changed_.wait_for(lock, std::chrono::seconds(30), [&] { return line.pid < 0; })) {
    line.stopped = true;
    kill(-line.pid, SIGKILL);
  }
}

void LineSet::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  std::vector<std::thread> stoppers;
  for (auto& line : lines_) stoppers.emplace_back([this, &line] { StopLine(*line); });
  for (std::thread& t : stoppers) t.join();
  for (auto& line : lines_) {
    if (line->loop.joinable()) line->loop.join();
  }
}

int LineSet::console_questions() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return console_questions_;
}

std::vector<RunEnd> LineSet::ends() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ends_;
}

std::string LineSet::SanitizerReports() const {
  std::string reports;
  for (const auto& line : lines_) {
    std::istringstream log(Slurp(log_dir_ / ("line-" + std::to_string(line->number) + ".log")));
    std::string text;
    while (std::getline(log, text)) {
      if (text.find("Sanitizer") != std::string::npos ||
          text.find("runtime error:") != std::string::npos) {
        if (reports.size() < 4000)
          reports += "line " + std::to_string(line->number) + ": " + text + "\n";
      }
    }
  }
  return reports;
}

}  // namespace several_lines
