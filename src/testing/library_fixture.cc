#include "testing/library_fixture.h"

#include "core/board.h"

namespace testing_support {

std::string Ini(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

void WriteLibrary(TestBoard& t) {
  t.WriteFile("FILES.INI",
              Ini({"~ The areas", "FILES_SECURITY=0", "FILES_PASSWORD=", "FILES_TEXT=Open to all",
                   "FILES_AREA=General", "FILES_PATH=files\\general", "FILES_AREA=Games",
                   "FILES_PATH=FILES\\GAMES\\", "FILES_PASSWORD=open", "FILES_AREA=Secret",
                   "FILES_PATH=files\\secret", "FILES_PASSWORD=", "FILES_SECURITY=500",
                   "FILES_TEXT=Staff only", "FILES_AREA=Staff", "FILES_PATH=files\\staff",
                   "END_OF_FILES=", "FILES_AREA=Never", "FILES_PATH=files\\never"}));
  t.WriteFile("PROTOCOL.INI",
              Ini({"PROTOCOL_TEXT=Pick one", "PROTOCOL_NAME=Xmodem", "PROTOCOL_CODE=X",
                   "PROTOCOL_NAME=Zmodem", "PROTOCOL_CODE=Z", "END_OF_PROTOCOLS="}));
  t.WriteFile("files/general/files.lst",
              Ini({"", "Filename.Ext      Size     Date  Description", "~ Test Caller",
                   "README.TXT        1234 12-01-26  How to use the board",
                   "OLDIE.ZIP        12345 03-15-94  An old game, size matters"}));
  t.WriteFile("files/general/README.TXT", std::string(1234, 'r'));
  t.WriteFile("files/general/OLDIE.ZIP", std::string(12345, 'o'));
  t.WriteFile("files/games/FILES.LST",
              Ini({"CHESS.ZIP          200 12-20-26  Chess ~ hidden by its tilde",
                   "TETRIS.ZIP         300 12-22-26  Falling blocks"}));
  t.WriteFile("files/games/TETRIS.ZIP", std::string(300, 't'));
  t.WriteFile("files/secret/files.lst", Ini({"HIDDEN.TXT          10 12-22-26  Secret plans"}));
  t.WriteFile("files/secret/HIDDEN.TXT", "0123456789");
  t.WriteFile("files/staff/files.lst", Ini({"STAFF.TXT           10 12-22-26  Staff notes"}));
  t.WriteFile("files/staff/STAFF.TXT", "0123456789");
  t.ChangeSettings([](core::Settings& s) {
    s.new_user_security = 10;
    s.security_to_download = 10;
    s.security_to_upload = 10;
    s.download_upload_ratio = 5;
  });
  t.board().call.user.security_level = 10;
}

std::string Shown(TestBoard& t) { return t.console().transcript(); }

}  // namespace testing_support
