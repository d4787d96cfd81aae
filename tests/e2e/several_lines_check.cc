#include "several_lines_check.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "core/run_control.h"
#include "messages/current_group.h"
#include "messages/group_files.h"
#include "users/user_file.h"
#include "users/user_index.h"

namespace several_lines {

namespace {

namespace fs = std::filesystem;

constexpr int kSamplesPerKind = 4;
constexpr int kMostTextLines = 60;  // more than any post has: a text without its end is damaged

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return text;
}

// The entry of `directory` named `name` in any case, as the board looks it up.
fs::path Find(const fs::path& directory, const std::string& name) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(directory, error)) {
    if (Upper(entry.path().filename().string()) == Upper(name)) return entry.path();
  }
  return directory / name;
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> TextLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::istringstream in(bytes);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string TagOf(const std::string& first_line) {
  static const std::regex tag("^Tag (C\\d\\d-[A-Z]\\d{4}) by ");
  std::smatch m;
  return std::regex_search(first_line, m, tag) ? std::string(m[1]) : std::string();
}

// A stored message: its header and its text as the records hold them.
struct Stored {
  int record = 0;
  messages::MessageHeader header;
  std::vector<std::string> lines;
  bool ended = false;  // its end-of-text record was found
};

class Checker {
 public:
  Checker(const fs::path& board_dir, const Journal& journal) : dir_(board_dir), journal_(journal) {}

  Findings Run() {
    Count();
    CheckUsers();
    CheckMessages();
    CheckPointers();
    CheckNotices();
    CheckCallLog();
    CheckNodeLog();
    CheckListing();
    return f_;
  }

 private:
  void Problem(const std::string& kind, const std::string& text) {
    if (++samples_[kind] <= kSamplesPerKind) f_.problems.push_back(kind + ": " + text);
  }

  void Count() {
    for (const Call& c : journal_.calls) {
      if (c.answered) ++f_.calls;
      if (!c.completed) ++f_.calls_cut_short;
      f_.lock_questions += c.lock_questions;
      f_.errors_shown += static_cast<int>(c.errors.size());
      f_.addressees_missing += c.addressees_missing;
      if (!c.trouble.empty())
        Problem("call cut short",
                "line " + std::to_string(c.line) + ", " + c.person + ": " + c.trouble);
    }
    std::map<std::int32_t, int> caller_numbers;
    for (const Call& c : journal_.calls) {
      if (c.caller_number > 0) ++caller_numbers[c.caller_number];
    }
    for (const auto& [number, calls] : caller_numbers) {
      if (calls > 1) {
        ++f_.caller_numbers_twice;
        Problem("caller number told to more than one call", "#" + std::to_string(number));
      }
    }
    f_.registrations = static_cast<int>(journal_.registered.size());
    for (const Post& p : journal_.posts) {
      if (p.seeded) continue;
      ++f_.posts;
      if (p.kind == PostKind::kReply) ++f_.replies;
      if (p.kind == PostKind::kPrivate) ++f_.mails;
    }
    for (const Upload& u : journal_.uploads) {
      if (u.sent) ++f_.uploads;
    }
    std::vector<double> waits = journal_.waits;
    std::sort(waits.begin(), waits.end());
    if (!waits.empty()) {
      f_.slowest_wait = waits.back();
      f_.median_wait = waits[waits.size() / 2];
    }
    for (double w : journal_.answer_waits) f_.slowest_answer = std::max(f_.slowest_answer, w);
    for (double w : journal_.logon_waits) f_.slowest_logon = std::max(f_.slowest_logon, w);
  }

  void CheckUsers() {
    const fs::path path = Find(dir_, "user.log");
    if (!fs::exists(path)) {
      f_.users_lost = f_.registrations;
      return;
    }
    if (fs::file_size(path) % users::kUserRecordSize != 0) {
      ++f_.user_records_damaged;
      Problem("USER.LOG", "its length is no whole number of records");
    }
    const users::UserLog log = users::UserLog::Open(path, false);
    const fs::path index_path = Find(dir_, "index.log");
    const users::UserIndex index =
        fs::exists(index_path) ? users::ParseUserIndex(Slurp(index_path)) : users::WholeFileIndex();
    std::map<std::string, std::vector<int>> active;
    std::set<std::string> known;
    for (const Person& p : journal_.registered) known.insert(p.FullName());
    for (const Person& p : journal_.abandoned) known.insert(p.FullName());
    for (int n = 1; n <= log.count(); ++n) {
      const core::UserRecord r = log.Read(n);
      const std::string name = r.first_name + " " + r.last_name;
      if (r.version != 2 || !known.count(name)) {
        ++f_.user_records_damaged;
        Problem("USER.LOG", "record " + std::to_string(n) + " holds [" + name + "], version " +
                                std::to_string(r.version));
        continue;
      }
      if (r.deleted == 0) active[name].push_back(n);
    }
    for (const Person& p : journal_.registered) {
      const std::vector<int>& records = active[p.FullName()];
      if (records.empty()) {
        ++f_.users_lost;
        Problem("user lost", p.FullName());
        continue;
      }
      if (records.size() > 1) {
        ++f_.users_twice;
        Problem("user stored more than once", p.FullName());
      }
      const users::FoundUser found =
          users::SearchUserLog(log, index, p.first, p.last, p.password, {});
      if (found.number == 0) {
        ++f_.users_unfindable;
        Problem("user not found by the log-in search",
                p.FullName() + " at record " + std::to_string(records.front()));
      }
    }
    for (const Person& p : journal_.abandoned) {
      if (active[p.FullName()].size() > 1) {
        ++f_.users_twice;
        Problem("user stored more than once", p.FullName());
      }
    }
  }

  void ReadGroup() {
    const fs::path hdr = Find(dir_, "main.hdr"), msg = Find(dir_, "main.msg");
    if (!fs::exists(hdr) || !fs::exists(msg)) return;
    const messages::HeaderLog headers = messages::HeaderLog::Open(hdr, false);
    const messages::TextLog text = messages::TextLog::Open(msg, false);
    for (int i = 1; i <= headers.count(); ++i) {
      Stored s;
      s.record = i;
      s.header = headers.Read(i);
      for (int line = s.header.first_line; line >= 1 && line <= text.count(); ++line) {
        const std::string t = text.Read(line);
        if (messages::IsEndOfText(t)) {
          s.ended = true;
          break;
        }
        if (static_cast<int>(s.lines.size()) == kMostTextLines) break;
        s.lines.push_back(t);
      }
      stored_.push_back(std::move(s));
    }
  }

  void CheckMessages() {
    ReadGroup();
    std::map<std::string, std::vector<const Stored*>> by_tag;
    for (std::size_t i = 0; i < stored_.size(); ++i) {
      const Stored& s = stored_[i];
      by_number_.emplace(s.header.number, &s);
      if (s.header.number != stored_.front().header.number + static_cast<std::int32_t>(i)) {
        ++f_.numbers_out_of_order;
        Problem("numbers out of order", "record " + std::to_string(s.record) + " holds #" +
                                            std::to_string(s.header.number));
      }
      const std::string tag = s.lines.empty() ? "" : TagOf(s.lines.front());
      if (!tag.empty()) by_tag[tag].push_back(&s);
    }
    std::set<std::string> sent;
    for (const Post& p : journal_.posts) sent.insert(p.tag);
    for (const Post& p : journal_.unconfirmed) sent.insert(p.tag);
    for (const Stored& s : stored_) {
      const std::string tag = s.lines.empty() ? "" : TagOf(s.lines.front());
      if (!sent.count(tag)) {
        ++f_.headers_unknown;
        Problem("header of no post", "record " + std::to_string(s.record) + " #" +
                                         std::to_string(s.header.number) + " [" +
                                         (s.lines.empty() ? "" : s.lines.front()) + "]");
      }
    }

    std::map<std::int32_t, int> told;
    for (const Post& p : journal_.posts) ++told[p.number];
    for (const auto& [number, posts] : told) {
      if (posts > 1) {
        ++f_.numbers_told_twice;
        Problem("number told to more than one post",
                "#" + std::to_string(number) + " to " + std::to_string(posts) + " posts");
      }
    }

    for (const Post& p : journal_.posts) {
      const auto found = by_tag.find(p.tag);
      if (found == by_tag.end()) {
        ++f_.posts_lost;
        Problem("post lost", p.tag + ", told #" + std::to_string(p.number));
        continue;
      }
      if (found->second.size() > 1) {
        ++f_.posts_twice;
        Problem("post stored more than once", p.tag);
      }
      const Stored& s = *found->second.front();
      if (s.header.number != p.number) {
        ++f_.numbers_wrong;
        Problem("post under another number", p.tag + " told #" + std::to_string(p.number) +
                                                 ", stored #" + std::to_string(s.header.number));
      }
      const std::string damage = Damage(p, s);
      if (!damage.empty()) {
        ++f_.texts_damaged;
        Problem("damaged post", p.tag + ": " + damage);
      }
    }

    // Replies: a message's count against the replies made to it, those whose
    // end the caller did not see allowed either way.
    std::map<std::string, int> certain, uncertain;
    for (const Post& p : journal_.posts) {
      if (p.kind == PostKind::kReply) ++(p.completed ? certain : uncertain)[p.reply_to_tag];
    }
    for (const Post& p : journal_.unconfirmed) {
      if (p.kind == PostKind::kReply) ++uncertain[p.reply_to_tag];
    }
    for (const auto& [tag, stored] : by_tag) {
      const int replies = stored.front()->header.replies;
      if (replies < certain[tag] || replies > certain[tag] + uncertain[tag]) {
        ++f_.replies_miscounted;
        Problem("replies miscounted", tag + " counts " + std::to_string(replies) + ", got " +
                                          std::to_string(certain[tag]));
      }
    }
  }

  // What differs between a post as sent and as stored; empty when nothing.
  std::string Damage(const Post& p, const Stored& s) const {
    const messages::MessageHeader& h = s.header;
    if (!s.ended) return "its text has no end";
    if (s.lines != p.lines) return "text [" + (s.lines.empty() ? "" : s.lines.back()) + "]";
    if (h.from_name != p.author) return "from [" + h.from_name + "]";
    if (h.is_private != (p.kind == PostKind::kPrivate)) return "private flag";
    if (h.subject != p.subject || h.to_name != p.to_name) {
      return "to [" + h.to_name + "] re [" + h.subject + "]";
    }
    if ((h.reply_to != 0) != (p.kind == PostKind::kReply))
      return "reply-to #" + std::to_string(h.reply_to);
    return "";
  }

  void CheckPointers() {
    const fs::path path = Find(dir_, "main.ptr");
    if (!fs::exists(path)) return;
    const messages::PointerLog log = messages::PointerLog::Open(path, false);
    std::map<std::string, int> records;
    for (int n = 1; n <= log.count(); ++n) ++records[log.Read(n).user_id];
    for (const auto& [id, count] : records) {
      if (count > 1) {
        ++f_.pointers_twice;
        Problem("pointer records of one user", id + ": " + std::to_string(count));
      }
    }
  }

  // One mail-waiting file: each notice must name its own message.
  void CheckNoticeFile(const fs::path& path, std::set<std::string>& stored_tags) {
    const std::string id = Upper(path.stem().string());
    const std::vector<std::string> lines = TextLines(Slurp(path));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind("Group:  ", 0) != 0) continue;
      // Group, No, From, [Re], Date, an empty line, the opening lines.
      std::int32_t number = -1;
      std::string tag;
      std::size_t j = i + 1;
      if (j < lines.size() && lines[j].rfind("   No: ", 0) == 0)
        number = std::atoi(lines[j].c_str() + 7);
      while (j < lines.size() && lines[j].rfind(" Date:  ", 0) != 0 && j < i + 6) ++j;
      if (j + 2 < lines.size() && lines[j + 1].empty()) tag = TagOf(lines[j + 2]);
      const auto message = by_number_.find(number);
      const bool own = message != by_number_.end() && !tag.empty() &&
                       !message->second->lines.empty() &&
                       TagOf(message->second->lines.front()) == tag &&
                       Upper(message->second->header.to_id) == id;
      if (!own) {
        ++f_.notices_wrong;
        Problem("notice naming another message", path.filename().string() + ": #" +
                                                     std::to_string(number) + " for " +
                                                     (tag.empty() ? "[no tag]" : tag));
      }
      if (!tag.empty()) stored_tags.insert(id + " " + tag);
    }
  }

  void CheckNotices() {
    std::set<std::string> stored_tags;  // "ID TAG" of every notice stored
    const fs::path waiting = Find(dir_, "waiting");
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(waiting, error)) {
      if (Upper(entry.path().extension().string()) == ".WTG")
        CheckNoticeFile(entry.path(), stored_tags);
    }
    std::set<std::string> shown;  // "NAME TAG" of every notice an addressee saw
    for (const Call& c : journal_.calls) {
      for (const Notice& n : c.notices) shown.insert(c.person + " " + n.tag);
    }
    std::map<std::string, std::string> id_of;  // a stored user's id by name
    if (fs::exists(Find(dir_, "user.log"))) {
      const users::UserLog log = users::UserLog::Open(Find(dir_, "user.log"), false);
      for (int n = 1; n <= log.count(); ++n) {
        const core::UserRecord r = log.Read(n);
        if (r.deleted == 0) id_of.emplace(r.first_name + " " + r.last_name, Upper(r.user_id));
      }
    }
    for (const Post& p : journal_.posts) {
      if (p.kind != PostKind::kPrivate) continue;
      if (shown.count(p.to_name + " " + p.tag)) continue;
      std::string id = id_of[p.to_name];
      for (const Stored& s : stored_) {
        if (!s.lines.empty() && TagOf(s.lines.front()) == p.tag) id = Upper(s.header.to_id);
      }
      if (!stored_tags.count(id + " " + p.tag)) {
        ++f_.notices_lost;
        Problem("mail notice lost", p.tag + " to " + p.to_name);
      }
    }
  }

  void CheckCallLog() {
    std::istringstream in(Slurp(Find(dir_, "call.log")));
    in >> f_.call_log;
    if (f_.call_log != f_.calls) {
      Problem("CALL.LOG",
              std::to_string(f_.call_log) + " for " + std::to_string(f_.calls) + " calls");
    }
  }

  // A line's NODE.LOG and the full ones put aside as NODE.001, NODE.002,
  // ..., oldest first, in `folder` (the board directory for line 1, LINEn
  // for a numbered line n).
  static std::vector<fs::path> NodeLogsIn(const fs::path& folder) {
    std::vector<fs::path> logs;
    for (int n = 1; n <= 999; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "node.%03d", n);
      if (!fs::exists(Find(folder, name))) break;
      logs.push_back(Find(folder, name));
    }
    logs.push_back(Find(folder, "node.log"));
    return logs;
  }

  void CheckNodeLog() {
    std::vector<std::vector<fs::path>> lines = {NodeLogsIn(dir_)};
    for (int n = 2; n <= 16; ++n) {
      const fs::path folder = Find(dir_, "line" + std::to_string(n));
      if (fs::is_directory(folder)) lines.push_back(NodeLogsIn(folder));
    }
    std::set<std::string> records;
    // What only a call writes; none of it may stand between the lines that
    // open and close a maintenance run (NODE.LOG is written at once here).
    const char* const kCallRecords[] = {
        "RING:",        "CONNECT ", "LOGGED IN as:", "Logged off on ", "*** Posted message ***",
        "READ messages"};
    for (const std::vector<fs::path>& logs : lines) {
      bool maintaining = false;
      // Here every run serves one call (RING: in NODE.LOG) and ends with it
      // ("Run completed"); the runs quit at READY come after the last call.
      // So the calls on line when a maintenance starts are the RINGs so far
      // less the runs completed (all of them while the lines share one
      // NODE.LOG; a numbered line's own only).
      int rings = 0, completed = 0;
      for (const fs::path& log : logs) {
        const std::string bytes = Slurp(log);
        for (std::size_t at = 0; at + 80 <= bytes.size(); at += 80) {
          std::string record = bytes.substr(at, 80);
          record.erase(record.find_last_not_of(' ') + 1);
          if (record.rfind("RING:", 0) == 0) ++rings;
          if (record.rfind("Run completed on ", 0) == 0) ++completed;
          if (record == "OFF LINE:  Optimizing system") {
            ++f_.maintenance_runs;
            maintaining = true;
            if (rings > completed) {
              f_.maintenance_beside_calls += rings - completed;
              Problem("maintenance beside a call",
                      std::to_string(rings - completed) + " call(s) on line as it began");
            }
          } else if (record == "ON LINE:  Optimization complete") {
            maintaining = false;
          } else if (maintaining) {
            for (const char* call : kCallRecords) {
              if (record.rfind(call, 0) != 0) continue;
              ++f_.maintenance_beside_calls;
              Problem("maintenance beside a call", record);
            }
          }
          records.insert(std::move(record));
        }
      }
    }
    auto expect = [&](const std::string& line, const std::string& what) {
      ++f_.node_lines_expected;
      if (records.count(line.substr(0, 80))) return;
      ++f_.node_lines_lost;
      Problem("NODE.LOG line lost", what + ": [" + line + "]");
    };
    for (const Call& c : journal_.calls) {
      if (c.logged_on || c.not_found) {
        const std::size_t blank = c.person.find(' ');
        expect("LOGGED IN as:  [ " + c.person.substr(0, blank) + " " + c.person.substr(blank + 1) +
                   " ]",
               "log-in");
      }
    }
    for (const Post& p : journal_.posts) {
      if (!p.seeded) expect(messages::Shown(p.lines.front()), "post " + p.tag);
    }
    for (const Upload& u : journal_.uploads) {
      if (!u.thanked) continue;
      ++f_.node_lines_expected;
      const bool found = std::any_of(records.begin(), records.end(), [&](const std::string& r) {
        return r.rfind(u.file_name + " ", 0) == 0 && r.find(u.description) != std::string::npos;
      });
      if (!found) {
        ++f_.node_lines_lost;
        Problem("NODE.LOG line lost", "upload entry " + u.file_name);
      }
    }
  }

  void CheckListing() {
    const fs::path area = Find(dir_, "files");
    const std::vector<std::string> lines = TextLines(Slurp(Find(area, "files.lst")));
    std::set<std::string> names = {"README.TXT"};
    for (const Upload& u : journal_.uploads) names.insert(u.file_name);
    for (const std::string& line : lines) {
      const std::string name = line.substr(0, line.find(' '));
      if (line.rfind("~ ", 0) == 0 || names.count(name)) continue;
      ++f_.listing_damaged;
      Problem("FILES.LST", "[" + line + "]");
    }
    for (const Upload& u : journal_.uploads) {
      if (!u.sent) continue;
      std::vector<std::size_t> at;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(u.file_name + " ", 0) == 0) at.push_back(i);
      }
      std::string why;
      if (!u.thanked) {
        why = "the board did not take it";
      } else if (at.size() != 1) {
        why = "listed " + std::to_string(at.size()) + " times";
      } else if (at.front() == 0 || lines[at.front() - 1] != "~ " + u.uploader) {
        why = "listed without its uploader";
      } else if (lines[at.front()].find(u.description) == std::string::npos) {
        why = "listed as [" + lines[at.front()] + "]";
      } else if (Slurp(Find(area, u.file_name)) != u.bytes) {
        why = "stored with other bytes";
      }
      if (!why.empty()) {
        ++f_.uploads_lost;
        Problem("upload lost", u.file_name + ": " + why);
      }
    }
  }

  const fs::path dir_;
  const Journal& journal_;
  Findings f_;
  std::map<std::string, int> samples_;
  std::vector<Stored> stored_;
  std::multimap<std::int32_t, const Stored*> by_number_;
};

std::string Share(int part, int whole) {
  if (part == 0 || whole == 0) return std::to_string(part);
  return std::to_string(part) + " (" + std::to_string((part * 100 + whole / 2) / whole) + "%)";
}

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", s);
  return text;
}

}  // namespace

Journal Merge(std::vector<Journal> journals) {
  Journal all;
  for (Journal& j : journals) {
    auto append = [](auto& to, auto& from) {
      to.insert(to.end(), std::make_move_iterator(from.begin()),
                std::make_move_iterator(from.end()));
    };
    append(all.registered, j.registered);
    append(all.abandoned, j.abandoned);
    append(all.calls, j.calls);
    append(all.posts, j.posts);
    append(all.unconfirmed, j.unconfirmed);
    append(all.uploads, j.uploads);
    append(all.waits, j.waits);
    append(all.answer_waits, j.answer_waits);
    append(all.logon_waits, j.logon_waits);
  }
  return all;
}

Findings Check(const std::filesystem::path& board_dir, const Journal& journal) {
  try {
    return Checker(board_dir, journal).Run();
  } catch (const core::BoardError& error) {
    Findings findings;
    findings.problems.push_back("the board's files could not be read: error " +
                                std::to_string(error.number()));
    return findings;
  }
}

std::string TableHeader() {
  return "| lines | calls | posts | users lost | posts lost | numbers told to more than one post "
         "| damaged texts | CALL.LOG vs calls |\n"
         "|---|---|---|---|---|---|---|---|\n";
}

std::string TableRow(const Findings& f) {
  return "| " + std::to_string(f.lines) + " | " + std::to_string(f.calls) + " | " +
         std::to_string(f.posts) + " | " + std::to_string(f.users_lost + f.users_unfindable) +
         " | " + Share(f.posts_lost, f.posts) + " | " + std::to_string(f.numbers_told_twice) +
         " | " + std::to_string(f.texts_damaged + f.headers_unknown) + " | " +
         std::to_string(f.call_log) + "/" + std::to_string(f.calls) + " |\n";
}

std::string DetailHeader() {
  return "| lines | registered | replies | mails | uploads | users twice | replies miscounted "
         "| notices lost | notices naming another message | uploads lost | caller numbers told "
         "twice "
         "| NODE.LOG lines lost "
         "| maintenance runs | lock questions (caller/console) | errors shown | calls cut short | "
         "posts/s "
         "| median wait (s) | slowest wait (s) | slowest log-on (s) | slowest answer (s) |\n"
         "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
}

std::string DetailRow(const Findings& f) {
  const double per_second = f.seconds > 0 ? f.posts / f.seconds : 0;
  return "| " + std::to_string(f.lines) + " | " + std::to_string(f.registrations) + " | " +
         std::to_string(f.replies) + " | " + std::to_string(f.mails) + " | " +
         std::to_string(f.uploads) + " | " + std::to_string(f.users_twice) + " | " +
         std::to_string(f.replies_miscounted) + " | " + Share(f.notices_lost, f.mails) + " | " +
         std::to_string(f.notices_wrong) + " | " + Share(f.uploads_lost, f.uploads) + " | " +
         std::to_string(f.caller_numbers_twice) + " | " +
         Share(f.node_lines_lost, f.node_lines_expected) + " | " +
         std::to_string(f.maintenance_runs) + " | " + std::to_string(f.lock_questions) + "/" +
         std::to_string(f.console_questions) + " | " + std::to_string(f.errors_shown) + " | " +
         std::to_string(f.calls_cut_short) + " | " + Seconds(per_second) + " | " +
         Seconds(f.median_wait) + " | " + Seconds(f.slowest_wait) + " | " +
         Seconds(f.slowest_logon) + " | " + Seconds(f.slowest_answer) + " |\n";
}

}  // namespace several_lines
