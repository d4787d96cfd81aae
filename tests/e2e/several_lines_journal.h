// What the callers of the several-lines load test were told by the board,
// call by call: who registered, each post's number as the board reported
// it, each reply and the message it answered, the mail notices shown at
// log-on, the uploads. The checker holds the board's stored files against it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace several_lines {

struct Person {
  std::string first, last, password, place;
  std::string FullName() const { return first + " " + last; }
};

enum class PostKind { kPublic, kReply, kPrivate };

struct Post {
  PostKind kind = PostKind::kPublic;
  // The post's own mark, "Tag C03-P0042": it begins the first text line, so
  // the checker finds the post in the group files by its text, whatever
  // number it got.
  std::string tag;
  std::string author;   // full name
  std::string to_name;  // "All" or the addressee's full name
  std::string subject;
  std::vector<std::string> lines;  // as typed, the tag line first
  std::int32_t number = 0;         // "Message # n sent"
  // A reply: the tag of the message shown before Reply was chosen.
  std::string reply_to_tag;
  // The board came back to its menu after the send (a reply's count is
  // raised by then).
  bool completed = false;
  // Stored by the test before the lines started: no caller's, not logged.
  bool seeded = false;
};

// A mail notice as the addressee saw it at log-on.
struct Notice {
  std::int32_t number = 0;
  std::string tag;
};

struct Upload {
  std::string file_name;  // as typed, upper case
  std::string description;
  std::string uploader;  // full name
  std::string bytes;
  bool thanked = false;  // "Thanks for the upload!"
  bool sent = false;     // sz ended with success
};

struct Call {
  int line = -1;
  std::string person;     // full name
  bool answered = false;  // the board asked for the first name
  bool logged_on = false;
  bool registered = false;         // registered in this call ("Logging NEW user")
  bool not_found = false;          // a registered caller was asked "Are you a NEW user"
  std::int32_t caller_number = 0;  // "Caller # n"
  std::vector<Notice> notices;
  bool completed = false;           // logged off as the board asked
  std::string trouble;              // why the call ended early, empty when it did not
  int lock_questions = 0;           // "... file locked:  try again" asked of the caller
  int addressees_missing = 0;       // "... is not a registered user" for a registered caller
  std::vector<std::string> errors;  // error lines the board showed
};

struct Journal {
  std::vector<Person> registered;  // every person the board took as a new user
  // Registrations whose end the caller did not see: stored once or not at all.
  std::vector<Person> abandoned;
  std::vector<Call> calls;
  std::vector<Post> posts;  // the sends the board confirmed
  // Sends the caller made whose confirmation he did not see: stored or not.
  std::vector<Post> unconfirmed;
  std::vector<Upload> uploads;
  // Seconds from a typed answer to the board's next prompt, every one.
  std::vector<double> waits;
  // Seconds from connecting to the first prompt: the line's run starting.
  std::vector<double> answer_waits;
  // Seconds from the password (or the place, registering) to "Granted":
  // the search and the record's write, and the board's own pauses of a
  // second after the banner and another when mail is waiting.
  std::vector<double> logon_waits;
};

}  // namespace several_lines
