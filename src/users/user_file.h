// USER.LOG, the file of 200-byte user records (layout in user_record.h): the
// file open for one operation, its records read, a new user's record added
// and a record changed under the file's locks, and the log-in search.
//
// Several lines of one board directory share the file. Every change is one
// critical section: the lock taken (the record's for a change, the end of
// the file's for a new record), what the change needs read again from the
// file as it is now, the record written, the lock given back. A change
// writes only the fields its caller changed, so that what another line
// stored in the record meanwhile (the SysOp's editor, say) is kept.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "store/record_log.h"
#include "users/user_index.h"
#include "users/user_record.h"

namespace users {

// USER.LOG or USER.BAK as records. Errors reading or writing throw
// core::BoardError.
using UserLog = store::RecordLog<UserRecordCodec>;

// USER.LOG open for one operation and closed when it goes.
class UserFile {
 public:
  // Opens the board file `name`, creating it empty when missing; a name the
  // host cannot use is error 64, other failures their board error.
  static UserFile Open(platform::FileSystem& files, platform::Clock& clock, std::string_view name);

  const UserLog& log() const { return log_; }
  int count() const { return log_.count(); }
  core::UserRecord Read(int number) const { return log_.Read(number); }

  // Adds a new user's record at the end, under the append lock, and returns
  // its number. With the lock held, the records stored since the log-in
  // search looked (past `searched`) are checked for this same user (the
  // names, case-blind, and `typed_password`): when another line has just
  // registered him, that record's number is returned and nothing written.
  // `already` tells which of the two happened.
  int Register(const core::UserRecord& record, std::string_view typed_password, int searched,
               bool& already);

  // Record `number` as the file holds it now, handed to `change`, and
  // written back under the record's lock when `change` returns true; returns
  // the record as the file then holds it. `change` runs with the lock held:
  // it only alters the record.
  core::UserRecord Change(int number, const std::function<bool(core::UserRecord&)>& change);

  // Record `number` as the file holds it now, with every field in which
  // `after` differs from `before` taken from `after`; written back under the
  // record's lock and returned as stored.
  core::UserRecord Update(int number, const core::UserRecord& before,
                          const core::UserRecord& after);

  // The same change for a record whose first initial changed: the record
  // lives on appended at the end (its new number returned in `number`), and
  // its old slot is marked deleted. The new copy is written before the old
  // one is marked, so that a crash between the two leaves the user twice
  // rather than not at all.
  core::UserRecord Move(int& number, const core::UserRecord& before, const core::UserRecord& after);

  void Close() { log_.Close(); }

 private:
  UserFile(UserLog log, platform::Clock& clock) : log_(std::move(log)), clock_(&clock) {}

  UserLog log_;
  platform::Clock* clock_;
};

struct FoundUser {
  int number = 0;  // 0: not found
  // The record holds a plain password, or one with a salt other than the
  // name's: the log-on stores it again, hashed with name_hash's salt.
  bool needs_rehash = false;
  core::UserRecord record;
  // The first hashed password among the records of the name (empty when
  // none): a new account of the name takes its salt (password_hash.h).
  std::string name_hash;
  // The records the search looked through: a registration checks those
  // stored after them (UserFile::Register).
  int searched = 0;
};

// The search itself: the names compared case-blind, the password verified
// for the records whose names match (one digest per salt, and one spent when
// none was computed), all before the steps that `before_each` sees; deleted
// records never match. `before_each` runs before each step and stops the
// search, unsuccessful, by returning false.
// A record without a password (a board's first SysOp can be shipped so) is
// matched by its names alone `at_console`, and never from the line: the
// password typed then becomes his, as an older plain one is rehashed.
FoundUser SearchUserLog(const UserLog& log, const UserIndex& index, std::string_view first,
                        std::string_view last, std::string_view password,
                        const std::function<bool()>& before_each, bool at_console = false);

}  // namespace users
