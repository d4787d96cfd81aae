#include "several_lines_caller.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <regex>
#include <string_view>
#include <thread>

#include "several_lines_client.h"

namespace several_lines {

namespace {

constexpr std::string_view kMainPrompt = "Settings, Info, Quit (ESC)";
constexpr std::string_view kMessagesPrompt = "Pointers, Quit (ESC)";
constexpr std::string_view kReadPrompt = "Capture, Quit (ESC)";
constexpr std::string_view kWritePrompt = "Remind, Quit (ESC)";
constexpr std::string_view kFilesPrompt = "Statistics, Quit (ESC)";
constexpr std::string_view kRuler = "L-------+";
constexpr char kEndOfMessage[] = "\x0b";  // Ctrl-K, the editor's ESC

// First names with every initial, so that the users spread over INDEX.LOG's
// letters; all of four letters, so that no full name is part of another.
constexpr const char* kFirstNames[26] = {"Anna", "Bert", "Cleo", "Dirk", "Emma", "Finn", "Gina",
                                         "Hugo", "Iris", "Jack", "Kate", "Liam", "Mona", "Nils",
                                         "Olga", "Paul", "Quin", "Rosa", "Sven", "Tina", "Ulla",
                                         "Vera", "Walt", "Xena", "Yves", "Zoey"};

// What the board may put in front of any prompt, and the caller's answer.
struct Interjection {
  std::string_view text;
  std::string_view answer;
  bool lock_question;
};
constexpr Interjection kInterjections[] = {
    {"file locked:  try again (y/N)?", "y\r", true},
    {"More (CR), Nonstop (SPACE)", " ", false},
    {"Press any key to continue", "\r", false},
};
constexpr std::string_view kErrorMark = "ERROR:  ";

// One call's dialogue: waits for the board's prompts in order, answers what
// comes in between, and times every wait.
class Session {
 public:
  // What the next wait is for: each kind is timed apart.
  enum class Wait {
    kReply,     // a typed answer to the board's next prompt
    kAnswer,    // a call dialled to the line's first prompt
    kLogOn,     // the log-on, which holds the board's own pauses
    kTransfer,  // the board's end of a protocol: not timed
  };

  Session(TelnetClient& client, Call& call, Journal& journal, double seconds)
      : client_(client), call_(call), journal_(journal), seconds_(seconds) {}

  bool ok() const { return call_.trouble.empty(); }
  std::size_t mark() const { return mark_; }
  // The board's text from `from` to the end of the last match.
  std::string Since(std::size_t from) const {
    return from < mark_ ? client_.text().substr(from, mark_ - from) : "";
  }
  // A new connection: the next wait is the one for the board to answer.
  void Restart() {
    mark_ = 0;
    since_ = SteadySeconds();
    next_wait_ = Wait::kAnswer;
  }
  void NextWaitIs(Wait kind) { next_wait_ = kind; }

  void Type(std::string_view keys) {
    if (!ok()) return;
    client_.Send(keys);
    since_ = SteadySeconds();
  }

  // The index of the first of the prompts to come after the last match, or
  // -1 when the call cannot go on (call.trouble then says why).
  int Await(std::initializer_list<std::string_view> prompts, double seconds = 0) {
    if (!ok()) return -1;
    const double until = SteadySeconds() + (seconds > 0 ? seconds : seconds_);
    for (;;) {
      const Next next = FindNext(prompts);
      if (next.prompt >= 0) {
        mark_ = next.at + next.length;
        Timed();
        return next.prompt;
      }
      if (next.interjection != nullptr) {
        mark_ = next.at + next.length;
        if (next.interjection->lock_question) ++call_.lock_questions;
        Type(next.interjection->answer);
        continue;
      }
      const bool timed_out = SteadySeconds() > until;
      if (next.error) {
        const std::string& text = client_.text();
        const std::size_t end = text.find_first_of("\r\n", next.at);
        if (end != std::string::npos || timed_out || !client_.Pump(20)) {
          const std::string line =
              text.substr(next.at, end == std::string::npos ? 80 : end - next.at);
          call_.errors.push_back(line);
          call_.trouble = "the board reported " + line;
          return -1;
        }
        continue;  // the rest of the error line is on its way
      }
      if (timed_out) return Trouble("no ", prompts, " within the wait");
      if (!client_.Pump(20)) return Trouble("hung up before ", prompts, "");
    }
  }
  bool Expect(std::string_view prompt) { return Await({prompt}) == 0; }

 private:
  // What comes first after the mark: a prompt, an interjection or an error.
  struct Next {
    std::size_t at = std::string::npos, length = 0;
    int prompt = -1;
    const Interjection* interjection = nullptr;
    bool error = false;
  };

  Next FindNext(std::initializer_list<std::string_view> prompts) const {
    const std::string& text = client_.text();
    Next next;
    auto earlier = [&](std::string_view what) {
      const std::size_t at = text.find(what, mark_);
      if (at == std::string::npos || at >= next.at) return false;
      next = Next{at, what.size()};
      return true;
    };
    int index = 0;
    for (std::string_view p : prompts) {
      if (earlier(p)) next.prompt = index;
      ++index;
    }
    for (const Interjection& j : kInterjections) {
      if (earlier(j.text)) next.interjection = &j;
    }
    if (earlier(kErrorMark)) next.error = true;
    return next;
  }

  void Timed() {
    const double now = SteadySeconds();
    switch (next_wait_) {
      case Wait::kReply:
        journal_.waits.push_back(now - since_);
        break;
      case Wait::kAnswer:
        journal_.answer_waits.push_back(now - since_);
        break;
      case Wait::kLogOn:
        journal_.logon_waits.push_back(now - since_);
        break;
      case Wait::kTransfer:
        break;
    }
    next_wait_ = Wait::kReply;
    since_ = now;
  }

  int Trouble(const char* what, std::initializer_list<std::string_view> prompts,
              const char* after) {
    std::string names;
    for (std::string_view p : prompts)
      names += (names.empty() ? "[" : " | [") + std::string(p) + "]";
    const std::string& text = client_.text();
    const std::string tail = text.substr(text.size() > mark_ + 300 ? text.size() - 300 : mark_);
    call_.trouble = what + names + after + " after: " + tail;
    return -1;
  }

  TelnetClient& client_;
  Call& call_;
  Journal& journal_;
  double seconds_;
  Wait next_wait_ = Wait::kReply;
  std::size_t mark_ = 0;
  double since_ = SteadySeconds();
};

std::string Formatted(const char* format, int a, int b) {
  char text[32];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

class Caller {
 public:
  Caller(const CallerOptions& options, Community& community)
      : options_(options), community_(community), random_(options.seed) {}

  Journal Run() {
    while (SteadySeconds() < options_.stop_at) OneCall();
    return std::move(journal_);
  }

 private:
  Person NewPerson() {
    const int serial = ++persons_;
    Person p;
    p.first = kFirstNames[(options_.index * 7 + serial * 3) % 26];
    p.last = Formatted("C%02dN%03d", options_.index, serial);
    p.password = "Pw" + p.last;
    p.place = "Town " + std::to_string(options_.index);
    return p;
  }

  std::string NewTag(char kind) {
    char text[16];
    std::snprintf(text, sizeof text, "C%02d-%c%04d", options_.index, kind, ++posts_);
    return text;
  }

  // The lines of a post: the tag line first, then two to four more.
  std::vector<std::string> Lines(const std::string& tag) {
    std::vector<std::string> lines = {"Tag " + tag + " by " + person_.FullName()};
    const int more = 2 + static_cast<int>(random_() % 3);
    for (int i = 2; i <= more + 1; ++i) {
      lines.push_back("Line " + std::to_string(i) + " of " + tag +
                      ": the quick brown fox jumps over the lazy dog " +
                      std::to_string(random_() % 1000));
    }
    return lines;
  }

  // Every third call, and whenever he has nobody registered, the caller is
  // someone new; else one of the people he registered before.
  void ChoosePerson() {
    if (calls_ % 3 == 0 || mine_.empty()) {
      person_ = NewPerson();
      registered_ = false;
    } else {
      person_ = mine_[random_() % mine_.size()];
      registered_ = true;
    }
  }

  void OneCall() {
    ChoosePerson();
    Call call;
    call.person = person_.FullName();
    TelnetClient client;
    Session s(client, call, journal_, options_.prompt_wait);
    Dial(client, s, call);
    if (s.ok()) LogOn(s, call);
    // A caller's first call does everything once, so that even a short run
    // posts, replies, mails and uploads; later calls reply and mail at
    // random and upload every third time.
    const bool first = calls_ == 0;
    if (s.ok() && call.logged_on) {
      s.Type("m\r");
      if (s.Expect(kMessagesPrompt)) {
        Send(s, call, PostKind::kPublic, std::nullopt);
        if (s.ok() && (first || random_() % 10 < 7)) Reply(s, call);
        if (s.ok() && (first || random_() % 10 < 6)) {
          if (auto addressee = community_.OtherMember(person_.FullName(), random_)) {
            Send(s, call, PostKind::kPrivate, addressee);
          }
        }
        s.Type("q\r");
        s.Expect(kMainPrompt);
      }
      if (s.ok() && !options_.sz.empty() && calls_ % 3 == 0) SendFile(client, s);
      s.Type("q\r");
      s.Expect("Log off (y/N)?");
      s.Type("y\r");
      if (s.Expect("Thanks for calling!")) call.completed = true;
    }
    journal_.calls.push_back(std::move(call));
    ++calls_;
  }

  void Dial(TelnetClient& client, Session& s, Call& call) {
    // The line's next run may still be starting, or maintaining the board.
    const int port = options_.dialer->Dial(options_.index, 120);
    call.line = options_.dialer->LineOf(port);
    if (port < 0) {
      call.trouble = "no line answered";
      return;
    }
    if (!client.Connect(port, 10)) {
      call.trouble = "no connection to line " + std::to_string(call.line);
      return;
    }
    s.Restart();
    const int got = s.Await({"First name:  ", "The line is busy"});
    if (got == 0) call.answered = true;
    if (got == 1) call.trouble = "line " + std::to_string(call.line) + " busy";
  }

  void LogOn(Session& s, Call& call) {
    s.Type(person_.first + "\r");
    s.Expect(" Last name:  ");
    s.Type(person_.last + "\r");
    s.Expect("  Password:  ");
    s.Type(person_.password + "\r");
    const std::size_t from = s.mark();
    s.NextWaitIs(Session::Wait::kLogOn);
    const int got = s.Await({"Are you a NEW user (y/N)?", "Granted"});
    if (got < 0) return;
    if (registered_ && got == 0) {
      // Registered before, and the board no longer knows him.
      call.not_found = true;
      call.trouble = "not found at log-on";
      community_.RemoveMember(person_.FullName());
      std::erase_if(mine_, [&](const Person& p) { return p.FullName() == person_.FullName(); });
      return;
    }
    if (got == 0) {
      s.Type("y\r");
      s.Expect("Calling from (City & State):  ");
      s.Type(person_.place + "\r");
      s.NextWaitIs(Session::Wait::kLogOn);
      if (!s.Expect("Granted")) {
        journal_.abandoned.push_back(person_);
        return;
      }
      call.registered = true;
      registered_ = true;
      mine_.push_back(person_);
      journal_.registered.push_back(person_);
      community_.AddMember(person_);
    }
    call.logged_on = true;
    const std::string shown = s.Since(from);
    static const std::regex caller_number("aller #\\s*(\\d+)");
    static const std::regex notice("   No:\\s*(\\d+)[\\s\\S]*?Tag (C\\d\\d-[A-Z]\\d{4})");
    std::smatch m;
    if (std::regex_search(shown, m, caller_number)) call.caller_number = std::stoi(m[1]);
    for (auto it = std::sregex_iterator(shown.begin(), shown.end(), notice);
         it != std::sregex_iterator(); ++it) {
      call.notices.push_back({std::stoi((*it)[1]), (*it)[2]});
    }
    s.Expect(kMainPrompt);
  }

  // From the MESSAGES prompt (or the READ prompt, for a reply) back to it.
  // A reply names the message's tag, sender and subject as shown.
  void Send(Session& s, Call& call, PostKind kind, const std::optional<Person>& addressee,
            const std::string& reply_to_tag = {}, const std::string& reply_to_name = {},
            const std::string& reply_subject = {}) {
    Post post;
    post.kind = kind;
    post.tag = NewTag(kind == PostKind::kPublic ? 'P' : kind == PostKind::kReply ? 'R' : 'M');
    post.author = person_.FullName();
    post.lines = Lines(post.tag);
    post.reply_to_tag = reply_to_tag;
    if (kind == PostKind::kReply) {
      post.to_name = reply_to_name;
      post.subject = reply_subject;
    }
    const std::string_view back = kind == PostKind::kReply ? kReadPrompt : kMessagesPrompt;
    if (kind == PostKind::kReply) {
      s.Type("r\r");
      const int got = s.Await({kRuler, "Send a reply to yourself (y/N)?", "Can't REPLY"});
      if (got == 1) {
        s.Type("y\r");
        s.Expect(kRuler);
      } else if (got == 2) {
        s.Expect(back);
        return;
      }
    } else {
      post.subject = (kind == PostKind::kPublic ? "Subject " : "Mail ") + post.tag;
      post.to_name = addressee ? addressee->FullName() : "All";
      s.Type("w\r");
      s.Expect("To:  ");
      if (!addressee) {
        s.Type("\r");
      } else if (!Address(s, call, *addressee)) {
        return;
      }
      s.Expect("Re:  ");
      s.Type(post.subject + "\r");
      s.Expect(kRuler);
    }
    std::string typed;
    for (const std::string& line : post.lines) typed += line + "\r";
    s.Type(typed + kEndOfMessage);
    s.Expect(kWritePrompt);
    if (kind == PostKind::kPrivate) {
      s.Type("p\r");
      s.Expect("Message is PRIVATE");
      s.Expect(kWritePrompt);
    }
    s.Type("\r");
    s.Expect("(y/N)?");
    s.Type("y\r");
    // Sent or not, the board may store it from here on.
    if (s.ok()) journal_.unconfirmed.push_back(post);
    s.Expect("Sending message...");
    const std::size_t from = s.mark();
    if (!s.Expect(" sent")) return;
    static const std::regex sent("Message #\\s*(\\d+) sent");
    std::smatch m;
    const std::string told = s.Since(from);
    if (!std::regex_search(told, m, sent)) return;
    journal_.unconfirmed.pop_back();
    post.number = std::stoi(m[1]);
    post.completed = s.Expect(back);
    if (kind != PostKind::kPrivate) community_.AddPost(post.number, post.tag);
    journal_.posts.push_back(std::move(post));
  }

  // At the To: prompt: the addressee found and confirmed; false (back at the
  // MESSAGES prompt) when the board does not know him.
  bool Address(Session& s, Call& call, const Person& addressee) {
    s.Type(addressee.FullName() + "\r");
    for (;;) {
      const std::size_t from = s.mark();
      const int got = s.Await({"Correct (y/N)?", "Send anyway (y/N)?"});
      if (got < 0) return false;
      if (got == 0) {
        const bool right =
            s.Since(from).find("Send to:  " + addressee.FullName()) != std::string::npos;
        s.Type(right ? "y\r" : "n\r");
        if (right) return true;
        continue;
      }
      ++call.addressees_missing;
      s.Type("n\r");
      s.Expect("To:  ");
      s.Type("\x1b");
      s.Expect(kMessagesPrompt);
      return false;
    }
  }

  // From the MESSAGES prompt: READ, the message of a recent public post
  // shown by its number, a reply to it, and back.
  void Reply(Session& s, Call& call) {
    const auto target = community_.RecentPost(random_);
    if (!target) return;
    s.Type("\r");
    if (s.Await({kReadPrompt, kMessagesPrompt}) != 0) return;
    s.Type(std::to_string(target->first) + "\r");
    const std::size_t from = s.mark();
    if (!s.Expect(kReadPrompt)) return;
    const std::string shown = s.Since(from);
    // The message as shown: a reply goes to its sender, about its subject.
    static const std::regex tag("Tag (C\\d\\d-[A-Z]\\d{4})");
    static const std::regex sender("From:  ([^\\r\\n]*)");
    static const std::regex subject("  Re:  ([^\\r\\n]*)");
    std::smatch t, f, r;
    if (std::regex_search(shown, t, tag) && std::regex_search(shown, f, sender) &&
        std::regex_search(shown, r, subject) && shown.find(" is PRIVATE") == std::string::npos &&
        shown.find(" is DELETED") == std::string::npos) {
      Send(s, call, PostKind::kReply, std::nullopt, t[1], f[1], r[1]);
    }
    s.Type("q\r");
    s.Expect(kMessagesPrompt);
  }

  // From the MAIN prompt: FILES, an upload with sz, its description, and back.
  void SendFile(TelnetClient& client, Session& s) {
    Upload upload;
    upload.file_name = Formatted("C%02dU%03d.TXT", options_.index, ++uploads_);
    upload.description = "Load test file " + upload.file_name.substr(0, 7);
    upload.uploader = person_.FullName();
    for (int i = 1; i <= 30; ++i) {
      upload.bytes += "Upload " + upload.file_name + " line " + std::to_string(i) + "\r\n";
    }
    std::ofstream(options_.work_dir / upload.file_name, std::ios::binary) << upload.bytes;
    s.Type("f\r");
    s.Expect(kFilesPrompt);
    s.Type("u\r");
    s.Expect("Make upload private (y/N)?");
    s.Type("n\r");
    s.Expect("Enter file name, Private, List (CR), Quit (ESC)");
    s.Type(upload.file_name + "\r");
    s.Expect("Enter protocol number, List (CR), Quit (ESC)");
    s.Type("1\r");
    if (!s.Expect("UPLOAD IN PROGRESS - Press ^X to Cancel")) return;
    const int status = client.RunDriver({options_.sz, "--binary", "--quiet", upload.file_name},
                                        options_.work_dir.string(), s.mark(), 120);
    upload.sent = status == 0;
    s.NextWaitIs(Session::Wait::kTransfer);
    const int got = s.Await({"Please describe " + upload.file_name + ":  ", "UPLOAD CANCELLED"});
    if (got == 0) {
      s.Type(upload.description + "\r");
      s.Expect("Is this correct (y/N)?");
      s.Type("y\r");
      upload.thanked = s.Expect("Thanks for the upload!");
    }
    journal_.uploads.push_back(upload);
    s.Expect(kFilesPrompt);
    s.Type("q\r");
    s.Expect(kMainPrompt);
  }

  const CallerOptions& options_;
  Community& community_;
  std::mt19937 random_;
  Journal journal_;
  std::vector<Person> mine_;  // the people this caller registered
  Person person_;             // who calls now
  bool registered_ = false;   // the board has taken person_ as a user
  int persons_ = 0, posts_ = 0, uploads_ = 0, calls_ = 0;
};

}  // namespace

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Community::AddMember(const Person& person) {
  std::lock_guard<std::mutex> lock(mutex_);
  members_.push_back(person);
}

void Community::RemoveMember(const std::string& full_name) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(members_, [&](const Person& p) { return p.FullName() == full_name; });
}

std::optional<Person> Community::OtherMember(const std::string& self, std::mt19937& random) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<const Person*> others;
  for (const Person& p : members_) {
    if (p.FullName() != self) others.push_back(&p);
  }
  if (others.empty()) return std::nullopt;
  return *others[random() % others.size()];
}

void Community::AddPost(std::int32_t number, const std::string& tag) {
  std::lock_guard<std::mutex> lock(mutex_);
  posts_.emplace_back(number, tag);
}

std::optional<std::pair<std::int32_t, std::string>> Community::RecentPost(std::mt19937& random) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (posts_.empty()) return std::nullopt;
  const std::size_t recent = std::min<std::size_t>(posts_.size(), 20);
  return posts_[posts_.size() - 1 - random() % recent];
}

Journal RunCaller(const CallerOptions& options, Community& community) {
  return Caller(options, community).Run();
}

}  // namespace several_lines
