// Who is on each line of a board of several lines: ONLINE.LOG, one record
// per line, which each line's run keeps up to date and every line reads.
//
// ONLINE.LOG record layout: record n (from 1) lies at byte (n - 1) * 128 and
// belongs to line n; the file is never renamed or rebuilt, only rewritten
// record by record, so a record lock on it always protects what it means to.
//   offset size field
//        0    2 int16  the line's number
//        2    2 flag   somebody is logged on (-1) or nobody (0)
//        4    2 flag   the SysOp at the line's console (-1), a caller (0)
//        6    8 text   the UserId of the one logged on
//       14   51 text   his first and last name
//       65   40 text   what he is doing ("MESSAGES menu", "Waiting for a call")
//      105   10 text   the date he logged on, MM-DD-YYYY
//      115    8 text   the time he logged on, HH:MM:SS
//      123    5        zero
// A line's run holds an exclusive lock on its own record from its start to
// its end; a record without that lock belongs to no run (its run ended, or
// died and left the record as it was) and counts as nobody on that line.
// The byte after the last record stands for the whole roster: a log-on
// holds it while it looks for the same user on the other lines and names
// its caller in its own record, so that two lines never admit one user.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace core {
struct Board;
}

namespace store {

inline constexpr int kWhoIsOnRecordSize = 128;
// OpenWhoIsOn: another run of the board holds this line already.
inline constexpr int kLineTaken = -1;

struct LineRecord {
  int line = 0;
  bool running = false;  // the line's run holds its record (a live run)
  bool on = false;       // somebody is logged on
  bool local = false;    // the SysOp at the line's console
  std::string user_id;
  std::string name;
  std::string doing;
  std::string since_date, since_time;
};

void EncodeLineRecord(const LineRecord& record, unsigned char* out);
LineRecord DecodeLineRecord(const unsigned char* in);

// On a board of several lines: opens ONLINE.LOG and takes this line's record
// for the run ("Waiting for a call"). 0, kLineTaken, or a board error; a
// board of one line keeps no ONLINE.LOG and gets 0.
int OpenWhoIsOn(core::Board& board);
// What the caller does now (the record is written when it changed).
void SetDoing(core::Board& board, std::string_view doing);
// At log-on, on a board of several lines: 0 when the user is on no other
// line, with this line's record naming him from now on; else the number of
// the line he is on (and nothing written).
int ClaimCaller(core::Board& board);
// Every line's record as it is now, lines 1 to 16 (with running read from
// the locks).
std::vector<LineRecord> ReadWhoIsOn(core::Board& board);
// At the end of the run: the record says nobody, and the line is let go.
void CloseWhoIsOn(core::Board& board);

}  // namespace store
