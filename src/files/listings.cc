#include "files/listings.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

#include "core/board.h"
#include "files/areas.h"
#include "io/date_check.h"
#include "io/display_file.h"
#include "io/menu.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "io/prompts.h"
#include "logs/node_log.h"
#include "store/shared_text.h"
#include "store/text_file.h"
#include "text/dates.h"
#include "text/text.h"
#include "users/user_record.h"

namespace files {

namespace {

constexpr int kListingWidth = 78;
constexpr int kSizeWidth = 10;

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The scan over all areas that FIND and NEW share: the area in hand first,
// then every other admitted area in FILES.INI order. Each line without "~"
// that passes `matches` is shown. The current area is left as it was.
void SearchAreas(core::Board& board, int start_level, const std::string& name,
                 const std::string& path, const std::function<bool(std::string_view)>& matches) {
  long long total = 0;
  int line_counter = 1;
  const AreaSeen start{name, path};
  io::Keys keys;  // what the last poll or More prompt left
  auto search = [&](const AreaSeen& area) {
    if (total == 0) line_counter = 1;
    line_counter += 3;
    io::Out(board, "");
    io::Out(board, "Searching " + text::Upper(area.name));
    const std::string listing = area.path + "files.lst";
    if (store::FileExists(board, listing)) {
      platform::TextFile file = store::OpenTextFile(board, listing, store::OpenMode::kInput);
      int in_area = 0;
      std::string line;
      while (file.is_open() && file.ReadLine(line)) {
        keys = io::PollKey(board, false);
        if (keys.abort) break;
        if (Contains(line, "~") || !matches(line)) continue;
        ++total;
        if (++in_area == 1) io::Out(board, "");
        io::Out(board, line);
        keys = io::MorePrompt(board, line_counter, false);
      }
    }
    return !keys.abort;
  };
  // Each area once, however often FILES.INI or the skipped protected areas
  // bring it.
  std::set<AreaSeen> seen{start};
  if (search(start)) {
    WalkAreas(board, start_level,
              [&](const AreaSeen& area) { return !seen.insert(area).second || search(area); });
  }
  if (!keys.abort) {
    line_counter += 6;
    io::MorePrompt(board, line_counter, false);
  }
  io::Out(board, "");
  io::Out(board, text::NumStr(total) + " match(s) found~n");
}

}  // namespace

std::vector<std::string> ListingHeader() {
  return {"", std::string(kListingWidth, '='),
          text::LeftJustify("Filename.Ext      Size     Date  Description", kListingWidth),
          std::string(kListingWidth, '=')};
}

std::string EntryLine(std::string_view file_name, std::int64_t size, std::string_view date,
                      std::string_view description) {
  // Ten digits or more no longer leave the sign blank; none is ever cut off.
  std::string size_text = text::BlankNum(size);
  if (size_text.size() > kSizeWidth) size_text = text::NumStr(size);
  if (size_text.size() < kSizeWidth) size_text = text::RightJustify(size_text, kSizeWidth);
  return text::LeftJustify(file_name, 12) + size_text + " " + std::string(date) + "  " +
         std::string(description);
}

void AppendToListing(core::Board& board, const std::string& directory,
                     const std::vector<std::string>& lines) {
  auto text_of = [](const std::vector<std::string>& of) {
    std::string text;
    for (const std::string& line : of) text += line + "\r\n";
    return text;
  };
  const int error = store::AppendShared(store::TextFilesOf(board), directory + "files.lst",
                                        text_of(lines), text_of(ListingHeader()));
  if (error != 0) store::FailedOpen(board, error);
}

void ListFiles(core::Board& board, std::string_view title, std::string_view path) {
  if (path.empty()) {
    io::Out(board, "");
    io::Out(board, "Can't LIST files - Please select an AREA first");
    return;
  }
  const std::string listing = std::string(path) + "files.lst";
  if (!store::FileExists(board, listing)) {
    io::Out(board, "");
    io::Out(board, "No files available to LIST in this area - Why not UPLOAD one?");
    return;
  }
  io::Out(board, "");
  io::Out(board, "Listing " + text::Upper(title) + "~n");
  io::ShowDisplayFile(board, "", listing, true, 5);
}

void FindFiles(core::Board& board, int start_level, const std::string& name,
               const std::string& path) {
  if (path.empty()) {
    io::Out(board, "");
    io::Out(board, "Can't FIND files - Please select an AREA first");
    return;
  }
  const io::Picker picker{"FIND", "Enter text to search for", 65,
                          [&] { ListFiles(board, name, path); },
                          [&](const io::Reply& reply) {
                            SearchForText(board, start_level, name, path, reply.typed);
                            return false;  // another search until the caller quits
                          }};
  io::RunPicker(board, picker);
}

void SearchForText(core::Board& board, int start_level, const std::string& name,
                   const std::string& path, std::string_view text) {
  io::Out(board, "");
  io::Out(board, "Searching for [ " + std::string(text) + " ]~n");
  const std::string wanted = text::Upper(text);
  SearchAreas(board, start_level, name, path,
              [&](std::string_view line) { return Contains(text::Upper(line), wanted); });
}

bool UploadedOnOrAfter(std::string_view line, std::string_view start_date) {
  if (line.size() < 24) return false;
  std::string date(line.substr(23, 8));
  date.erase(0, std::min(date.find_first_not_of(' '), date.size()));
  if (date.size() < 8) date = "0" + date;
  if (date.size() < 6 || date[2] != '-' || date[5] != '-') return false;
  return text::DateOnOrAfter(date, start_date);
}

void NewFiles(core::Board& board, int start_level, const std::string& name,
              const std::string& path) {
  if (path.empty()) {
    io::Out(board, "");
    io::Out(board, "Can't display NEW files - Please select an AREA first");
    return;
  }
  std::string start;
  bool listed = false;
  const io::Menu menu{"NEW",
                      {
                          io::Command::Number("Enter date to begin search at (MM-DD-YY)",
                                              [&](const io::Reply& reply) { start = reply.typed; }),
                          {"Since last on",
                           [&](auto&) {
                             const std::string& last_on = board.call.last_on;
                             start =
                                 last_on == "Today" || last_on.size() < 8
                                     ? "01-01-80"
                                     : last_on.substr(0, 6) + last_on.substr(last_on.size() - 2);
                           },
                           io::Command::Role::kDefault},
                          {"List",
                           [&](auto&) {
                             ListFiles(board, name, path);
                             listed = true;
                           }},
                          {"Quit", {}, io::Command::Role::kQuit},
                      },
                      9};
  for (;;) {
    listed = false;
    const io::MenuChoice choice = io::RunMenu(board, menu);
    if (choice.quit()) return;
    if (listed) continue;
    if (choice.command == nullptr) start = choice.reply.typed;  // a date that is no number
    const std::optional<std::string> checked = io::CheckDate(board, start);
    if (!checked) continue;
    start = *checked;
    io::Out(board, "");
    io::Out(board, "Searching for files uploaded on or after " + start + "~n");
    SearchAreas(board, start_level, name, path,
                [&](std::string_view line) { return UploadedOnOrAfter(line, start); });
  }
}

void FileStatistics(core::Board& board, bool log_it, int system_ratio) {
  const core::UserRecord& user = board.call.user;
  io::Out(board, "");
  io::Out(board, "   Total downloads: " + text::BlankNum(user.downloads));
  io::Out(board, "     Total uploads: " + text::BlankNum(user.uploads));
  io::Out(board, "System DL/UL ratio: " + text::BlankNum(system_ratio) + ":1");
  io::Out(board, "  Your DL/UL ratio: " + text::BlankNum(users::UserRatio(user)) + ":1");
  if (log_it) logs::WriteNodeLog(board, "Displayed FILE STATISTICS");
}

}  // namespace files
