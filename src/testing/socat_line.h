// A serial line for the platform tests: a pty pair made by socat, the board's
// end as a device path and the modem's end as a descriptor the test drives.
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

class SocatLine {
 public:
  static bool Available();  // socat is installed

  // Starts socat in a temporary directory; ok() tells whether a pair came.
  SocatLine();
  // Ends socat and removes the directory with all in it.
  ~SocatLine();
  SocatLine(const SocatLine&) = delete;
  SocatLine& operator=(const SocatLine&) = delete;

  bool ok() const { return modem_ >= 0; }
  std::string board_device() const { return dir_ + "/board"; }
  // The directory of the pair, for files that go with it (a carrier file).
  const std::string& dir() const { return dir_; }
  int modem() const { return modem_; }  // non-blocking

  void ModemSends(std::string_view bytes);
  // What reaches the modem's end within `seconds`, until `text` has come.
  std::string ModemReads(std::string_view text, double seconds);

 private:
  std::string dir_;
  int socat_ = -1;
  int modem_ = -1;
};

}  // namespace testing_support
