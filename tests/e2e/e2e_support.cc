#include "e2e_support.h"

#include <fstream>
#include <random>
#include <set>
#include <sstream>

namespace e2e {

namespace {

constexpr std::size_t kNodeLogRecord = 80;

// Local ports in use, read from a /proc/net/tcp table ("sl local rem st ...",
// the local address as hex "ADDR:PORT").
void AddPortsInUse(const char* table, std::set<int>& ports) {
  std::ifstream in(table);
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local;
    fields >> slot >> local;
    const std::size_t colon = local.rfind(':');
    if (colon == std::string::npos) continue;
    ports.insert(std::stoi(local.substr(colon + 1), nullptr, 16));
  }
}

}  // namespace

BoardDir::BoardDir(std::string_view veko_ini) {
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() / ("veko-e2e-" + std::to_string(random()));
  std::filesystem::create_directories(path_);
  Write("veko.ini", veko_ini);
}

BoardDir::~BoardDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void BoardDir::Write(const std::string& name, std::string_view bytes) const {
  std::ofstream(path_ / name, std::ios::binary) << bytes;
}

std::string BoardDir::Read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool BoardDir::Exists(const std::string& name) const {
  return std::filesystem::exists(path_ / name);
}

std::vector<std::string> NodeLogLines(const std::string& node_log) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at + kNodeLogRecord <= node_log.size(); at += kNodeLogRecord) {
    std::string line = node_log.substr(at, kNodeLogRecord);
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

int FindLine(const std::vector<std::string>& lines, std::string_view text, int from) {
  for (int i = from < 0 ? 0 : from; i < static_cast<int>(lines.size()); ++i) {
    if (lines[i].find(text) != std::string::npos) return i;
  }
  return -1;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

bool OutputCursor::Next(std::string_view text, double seconds) {
  std::size_t found = std::string::npos;
  const bool seen = process_.WaitUntil(
      [&] {
        found = process_.Transcript().find(text, position_);
        return found != std::string::npos;
      },
      seconds);
  if (seen) position_ = found + text.size();
  return seen;
}

testing::AssertionResult OutputCursor::Expect(std::string_view text, double seconds) {
  if (Next(text, seconds)) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "\"" << text << "\" did not follow; the screen:\n"
         << process_.ScreenText()
         << "output after the last match: " << testing::PrintToString(Rest());
}

testing::AssertionResult OutputCursor::Answer(std::string_view prompt, std::string_view keys) {
  testing::AssertionResult shown = Expect(prompt);
  if (shown) process_.Send(keys);
  return shown;
}

std::string OutputCursor::Rest() const {
  const std::string& out = process_.Transcript();
  return position_ < out.size() ? out.substr(position_) : std::string();
}

int CountOf(std::string_view haystack, std::string_view text) {
  int count = 0;
  for (std::size_t at = haystack.find(text); at != std::string_view::npos;
       at = haystack.find(text, at + text.size())) {
    ++count;
  }
  return count;
}

int UnusedTcpPort() {
  std::set<int> in_use;
  AddPortsInUse("/proc/net/tcp", in_use);
  AddPortsInUse("/proc/net/tcp6", in_use);
  std::random_device random;
  std::uniform_int_distribution<int> pick(20000, 32000);
  for (;;) {
    const int port = pick(random);
    if (!in_use.count(port)) return port;
  }
}

}  // namespace e2e
