#include "files/protocols.h"

#include "config/record_list.h"
#include "core/board.h"
#include "io/menu.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "io/prompts.h"
#include "logs/node_log.h"
#include "store/text_file.h"
#include "text/text.h"

namespace files {

namespace {

constexpr config::RecordListKeys kProtocolIni{"protocol", "END_OF_PROTOCOLS=", "", "",
                                              "PROTOCOL_NAME="};
constexpr std::size_t kTextShown = 50;
constexpr std::size_t kCodeKept = 9;

int NextCount(int count) { return count >= 999 ? 1 : count + 1; }

}  // namespace

void SelectProtocol(core::Board& board, std::string_view direction, std::string_view file_path,
                    int& number, Protocol& protocol) {
  const bool listing = number == 0;
  int count = 0;
  int line_counter = 1;
  bool found = false;
  io::Keys keys;  // what the last poll or More prompt left
  config::ReadRecordList(board, kProtocolIni, 0, [&](const config::ListLine& at) {
    keys = io::PollKey(board, false);
    if (keys.abort) return false;
    const std::string& key = at.line.key;
    if (key == "PROTOCOL_TEXT=" && listing) {
      io::Out(board, at.line.value.substr(0, kTextShown));
      keys = io::MorePrompt(board, line_counter, false);
    } else if (key == "PROTOCOL_NAME=" && listing) {
      count = NextCount(count);
      if (count == 1) io::Out(board, "");
      io::Out(board, text::RightJustify(text::BlankNum(count), 3) + ".  " + at.name);
      keys = io::MorePrompt(board, line_counter, false);
    } else if (key == "PROTOCOL_CODE=" && !listing) {
      count = NextCount(count);
      if (count != number) return true;
      found = true;
      protocol.name = at.name;
      protocol.code = at.line.value.substr(0, kCodeKept);
      return false;
    }
    return true;
  });

  if (listing) {
    if (!keys.abort) {
      line_counter += 4;
      io::MorePrompt(board, line_counter, false);
    }
    logs::WriteNodeLog(board, "Displayed PROTOCOL list");
    io::Out(board, "");
    if (direction == "up") {
      const auto free = static_cast<long long>(store::FreeDiskSpace(board, file_path));
      io::Out(board, "Upload disk has" + text::BlankNum(free) + " bytes free~n");
    } else {
      io::Out(board,
              "File size is" + text::BlankNum(store::FileSize(board, file_path)) + " bytes~n");
    }
    return;
  }
  if (!found) {
    io::Out(board, "");
    io::Out(board, "PROTOCOL [" + text::BlankNum(number) + " ] is not available~n");
    number = 0;
    return;
  }
  number = -1;
  logs::WriteNodeLog(board, "Selected " + text::Upper(protocol.name) + " protocol");
}

bool ChooseProtocol(core::Board& board, std::string_view direction, std::string_view file_path,
                    Protocol& protocol) {
  io::Out(board, "");
  io::Out(board, "Choose your " + text::Upper(direction) + "LOAD PROTOCOL");
  for (;;) {
    int list = 0;
    SelectProtocol(board, direction, file_path, list, protocol);
    io::Out(board, "");
    io::Out(board, "Enter protocol number, List (CR), Quit (ESC)~:");
    const io::Reply reply = io::PromptInput(board, 4);
    if (reply.Is("q") || reply.abort) return false;
    if (reply.value > 0 && !reply.Is("l")) {
      int wanted = reply.value;
      SelectProtocol(board, direction, file_path, wanted, protocol);
      if (wanted == -1) return true;
    }
  }
}

}  // namespace files
