#include "files/transfers.h"

#include <filesystem>
#include <optional>
#include <set>

#include "batch/batch_runner.h"
#include "core/board.h"
#include "files/areas.h"
#include "files/listings.h"
#include "files/protocols.h"
#include "files/transfer_marker.h"
#include "files/upload_description.h"
#include "io/display_file.h"
#include "io/error_line.h"
#include "io/menu.h"
#include "io/output.h"
#include "io/prompt_input.h"
#include "io/prompts.h"
#include "io/safe_file_name.h"
#include "logs/node_log.h"
#include "rights/access.h"
#include "store/line_files.h"
#include "store/text_file.h"
#include "text/text.h"
#include "users/current_user.h"
#include "users/user_record.h"

namespace files {

namespace {

constexpr int kNameLength = 13;

bool DateSwitch(core::Board& board) { return board.switches.DateSwitchGiven(board.Today()); }

void Say(core::Board& board, std::string_view text) {
  io::Out(board, "");
  io::Out(board, text);
}

bool HasLevel(core::Board& board, int level) {
  return rights::HasLevel(board, rights::LevelTest::kPlain, level);
}

// A number right-aligned with its sign position; a wider one keeps its digits.
std::string Column(long long n, int width) {
  const std::string text = text::BlankNum(n);
  return static_cast<int>(text.size()) >= width ? text : text::RightJustify(text, width);
}

// The file name as the board uses it: upper case and made safe.
std::string BoardFileName(const io::Reply& reply) {
  std::string name = reply.upper;
  io::SafeFileName(name, ".");
  return name;
}

bool IsRegularFile(core::Board& board, const std::string& name) {
  const std::optional<std::filesystem::path> host = board.os.files.Resolve(name);
  std::error_code error;
  return host && std::filesystem::is_regular_file(*host, error);
}

// Shows the file name, size and protocol, and for a download the estimate;
// false when the download may not go ahead (an empty file, too little time).
bool ShowTransferEstimate(core::Board& board, Direction direction, const std::string& path,
                          const std::string& file_name, const std::string& protocol_name) {
  const bool download = direction == Direction::kDownload;
  std::int64_t size = 0;
  if (download) {
    size = store::FileSize(board.os.files, path + file_name);
    if (size == 0) {
      io::ShowErrorLine(board, "File contains 0 bytes", true);
      return false;
    }
  }
  io::Out(board, "");
  io::Out(board, "File name:  " + file_name);
  if (download) io::Out(board, "File size: " + text::BlankNum(size) + " bytes");
  io::Out(board, " Protocol:  " + text::Upper(protocol_name));
  if (!download) return true;

  // A speed below 10 would make the rate 0: no estimate, no time check.
  const Line line = board.os.port.ModemAnswersAtOnce() ? Line::kNetwork : Line::kSerial;
  const std::string& speed =
      line == Line::kNetwork ? board.settings.network_transfer_speed : board.call.line_speed;
  const auto cps = static_cast<std::int64_t>(text::ReadNumber(speed)) / 10;
  if (cps <= 0) return true;
  const Estimate estimate = EstimateTransfer(size, cps, line);
  io::Out(board, "");
  io::Out(board, " Number of 128-byte blocks:" + Column(estimate.blocks_128, 7));
  io::Out(board, "Number of 1024-byte blocks:" + Column(estimate.blocks_1024, 7));
  io::Out(board, "");
  io::Out(board, "Estimated transmission time: " + text::ElapsedText(estimate.seconds) + "~n");
  if (estimate.seconds < 60LL * rights::MinutesLeft(board)) return true;
  Say(board, "INSUFFICIENT TIME REMAINING~n");
  return false;
}

void Catalogue(core::Board& board, const std::string& directory, const std::string& file_name,
               const std::string& description, bool private_file, const std::string& uploader) {
  io::Out(board, "");
  io::Out(board, "Saving description...");
  const std::string today = board.Today();
  const std::string date = today.substr(0, 6) + today.substr(today.size() - 2);
  const std::int64_t size = store::FileSize(board.os.files, directory + file_name);
  const std::string entry = EntryLine(file_name, size, date, description);
  if (private_file) {
    AppendToListing(board, directory,
                    {"~", "~ *** PRIVATE FILE ***", "~ " + uploader, "~ " + entry, "~"});
  } else {
    AppendToListing(board, directory, {"~ " + uploader, entry});
  }
  logs::WriteNodeLog(board, std::string("*** Posted") + (private_file ? " PRIVATE " : " ") +
                                "file description ***");
  logs::WriteNodeLog(board, entry);
  Say(board, "Thanks for the upload!");
}

void ShowOnce(core::Board& board, bool& shown, std::string_view display_file) {
  if (shown) return;
  shown = true;
  io::ShowDisplayFile(board, board.call.last_on, display_file, true, 5);
}

}  // namespace

bool UsableFileName(std::string_view file_name) {
  return !file_name.empty() && file_name.front() != '.' &&
         file_name.find('+') == std::string_view::npos;
}

Found FindFileInAreas(core::Board& board, const std::string& start_path,
                      const std::string& file_name, std::string& found_path) {
  io::Out(board, "");
  io::Out(board, "Searching for file...~;");
  Found result = Found::kNowhere;
  auto look = [&](const std::string& directory, Found where) {
    if (io::PollKey(board, false).abort) return false;
    io::Out(board, ".~;");
    if (!UsableFileName(file_name) || !board.os.files.Resolve(directory + file_name)) {
      result = Found::kInvalidName;
      return false;
    }
    if (board.os.files.Exists(directory + file_name)) {
      result = where;
      found_path = directory;
      return false;
    }
    return true;
  };
  std::set<std::string> seen{start_path};
  if (look(start_path, Found::kHere)) {
    WalkAreas(board, board.settings.new_user_security, [&](const AreaSeen& area) {
      return !seen.insert(area.path).second || look(area.path, Found::kElsewhere);
    });
  }
  io::Out(board, "");
  return result;
}

Estimate EstimateTransfer(std::int64_t size, std::int64_t cps, Line line) {
  Estimate estimate;
  estimate.blocks_128 = (size + 127) / 128;
  estimate.blocks_1024 = (size + 1023) / 1024;
  if (cps > 0) {
    estimate.seconds = (size + 5 * estimate.blocks_128) / cps;
    if (line == Line::kSerial) estimate.seconds += estimate.blocks_128 / 6;
  }
  return estimate;
}

std::string FtxCommandLine(core::Board& board, Direction direction, std::string_view code,
                           std::string_view board_file_name) {
  std::string path(board_file_name);
  if (const auto host = board.os.files.Resolve(board_file_name)) {
    const std::filesystem::path relative = host->lexically_relative(board.os.files.board_dir());
    const bool inside = !relative.empty() && *relative.begin() != "..";
    path = inside ? relative.string() : host->string();
  }
  return "ftx.bat " + text::NumStr(board.settings.com_port) + " " + board.call.line_speed + " " +
         (direction == Direction::kDownload ? "s" : "r") + " " + std::string(code) + " " + path;
}

TransferResult RunTransfer(core::Board& board, Direction direction, std::string_view code,
                           const std::string& board_file_name) {
  const platform::FileSystem& files = board.os.files;
  // The marker is among the line's own files (FTX.BAT is told their folder
  // in VEKO_LINE_DIR).
  const std::string line_folder = store::LineFolder(board.line.number);
  LayMarker(files, line_folder);
  const batch::BatchResult batch =
      batch::RunBatch(board, FtxCommandLine(board, direction, code, board_file_name), true, true);
  TransferResult result{Transfer::kCancelled, batch.exit_status};
  if (batch.run == batch::Run::kNotStarted) {
    result.outcome = Transfer::kNotStarted;
  } else if (MarkerLeft(files, line_folder)) {
    result.outcome = Transfer::kDelivered;
  }
  // A driver that says it succeeded but left no file (or an empty one)
  // delivered nothing, and an empty file is not kept. In the date switch's
  // test mode no driver runs, and the upload counts all the same.
  if (direction == Direction::kUpload && batch.run != batch::Run::kSkipped &&
      files.Length(board_file_name) <= 0) {
    files.Remove(board_file_name);
    if (result.outcome == Transfer::kDelivered) result.outcome = Transfer::kCancelled;
  }
  ClearMarker(files, line_folder);
  return result;
}

void LoadComplete(core::Board& board, Direction direction, int system_ratio) {
  io::Out(board, "");
  io::Out(board,
          std::string(direction == Direction::kDownload ? "DOWN" : "UP") + "LOAD COMPLETE~n");
  FileStatistics(board, false, system_ratio);
  logs::WriteNodeLog(
      board, "New DL/UL ratio: " + text::BlankNum(users::UserRatio(board.call.user)) + ":1");
  users::SaveCurrentUser(board, false);
}

void Download(core::Board& board, int security, const std::string& area_name,
              const std::string& area_path, int system_ratio) {
  if (board.call.local_mode && !DateSwitch(board)) {
    Say(board, "Can't DOWNLOAD in LOCAL mode~n");
    return;
  }
  if (!HasLevel(board, security)) {
    Say(board, "Can't DOWNLOAD - Your security level isn't high enough~n");
    return;
  }
  const core::UserRecord& user = board.call.user;
  if (system_ratio != 0 && users::UserRatio(user) > system_ratio && !board.Has("/RA") &&
      user.security_level < 900) {
    Say(board, "Can't DOWNLOAD - Your DL/UL ratio is out of balance~n");
    Say(board, "Please UPLOAD to regain your download privileges");
    return;
  }
  if (area_path.empty()) {
    Say(board, "Can't DOWNLOAD - Please select an AREA first");
    return;
  }
  if (!store::FileExists(board, area_path + "files.lst")) {
    Say(board, "No files available to DOWNLOAD in this AREA - Why not UPLOAD one?");
    return;
  }
  ShowOnce(board, board.library.download_shown, "download.blt");
  io::Picker picker;
  picker.title = "DOWNLOAD";
  picker.request = "Enter file name";
  picker.max_length = kNameLength;
  picker.list = [&] { ListFiles(board, area_name, area_path); };
  // A name that cannot be sent, or no protocol chosen, asks again.
  picker.take = [&](const io::Reply& reply) {
    const std::string file_name = BoardFileName(reply);
    std::string found_path;
    const Found found = FindFileInAreas(board, area_path, file_name, found_path);
    const bool listing_refused =
        file_name == "FILES.LST" && !board.Has("/DL") && !HasLevel(board, 999);
    if (found == Found::kNowhere || found == Found::kInvalidName || listing_refused ||
        !IsRegularFile(board, found_path + file_name)) {
      Say(board,
          "Can't DOWNLOAD [ " + reply.typed + " ] - File " +
              (found == Found::kInvalidName ? "name is invalid" : "does not exist in any AREA") +
              "~n");
      return false;
    }
    logs::WriteNodeLog(board, "Requested DOWNLOAD of [ " + file_name + " ]");
    const std::optional<lists::Listed> protocol =
        ChooseProtocol(board, Direction::kDownload, found_path + file_name);
    if (!protocol) return false;
    const bool allowed =
        ShowTransferEstimate(board, Direction::kDownload, found_path, file_name, protocol->name);
    std::optional<batch::TransferTimer> timer;
    Transfer transfer = Transfer::kNotStarted;
    if (allowed) {
      Say(board, "DOWNLOAD IN PROGRESS - Press ^X to Cancel");
      logs::WriteNodeLog(board, "DOWNLOAD of [ " + file_name + " ] IN PROGRESS");
      timer.emplace(board);
      transfer =
          RunTransfer(board, Direction::kDownload, protocol->value, found_path + file_name).outcome;
    }
    if (transfer != Transfer::kDelivered) {
      Say(board, "DOWNLOAD CANCELLED~n");
    } else {
      ++board.call.user.downloads;
      LoadComplete(board, Direction::kDownload, system_ratio);
    }
    if (timer) timer->Stop();
    return true;
  };
  io::RunPicker(board, picker);
}

void Upload(core::Board& board, int security, const std::string& upload_path, int system_ratio,
            const std::string& first_name, const std::string& last_name) {
  if (board.call.local_mode && !DateSwitch(board)) {
    Say(board, "Can't UPLOAD in LOCAL mode~n");
    return;
  }
  if (!HasLevel(board, security)) {
    Say(board, "Can't UPLOAD - Your security level isn't high enough~n");
    return;
  }
  if (upload_path.empty()) {
    Say(board, "Can't UPLOAD - Please select an AREA first~n");
    return;
  }
  ShowOnce(board, board.library.upload_shown, "upload.blt");
  bool private_file = false;
  // The request offers the other setting after each switch; the picker
  // reads it at every prompt.
  io::Picker picker;
  picker.title = "UPLOAD";
  picker.max_length = kNameLength;
  auto offer_switch = [&] {
    picker.request = std::string("Enter file name, ") + (private_file ? "Public" : "Private");
  };
  auto switch_private = [&] {
    private_file = !private_file;
    Say(board, std::string("Upload is ") + (private_file ? "PRIVATE" : "PUBLIC"));
    offer_switch();
  };
  offer_switch();
  if (io::YesNo(board, "Make upload private")) switch_private();
  picker.list = [&] { ListFiles(board, "uploads", upload_path); };
  // A name that cannot be taken, a switch or no protocol chosen asks again.
  picker.take = [&](const io::Reply& reply) {
    if (reply.Is("p")) {
      switch_private();
      return false;
    }
    const std::string file_name = BoardFileName(reply);
    std::string found_path;
    const Found found = FindFileInAreas(board, upload_path, file_name, found_path);
    if (found != Found::kNowhere) {
      const char* why = found == Found::kInvalidName ? "name is invalid"
                        : found == Found::kHere      ? "already exists in this AREA"
                                                     : "already exists in another AREA";
      Say(board, "Can't UPLOAD [ " + reply.typed + " ] - File " + why + "~n");
      return false;
    }
    logs::WriteNodeLog(board, "Requested UPLOAD of [ " + file_name + " ]");
    const std::optional<lists::Listed> protocol =
        ChooseProtocol(board, Direction::kUpload, upload_path + file_name);
    if (!protocol) return false;
    ShowTransferEstimate(board, Direction::kUpload, "", file_name, protocol->name);
    Say(board, "UPLOAD IN PROGRESS - Press ^X to Cancel");
    logs::WriteNodeLog(board, "UPLOAD of [ " + file_name + " ] IN PROGRESS");
    batch::TransferTimer timer(board);
    const std::string target = upload_path + file_name;
    if (RunTransfer(board, Direction::kUpload, protocol->value, target).outcome !=
        Transfer::kDelivered) {
      Say(board, "UPLOAD CANCELLED~n");
      timer.Stop();
      return true;
    }
    ++board.call.user.uploads;
    LoadComplete(board, Direction::kUpload, system_ratio);
    timer.Stop();
    const std::string description =
        AskDescription(board, file_name, private_file, UploadedDizDescription(board, target));
    Catalogue(board, upload_path, file_name, description, private_file,
              first_name + " " + last_name);
    return true;
  };
  io::RunPicker(board, picker);
}

}  // namespace files
