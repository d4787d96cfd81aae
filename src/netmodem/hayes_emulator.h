// The auto-answer Hayes modem that the network modem shows the board: AT
// commands and their answers, RING and CONNECT for an incoming call, the
// escape sequence with its guard time, hang-up. No I/O: bytes in, bytes out.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace netmodem {

struct HayesOptions {
  std::string connect_speed = "38400";  // reported as "CONNECT <speed>"
  // From the moment the board has read the RING (and then found nothing more
  // to read) until the carrier rises.
  double answer_delay = 1.0;
  double ring_interval = 6.0;  // a RING every so many seconds until answered
  int rings_before_giving_up = 10;
  // A RING that came while the board was still setting the modem up is rung
  // again once the board has sent no command for this long; below zero, it
  // waits for the next ring interval.
  double ring_again_after_setup = -1;
};

class HayesEmulator {
 public:
  // Why the modem let go of the caller's connection.
  // kBusy: the ringing caller is turned away because the modem went off hook.
  enum class Release { kNone, kHungUp, kNoAnswer, kBusy };

  explicit HayesEmulator(HayesOptions options = {});

  // Bytes the board wrote to the modem at `now` (seconds, any origin).
  void FromBoard(std::string_view bytes, double now);
  // Bytes the caller sent; they reach the board only while on line.
  void FromCaller(std::string_view bytes);
  // Somebody calls. True when the modem rings for it; false when the line is
  // busy (a call under way or ringing, or the modem off hook with ATH1).
  bool IncomingCall(double now);
  // The caller's side went away.
  void RemoteHangup();
  // The board has opened the line; it flushes it, then sets the modem up. A
  // call ringing already is rung again after the set-up, as one that rings
  // during it is.
  void BoardOpened(double now);
  // The board's own escape to command mode, told apart from data: taken at
  // once, with no guard time before or after it. Off line it does nothing.
  void EscapeNow();
  // Runs the guard-time, ring and answer timers. A ringing call is answered
  // only once the board has read the RING and then come back to find nothing
  // more (the board flushes its input after the RING and only then waits for
  // the carrier and reads the connect message, which its flush must not eat),
  // and the answer delay since that RING has passed.
  void Tick(double now);

  // Seconds from `now` until a timer of the modem is due (the guard time of
  // an escape, the next RING, the answer); negative when none runs.
  double SecondsToTimer(double now) const;

  // The carrier-detect line; runs the answer timer too.
  bool Carrier(double now);

  // Everything for the board: answers, RING, CONNECT, the caller's data.
  std::string TakeForBoard(double now);
  std::size_t PendingForBoard() const { return to_board_.size(); }
  // The board's data for the caller (held escape characters included once
  // the guard is broken).
  std::string TakeForCaller();
  // The same without a copy: the bytes, then ConsumeForCaller.
  std::string_view PendingForCaller() const { return to_caller_; }
  void ConsumeForCaller() { to_caller_.clear(); }
  // Once per release: the connection is to be closed.
  Release TakeRelease();

  bool Ringing() const { return call_ == Call::kRinging; }
  bool OnLine() const { return call_ == Call::kConnected && data_mode_; }
  bool Connected() const { return call_ == Call::kConnected; }
  bool OffHook() const { return off_hook_; }

 private:
  enum class Call { kNone, kRinging, kConnected };
  enum class Result {
    kOk = 0,
    kConnect = 1,
    kRing = 2,
    kNoCarrier = 3,
    kError = 4,
    kNoDialtone = 6
  };

  void ResetProfile();
  void CommandByte(char c, double now);
  void DataByte(char c, double now);
  void ExecuteLine(const std::string& line, double now);
  // One AT command at line[at]; advances `at`. False on an error. Sets
  // `stop` for commands that end the line (Z, A, O, D).
  bool ExecuteCommand(const std::string& line, std::size_t& at, bool& stop, bool& result_sent,
                      double now);
  void ToBoard(std::string_view bytes);
  void Emit(Result result);
  void EmitText(std::string_view text);
  void Ring(double now);
  // The board sends commands (or has just opened the line): the RING of a
  // ringing call so far does not count.
  void SpoilRing(double now);
  void Answer(double now);
  void AnswerWhenDue(double now);
  void EnterCommandMode();
  void HangUp(Release why);
  void FlushHeldEscapes();
  double GuardSeconds() const { return s_[12] / 50.0; }
  int EscapeCode() const { return s_[2]; }

  HayesOptions options_;
  std::string to_board_;
  std::string to_caller_;
  Release release_ = Release::kNone;

  // The profile (ATZ and AT&F restore it).
  bool echo_ = true, quiet_ = false, verbose_ = true;
  int extended_ = 4;
  std::array<int, 100> s_{};

  // Command mode line editing.
  enum class Prefix { kNone, kA, kLine };
  Prefix prefix_ = Prefix::kNone;
  std::string line_;
  bool line_too_long_ = false;
  std::string last_line_;

  // The line.
  Call call_ = Call::kNone;
  bool off_hook_ = false;
  bool data_mode_ = false;

  // Ringing.
  int rings_ = 0;
  double last_ring_at_ = 0;
  bool ring_unread_ = false;  // RING text still waiting for the board
  std::size_t ring_text_begin_ = 0, ring_text_end_ = 0;
  bool ring_read_ = false;  // the board has read a RING of this call
  double ring_read_at_ = 0;
  bool drained_after_ring_ = false;
  bool ring_spoiled_ = false;  // the board sent commands after this RING: wait for the next
  double last_command_at_ = 0;
  // The board read a RING and goes on to wait for the carrier: a call
  // that rings while it waits is answered without another read of a RING,
  // also after the call it read the RING for has gone.
  bool board_awaits_carrier_ = false;

  // The escape sequence in data mode.
  double last_board_byte_at_ = 0;
  int escapes_held_ = 0;
  double last_escape_at_ = 0;
};

}  // namespace netmodem
