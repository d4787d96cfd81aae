#include "files/areas.h"

#include "config/record_list.h"
#include "core/board.h"
#include "io/error_line.h"
#include "io/menu.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "io/prompts.h"
#include "io/safe_file_name.h"
#include "logs/node_log.h"
#include "rights/access.h"
#include "store/text_file.h"
#include "text/text.h"

namespace files {

namespace {

constexpr config::RecordListKeys kFilesIni{
    "files", "END_OF_FILES=", "FILES_SECURITY=", "FILES_PASSWORD=", "FILES_AREA="};
constexpr std::size_t kTextShown = 50;
constexpr std::size_t kPathKept = 53;

int NextCount(int count) { return count >= 999 ? 1 : count + 1; }

}  // namespace

void SelectArea(core::Board& board, int& number, int start_level, std::string& name,
                std::string& path, bool quiet, bool log_current) {
  const bool listing = number == 0;
  int wanted = number;
  int count = 0;
  int line_counter = 1;
  bool listed = false;
  bool found = false;

  if (listing && !name.empty()) {
    io::Out(board, "");
    io::Out(board, "Current AREA is " + text::Upper(name));
  }
  io::Keys keys;  // what the last poll or More prompt left
  config::ReadRecordList(board, kFilesIni, start_level, [&](const config::ListLine& at) {
    keys = io::PollKey(board, false);
    if (keys.abort) return false;
    const std::string& key = at.line.key;
    const bool admitted = rights::HasLevel(board, rights::LevelTest::kMenu, at.level);
    if (key == "FILES_TEXT=" && listing && admitted) {
      io::Out(board, at.line.value.substr(0, kTextShown));
      keys = io::MorePrompt(board, line_counter, false);
    } else if (key == "FILES_AREA=" && listing && admitted) {
      count = NextCount(count);
      if (!listed) io::Out(board, "");
      listed = true;
      io::Out(board, text::RightJustify(text::BlankNum(count), 3) + ".  " + at.name);
      keys = io::MorePrompt(board, line_counter, false);
    } else if (key == "FILES_PATH=" && !listing && admitted) {
      count = NextCount(count);
      if (count != wanted) return true;
      if (!at.password.empty() && !rights::HasLevel(board, rights::LevelTest::kPlain, 998)) {
        if (quiet) {
          wanted = NextCount(wanted);
          return true;
        }
        if (!rights::PasswordGate(board, "files_password", at.name, "area", at.password,
                                  board.library.area_password_failures)) {
          return false;
        }
      }
      std::string new_path = text::Upper(at.line.value.substr(0, kPathKept));
      io::SafeFileName(new_path, "\\");
      if (!store::ProbeDirectory(board.os.files, new_path)) {
        io::ShowErrorLine(board, "Bad FILES_PATH in VEKO.INI or FILES.INI", true);
        logs::WriteNodeLog(board, "(FILES_PATH=" + new_path + ")");
        return false;
      }
      found = true;
      name = at.name;
      path = new_path;
      board.os.files.Remove(new_path + "VEKO.TMP");
      return false;
    }
    return true;
  });

  if (listing) {
    number = 0;
    if (!listed) {
      if (!keys.abort) {
        io::Out(board, "");
        io::Out(board, "No AREAS available~n");
      }
      return;
    }
    if (!keys.abort) {
      line_counter += 4;
      io::MorePrompt(board, line_counter, false);
    }
    logs::WriteNodeLog(board, "Displayed AREA list");
    return;
  }
  if (!quiet) io::Out(board, "");
  if (!found) {
    if (!quiet) io::Out(board, "AREA [" + text::BlankNum(number) + " ] is not available~n");
    number = 0;
    return;
  }
  number = -1;
  if (quiet && log_current) logs::WriteNodeLog(board, "Current AREA is " + text::Upper(name));
  if (!quiet) io::Out(board, "AREA changed to " + text::Upper(name) + "~n");
}

void AreasMenu(core::Board& board, int number, int start_level, std::string& name,
               std::string& path) {
  SelectArea(board, number, start_level, name, path, false, false);
  if (number == -1) return;
  io::Picker picker;
  picker.title = "AREAS";
  picker.request = "Enter area number";
  picker.max_length = 4;
  picker.list = [&] {
    int list = 0;
    SelectArea(board, list, start_level, name, path, false, false);
  };
  picker.take = [&](const io::Reply& reply) {
    if (reply.value <= 0) return false;
    int wanted = reply.value;
    SelectArea(board, wanted, start_level, name, path, false, false);
    return wanted == -1;
  };
  io::RunPicker(board, picker);
}

void WalkAreas(core::Board& board, int start_level,
               const std::function<bool(const AreaSeen& area)>& visit) {
  for (int number = 1;; ++number) {
    AreaSeen area{board.library.area_name, board.library.area_path};
    int wanted = number;
    SelectArea(board, wanted, start_level, area.name, area.path, true, false);
    if (wanted == 0 || !visit(area)) return;
  }
}

}  // namespace files
