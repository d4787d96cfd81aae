#include "files/protocols.h"

#include "core/board.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "store/text_file.h"
#include "text/text.h"

namespace files {

namespace {

constexpr std::size_t kCodeKept = 9;

lists::NumberedList ProtocolList() {
  lists::NumberedList list;
  list.keys = {"protocol", "END_OF_PROTOCOLS=", "", "", "PROTOCOL_NAME="};
  list.text_key = "PROTOCOL_TEXT=";
  list.value_key = "PROTOCOL_CODE=";
  list.noun = "PROTOCOL";
  list.listed_as = "PROTOCOL";
  list.counted_lines = 1;
  return list;
}

}  // namespace

void ListProtocols(core::Board& board, Direction direction, std::string_view file_path) {
  lists::ShowList(board, ProtocolList());
  io::Out(board, "");
  if (direction == Direction::kUpload) {
    const auto free = static_cast<long long>(store::FreeDiskSpace(board.os.files, file_path));
    io::Out(board, "Upload disk has" + text::BlankNum(free) + " bytes free~n");
  } else {
    const std::int64_t size = store::FileSize(board.os.files, file_path);
    io::Out(board, "File size is" + text::BlankNum(size) + " bytes~n");
  }
}

std::optional<lists::Listed> SelectProtocol(core::Board& board, int number) {
  const lists::NumberedList list = ProtocolList();
  std::optional<lists::Listed> protocol = lists::Pick(board, list, number);
  if (!protocol) {
    lists::SayNotAvailable(board, list, number);
    return std::nullopt;
  }
  protocol->value = protocol->value.substr(0, kCodeKept);
  lists::LogSelected(board, list, protocol->name);
  return protocol;
}

std::optional<lists::Listed> ChooseProtocol(core::Board& board, Direction direction,
                                            std::string_view file_path) {
  io::Out(board, "");
  io::Out(board, std::string("Choose your ") + (direction == Direction::kUpload ? "UP" : "DOWN") +
                     "LOAD PROTOCOL");
  for (;;) {
    ListProtocols(board, direction, file_path);
    io::Out(board, "");
    io::Out(board, "Enter protocol number, List (CR), Quit (ESC)~:");
    const io::Reply reply = io::PromptInput(board, 4);
    if (reply.Is("q") || reply.abort) return std::nullopt;
    if (reply.value > 0 && !reply.Is("l")) {
      if (std::optional<lists::Listed> protocol = SelectProtocol(board, reply.value)) {
        return protocol;
      }
    }
  }
}

}  // namespace files
