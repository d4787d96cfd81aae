// DOWNLOAD and UPLOAD in-process with a played FTX.BAT: every gate with its
// text, the names that are refused, the FTX.BAT command line, the marker,
// the accounting in USER.LOG and the catalogue lines of an upload.
#include "files/transfers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/board.h"
#include "files/listings.h"
#include "logs/node_log.h"
#include "store/line_files.h"
#include "testing/library_fixture.h"
#include "testing/zip_builder.h"
#include "users/current_user.h"

namespace files {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;
using testing_support::Ini;
using testing_support::Shown;
using testing_support::Stored;
using testing_support::TestBoard;
using testing_support::WriteLibrary;
using testing_support::ZipArchive;
using testing_support::ZipBombEntry;
using testing_support::ZipEntry;

// The exact text up to the point where input is awaited. The scripted dialogue waits for it before
// typing, so a change of wording in the picker must be made here too.
constexpr const char* kDownloadPrompt = "Enter file name, List (CR), Quit (ESC)\n: ";
constexpr const char* kProtocolPrompt = "Enter protocol number, List (CR), Quit (ESC)\n: ";

// Checks the block counts and the seconds against results worked out by hand, with the same sizes
// on both kinds of line so that the turnaround shows up as the difference.
TEST(Estimate, KeepsTheFormulaOnASerialLineAndDropsTheTurnaroundOnTheNetwork) {
  struct Case {
    std::int64_t size, cps;
    Line line;
    std::int64_t b128, b1024, seconds;
  };
  constexpr Line kSerial = Line::kSerial, kNetwork = Line::kNetwork;
  constexpr std::int64_t k5MiB = 5 << 20;
  // At 30 characters per second 100000 bytes take 103910 / 30 = 3463 seconds plus 130 of
  // turnaround, 3593 in all. The sizes 128 and 129 sit on either side of a block boundary, giving
  // 1 and 2 blocks, and both round down to 0 seconds.
  for (const Case c :
       {Case{100000, 240, kSerial, 782, 98, 562}, Case{100000, 30, kSerial, 782, 98, 3593},
        Case{129, 240, kSerial, 2, 1, 0}, Case{128, 240, kSerial, 1, 1, 0},
        // Past 32767 blocks the count goes on in 64 bits.
        Case{5'000'000'000LL, 240, kSerial, 39062500, 4882813, 21647135 + 6510416},
        // 5 MiB at 38400: 1418 seconds of bytes and 6826 of turnaround.
        Case{k5MiB, 3840, kSerial, 40960, 5120, 1418 + 6826},
        // The network line: the bytes with their overhead only.
        Case{k5MiB, 3840, kNetwork, 40960, 5120, 1418},
        Case{k5MiB, 1'000'000, kNetwork, 40960, 5120, 5},
        Case{1 << 20, 1'000'000, kNetwork, 8192, 1024, 1},
        Case{100000, 240, kNetwork, 782, 98, 432}}) {
    const Estimate e = EstimateTransfer(c.size, c.cps, c.line);
    EXPECT_EQ(e.blocks_128, c.b128) << c.size;
    EXPECT_EQ(e.blocks_1024, c.b1024) << c.size;
    EXPECT_EQ(e.seconds, c.seconds) << c.size << " at " << c.cps;
  }
}

TEST(UsableFileName, RefusesWhatTheFileNameRoutineMarked) {
  // Covers each reason for refusal: the empty name, a leading dot, and a "+" at the front, in the
  // middle and at the end.
  for (const char* bad : {"", ".", ".+", "+ON.TXT", "LONGFILE+++++", "A.B+C"}) {
    EXPECT_FALSE(UsableFileName(bad)) << bad;
  }
  // AXB.ZIP is what the file-name routine makes of `a*b.zip`, so a replaced character alone must
  // not make a name unusable.
  for (const char* good : {"AXB.ZIP", "README.TXT", "A"}) EXPECT_TRUE(UsableFileName(good)) << good;
}

// A caller on the line at 2400 with the library in place, in USER.LOG as
// record 1.
void CallerOnLine(TestBoard& t) {
  t.LogOnForTest(false);
  WriteLibrary(t);
  // A speed of 2400 makes 240 characters per second, the rate behind the transmission time in the
  // tests that leave the speed alone.
  t.board().call.line_speed = "2400";
  t.board().call.user_number = 1;
  // Record 1 must exist before a test starts. Where a transfer fails and nothing is saved, the
  // record still holds these first values to compare with.
  users::OpenUserLog(t.board()).Write(1, t.board().call.user);
}

// Reads the record back from the user log and not from the board in memory, so it shows whether
// the counters were really saved.
core::UserRecord StoredUser(TestBoard& t) { return users::OpenUserLog(t.board()).Read(1); }

// Asks for level 10 and sets the ratio limit to 5. The area is read from the board when the step
// runs, so a test can change it beforehand.
void RunDownload(TestBoard& t) {
  t.RunStep([&] {
    Download(t.board(), 10, t.board().library.area_name, t.board().library.area_path, 5);
  });
  // Flushes the log so that the lines written during the step can be read through NodeLog().
  logs::FlushNodeLog(t.board(), false);
}

// How a run of FTX.BAT ended, whichever way it went: the marker is read and
// always taken away, the exit status kept, an empty upload not kept.
TEST(RunTransfer, TellsDeliveredCancelledAndNotStarted) {
  struct Case {
    const char* name;
    const char* tail;
    Direction direction;
    bool ftx_present;
    bool child_cancels;        // FTX.BAT deletes the marker
    const char* child_writes;  // an upload's file as FTX.BAT leaves it; nullptr: none
    int status;
    Transfer outcome;
    bool upload_kept;
  };
  const Direction down = Direction::kDownload, up = Direction::kUpload;
  // "no file" and "empty file" differ in nullptr against "", a missing file against one of 0
  // bytes; both are cancelled although the marker survives. "partial" is cancelled by the missing
  // marker, yet its 2 bytes are kept because only an empty upload is removed.
  for (const Case c : {
           Case{"download", "/RU", down, true, false, nullptr, 0, Transfer::kDelivered, false},
           Case{"cancelled", "/RU", down, true, true, nullptr, 1, Transfer::kCancelled, false},
           Case{"no ftx", "/RU", down, false, false, nullptr, 0, Transfer::kNotStarted, false},
           Case{"upload", "/RU", up, true, false, "data", 0, Transfer::kDelivered, true},
           Case{"partial", "/RU", up, true, true, "da", 2, Transfer::kCancelled, true},
           Case{"no file", "/RU", up, true, false, nullptr, 0, Transfer::kCancelled, false},
           Case{"empty file", "/RU", up, true, false, "", 0, Transfer::kCancelled, false},
           Case{"test mode", "/RU /12-24-2026", up, true, false, nullptr, 0, Transfer::kDelivered,
                false},
       }) {
    TestBoard t(c.tail);
    CallerOnLine(t);
    // The clock stands on the date given in the last case's switch, so that case runs in test
    // mode. The other cases have no date switch and the date does not matter to them.
    t.clock().Set("12-24-2026", "10:00:00");
    if (c.ftx_present) t.WriteFile("ftx.bat", "exit 0\n");
    // Plays the batch file. The marker is checked from inside, because this is the one moment at
    // which it has to exist; after the run it must be gone.
    t.runner().child = [&](const platform::ChildLaunch&, platform::Port*) {
      EXPECT_TRUE(t.Exists("VEKO.TMP")) << c.name;
      // Removing the marker is how the batch file reports a transfer that did not go through.
      if (c.child_cancels) std::filesystem::remove(t.dir() / "VEKO.TMP");
      if (c.child_writes != nullptr) t.WriteFile("files/general/NEW.ZIP", c.child_writes);
      return platform::ChildOutcome{.exit_status = c.status};
    };
    const std::string file =
        c.direction == up ? "FILES\\GENERAL\\NEW.ZIP" : "FILES\\GENERAL\\OLDIE.ZIP";
    TransferResult result;
    t.RunStep([&] { result = RunTransfer(t.board(), c.direction, "Z", file); });
    EXPECT_EQ(result.outcome, c.outcome) << c.name;
    // The exit status is kept beside the outcome: the cancelled cases return 1 and 2, while "no
    // file" is cancelled with a status of 0.
    EXPECT_EQ(result.exit_status, c.status) << c.name;
    EXPECT_FALSE(t.Exists("VEKO.TMP")) << c.name;
    // No download case creates NEW.ZIP, so false there only says that nothing appeared.
    EXPECT_EQ(t.Exists("files/general/NEW.ZIP"), c.upload_kept) << c.name;
  }
}

// Starts each case from a caller who would pass and lets `setup` spoil one condition, so the text
// shown belongs to that gate alone.
TEST(Download, TheGatesRefuseWithTheirTexts) {
  struct Case {
    const char* name;
    std::function<void(TestBoard&)> setup;
    const char* text;
  };
  // Level 9 falls one short of the 10 that RunDownload asks for. Five downloads without an upload
  // exceed the limit of 5. The directory in the last case has no files.lst, which is what that
  // gate looks for.
  const std::vector<Case> cases = {
      {"local", [](TestBoard& t) { t.board().call.local_mode = true; },
       "\nCan't DOWNLOAD in LOCAL mode\n"},
      {"level", [](TestBoard& t) { t.board().call.user.security_level = 9; },
       "\nCan't DOWNLOAD - Your security level isn't high enough\n"},
      {"ratio", [](TestBoard& t) { t.board().call.user.downloads = 5; },
       "\nCan't DOWNLOAD - Your DL/UL ratio is out of balance\n\n"
       "Please UPLOAD to regain your download privileges\n"},
      {"area", [](TestBoard& t) { t.board().library.area_path.clear(); },
       "\nCan't DOWNLOAD - Please select an AREA first\n"},
      {"listing", [](TestBoard& t) { t.board().library.area_path = "FILES\\"; },
       "\nNo files available to DOWNLOAD in this AREA - Why not UPLOAD one?\n"},
  };
  for (const Case& c : cases) {
    TestBoard t;
    CallerOnLine(t);
    // Set before `setup` runs, because two of the cases change the area path that is assigned
    // here.
    t.board().library = {"General", "FILES\\GENERAL\\"};
    c.setup(t);
    RunDownload(t);
    EXPECT_THAT(Shown(t), HasSubstr(c.text)) << c.name;
    // A gate has to stop the command before anything is started, so the runner must have seen no
    // call.
    EXPECT_TRUE(t.runner().calls.empty()) << c.name;
  }
  // A ratio out of balance does not stop a level of 900 or more, nor /RA.
  for (const char* tail : {"/RU", "/RU /RA"}) {
    TestBoard t(tail);
    CallerOnLine(t);
    t.board().library = {"General", "FILES\\GENERAL\\"};
    t.board().call.user.downloads = 5;
    // Only the run without /RA raises the level, so each of the two exemptions is proved by
    // itself.
    if (std::string(tail) == "/RU") t.board().call.user.security_level = 900;
    // Getting as far as the name prompt shows that the gate let the caller through; "q" then ends
    // the picker.
    t.dialogue().Expect(kDownloadPrompt).Type("q\r");
    RunDownload(t);
    EXPECT_THAT(Shown(t), Not(HasSubstr("out of balance"))) << tail;
  }
}

// A refused name must give its reason, quote the reply as it was typed and lead back to the
// prompt, without starting the batch file.
TEST(Download, RefusesNamesThatAreNoFileOfAnyAdmittedArea) {
  struct Case {
    const char* typed;
    const char* why;
  };
  // (The file-name routine turns CON into XON, a name like any other.)
  for (const Case c :
       {Case{"LONGFILENA.TX", "name is invalid"}, Case{"A.B.C", "name is invalid"},
        Case{"..", "name is invalid"}, Case{"../../V.INI", "name is invalid"},
        Case{"\\etc\\passwd", "name is invalid"}, Case{"\\VEKO.INI", "does not exist in any AREA"},
        Case{"C:VEKO.INI", "does not exist in any AREA"}, Case{"CON", "does not exist in any AREA"},
        Case{"hidden.txt", "does not exist in any AREA"},  // protected area
        Case{"files.lst", "does not exist in any AREA"},
        Case{"nosuch.zip", "does not exist in any AREA"}}) {
    TestBoard t;
    CallerOnLine(t);
    // Puts a real VEKO.INI in the board directory, so the answers for `\VEKO.INI` and `C:VEKO.INI`
    // show that the search stays within the areas and does not find it there.
    t.WriteFile("VEKO.INI", "COM_PORT=1\r\n");
    t.board().library = {"General", "FILES\\GENERAL\\"};
    // The second prompt is part of the check: `take` returned false, so the picker asks again
    // until "q".
    t.dialogue()
        .Expect(kDownloadPrompt)
        .Type(std::string(c.typed) + "\r")
        .Expect(kDownloadPrompt)
        .Type("q\r");
    RunDownload(t);
    EXPECT_THAT(Shown(t), HasSubstr("\nCan't DOWNLOAD [ " + std::string(c.typed) + " ] - File " +
                                    c.why + "\n"))
        << c.typed;
    EXPECT_TRUE(t.runner().calls.empty());
  }
}

// Starts in the General area while TETRIS.ZIP lies in the games directory, so the search has to go
// beyond the current area and the command line must carry the path it found.
TEST(Download, RunsFtxWithTheFilesPathFromAnotherAreaAndCountsIt) {
  TestBoard t;
  CallerOnLine(t);
  t.board().library = {"General", "FILES\\GENERAL\\"};
  // Runs in place of the batch file and checks what it is given. It leaves the marker alone, which
  // makes the transfer count as delivered.
  t.runner().child = [&](const platform::ChildLaunch& launch, platform::Port* line) {
    EXPECT_NE(line, nullptr);
    EXPECT_TRUE(launch.binary);  // a transfer needs an 8-bit clean line
    EXPECT_TRUE(t.Exists("VEKO.TMP"));
    // The script can open item 6 from the board directory.
    EXPECT_TRUE(std::filesystem::is_regular_file(t.dir() / launch.args.back()));
    return platform::ChildOutcome{};
  };
  t.WriteFile("ftx.bat", "exit 0\n");
  // Protocol 7 is not in the list, so the protocol prompt comes back by itself without asking for
  // the file name again.
  t.dialogue()
      .Expect(kDownloadPrompt)
      .Type("tetris.zip\r")
      .Expect(kProtocolPrompt)
      .Type("7\r")
      .Expect("PROTOCOL [ 7 ] is not available")
      .Expect(kProtocolPrompt)
      .Type("2\r");
  RunDownload(t);
  EXPECT_TRUE(t.dialogue().done());
  ASSERT_EQ(t.runner().calls.size(), 1u);
  // The first argument is the batch file, followed by port, speed, direction, protocol code and
  // path. The path has the host's spelling and is relative to the board directory.
  EXPECT_THAT(
      t.runner().calls[0].launch.args,
      ElementsAre((t.dir() / "ftx.bat").string(), "1", "2400", "s", "Z", "files/games/TETRIS.ZIP"));
  const std::string shown = Shown(t);
  // Three of the five dots belong to the message and the other two stand for the directories
  // looked at, General first and then games.
  EXPECT_THAT(shown, HasSubstr("Searching for file.....\n"));
  EXPECT_THAT(shown,
              HasSubstr("Choose your DOWNLOAD PROTOCOL\nPick one\n\n  1.  Xmodem\n  2.  Zmodem\n"
                        "\nFile size is 300 bytes\n"));
  // 300 bytes fill 3 blocks of 128 and 1 of 1024. The time is (300 + 15) / 240 = 1 second, and the
  // turnaround of 3 / 6 rounds down to 0.
  EXPECT_THAT(shown,
              HasSubstr("\nFile name:  TETRIS.ZIP\nFile size:  300 bytes\n Protocol:  ZMODEM\n\n"
                        " Number of 128-byte blocks:      3\n"
                        "Number of 1024-byte blocks:      1\n\n"
                        "Estimated transmission time:  1 second(s)\n"));
  EXPECT_THAT(shown, HasSubstr("\nDOWNLOAD IN PROGRESS - Press ^X to Cancel\n"));
  EXPECT_THAT(shown, HasSubstr("\nDOWNLOAD COMPLETE\n\n   Total downloads:  1\n"));
  EXPECT_FALSE(t.Exists("VEKO.TMP"));
  EXPECT_EQ(StoredUser(t).downloads, 1);
  // Other lines may stand in the log as well, and their order is not checked.
  EXPECT_THAT(t.NodeLog(),
              IsSupersetOf({"Requested DOWNLOAD of [ TETRIS.ZIP ]", "Selected ZMODEM protocol",
                            "DOWNLOAD of [ TETRIS.ZIP ] IN PROGRESS", "DOWNLOAD COMPLETE",
                            "New DL/UL ratio:  2:1", "Elapsed time:  1 second(s)"}));
}

// Three ways to end without a delivery: the driver cancels, the time is too short, or there is no
// batch file. Each must show the cancelled message and leave the count at 0 both in memory and in
// the stored record.
TEST(Download, ACancelledOrImpossibleTransferCountsNothing) {
  struct Case {
    const char* name;
    int minutes_left_access;  // access level: the minutes of the call
    bool child_cancels;
    bool ftx_present;
    const char* text;
  };
  // In the "time" case the batch file is present and would succeed, so only the estimate can stop
  // it: 0 minutes left fails the strict comparison whatever the estimate. The empty text of
  // "cancel" matches any output, so that case rests on the checks that follow.
  for (const Case c : {Case{"cancel", 60, true, true, ""},
                       Case{"time", 0, false, true, "\nINSUFFICIENT TIME REMAINING\n"},
                       Case{"no ftx", 60, false, false, "ERROR:  Cannot run ftx.bat"}}) {
    TestBoard t;
    CallerOnLine(t);
    t.board().library = {"General", "FILES\\GENERAL\\"};
    t.board().call.user.access_level = c.minutes_left_access;
    t.board().call.line_speed = "300";
    if (c.ftx_present) t.WriteFile("FTX.BAT", "exit 0\n");
    t.runner().child = [&](const platform::ChildLaunch&, platform::Port*) {
      if (c.child_cancels) std::filesystem::remove(t.dir() / "VEKO.TMP");
      return platform::ChildOutcome{.exit_status = c.child_cancels ? 1 : 0};
    };
    t.dialogue().Expect(kDownloadPrompt).Type("oldie.zip\r").Expect(kProtocolPrompt).Type("1\r");
    RunDownload(t);
    EXPECT_THAT(Shown(t), HasSubstr(c.text)) << c.name;
    EXPECT_THAT(Shown(t), HasSubstr("\nDOWNLOAD CANCELLED\n")) << c.name;
    EXPECT_FALSE(t.Exists("VEKO.TMP")) << c.name;
    EXPECT_EQ(t.board().call.user.downloads, 0) << c.name;
    EXPECT_EQ(StoredUser(t).downloads, 0) << c.name;
  }
}

// Each line has its own marker: line 2's is VEKO.TMP in its folder, which
// FTX.BAT finds through VEKO_LINE_DIR; line 1's marker (a transfer of its
// own under way) is left alone whether line 2's transfer ends well or not.
TEST(Download, OnLineTwoTheMarkerIsTheLinesOwn) {
  for (const bool cancels : {false, true}) {
    TestBoard t("/RU /SH /LI:2");
    CallerOnLine(t);
    t.board().line.number = 2;
    // Has to come before the transfer, since the marker is laid in the line's own folder, line2.
    ASSERT_EQ(store::PrepareLineFiles(t.board()), 0);
    t.board().library = {"General", "FILES\\GENERAL\\"};
    t.WriteFile("ftx.bat", "exit 0\n");
    t.WriteFile("VEKO.TMP", "");
    t.runner().child = [&](const platform::ChildLaunch& launch, platform::Port*) {
      std::filesystem::path dir;
      // Takes the folder from the environment as the batch file would, so the test fails if the
      // variable is missing or names another folder.
      for (const auto& [name, value] : launch.environment) {
        if (name == "VEKO_LINE_DIR") dir = value;
      }
      EXPECT_EQ(dir, t.dir() / "line2");
      EXPECT_TRUE(std::filesystem::exists(dir / "VEKO.TMP"));
      if (cancels) std::filesystem::remove(dir / "VEKO.TMP");
      return platform::ChildOutcome{};
    };
    t.dialogue().Expect(kDownloadPrompt).Type("tetris.zip\r").Expect(kProtocolPrompt).Type("2\r");
    RunDownload(t);
    EXPECT_THAT(Shown(t), HasSubstr(cancels ? "\nDOWNLOAD CANCELLED\n" : "\nDOWNLOAD COMPLETE\n"));
    EXPECT_EQ(StoredUser(t).downloads, cancels ? 0 : 1);
    EXPECT_FALSE(t.Exists("line2/VEKO.TMP"));
    EXPECT_TRUE(t.Exists("VEKO.TMP"));
  }
}

// 5 MiB with an hour left: on the telnet modem the estimate is what the
// network line carries, on a serial line at the same CONNECT speed the
// formula's turnaround makes it 137 minutes, too long.
TEST(Download, TheEstimateFollowsTheLineTheCallerIsOn) {
  struct Case {
    bool network_modem;
    const char* network_speed;
    const char* estimate;
    bool allowed;
  };
  // The file costs 5242880 + 5 * 40960 = 5447680 bytes. At 1000000 characters per second that is 5
  // seconds and at 100000 it is 54. The serial line at 3840 needs 1418 + 6826 = 8244 seconds,
  // which is 137 minutes.
  for (const Case c :
       {Case{true, "10000000", "Estimated transmission time:  5 second(s)\n", true},
        Case{true, "1000000", "Estimated transmission time:  54 second(s)\n", true},
        Case{false, "10000000", "Estimated transmission time:  137 minute(s)\n", false}}) {
    TestBoard t;
    CallerOnLine(t);
    t.board().library = {"General", "FILES\\GENERAL\\"};
    t.board().call.line_speed = "38400";
    // Decides which speed the estimate uses: the network setting when true, the caller's line
    // speed when false. The line speed is 38400 in all three cases, so it cannot account for the
    // difference.
    t.port().answers_at_once = c.network_modem;
    t.ChangeSettings([&](core::Settings& s) { s.network_transfer_speed = c.network_speed; });
    t.WriteFile("files/general/BIG.BIN", std::string(5 << 20, 'b'));
    t.WriteFile("ftx.bat", "exit 0\n");
    t.dialogue().Expect(kDownloadPrompt).Type("big.bin\r").Expect(kProtocolPrompt).Type("2\r");
    RunDownload(t);
    const std::string shown = Shown(t);
    EXPECT_THAT(shown, HasSubstr("File size:  5242880 bytes\n Protocol:  ZMODEM\n\n"
                                 " Number of 128-byte blocks:  40960\n"
                                 "Number of 1024-byte blocks:   5120\n\n" +
                                 std::string(c.estimate)))
        << c.network_speed;
    EXPECT_EQ(shown.find("INSUFFICIENT TIME REMAINING") == std::string::npos, c.allowed);
    // A refused estimate must keep the batch file from starting, not merely show the message.
    EXPECT_EQ(t.runner().calls.size(), c.allowed ? 1u : 0u);
    EXPECT_EQ(StoredUser(t).downloads, c.allowed ? 1 : 0);
  }
}

// The 0-byte check ends the attempt before RunTransfer, so the runner sees no call, and
// RunTransfer's own removal of empty files, which is for uploads, plays no part here.
TEST(Download, AnEmptyFileIsDeletedAndReported) {
  TestBoard t;
  CallerOnLine(t);
  t.board().library = {"General", "FILES\\GENERAL\\"};
  t.WriteFile("files/general/EMPTY.TXT", "");
  t.dialogue().Expect(kDownloadPrompt).Type("empty.txt\r").Expect(kProtocolPrompt).Type("1\r");
  RunDownload(t);
  EXPECT_THAT(Shown(t), HasSubstr("ERROR:  File contains 0 bytes"));
  EXPECT_THAT(Shown(t), HasSubstr("\nDOWNLOAD CANCELLED\n"));
  EXPECT_FALSE(t.Exists("files/general/EMPTY.TXT"));
  EXPECT_TRUE(t.runner().calls.empty());
}

// Escape at the protocol prompt yields no protocol, so `take` returns false and the caller is back
// at the name prompt, not out of the command.
TEST(Download, QuittingTheProtocolPromptAsksForTheNameAgain) {
  TestBoard t;
  CallerOnLine(t);
  t.board().library = {"General", "FILES\\GENERAL\\"};
  t.dialogue()
      .Expect(kDownloadPrompt)
      .Type("readme.txt\r")
      .Expect(kProtocolPrompt)
      .Type("\x1b")
      .Expect(kDownloadPrompt)
      .Type("q\r");
  RunDownload(t);
  EXPECT_TRUE(t.dialogue().done());
  EXPECT_TRUE(t.runner().calls.empty());
}

// --- UPLOAD ----------------------------------------------------------------

constexpr const char* kUploadPrompt = "List (CR), Quit (ESC)\n: ";

void RunUpload(TestBoard& t) {
  // The area is a fixed path here, not the board's current one. "Test" and "Caller" are joined to
  // make the uploader's name in the listing.
  t.RunStep([&] { Upload(t.board(), 10, "FILES\\GENERAL\\", 5, "Test", "Caller"); });
  logs::FlushNodeLog(t.board(), false);
}

// FTX.BAT played: the driver leaves `content` at item 6.
void Receives(TestBoard& t, std::string content) {
  t.WriteFile("ftx.bat", "exit 0\n");
  // The content is captured by value because the callback runs long after this function has
  // returned; the board is captured by reference and must outlive the run.
  t.runner().child = [&t, content](const platform::ChildLaunch& launch, platform::Port*) {
    EXPECT_EQ(launch.args[3], "r");
    // The last argument is relative to the board directory, so it is joined to that directory
    // before the file is written.
    std::ofstream(t.dir() / launch.args.back(), std::ios::binary) << content;
    return platform::ChildOutcome{};
  };
}

// Follows a public upload from the first question to the stored record, the listing and the node
// log.
TEST(Upload, APublicUploadIsCountedAndCatalogued) {
  TestBoard t;
  CallerOnLine(t);
  Receives(t, "twelve bytes");
  t.clock().Set("12-24-2026", "10:00:00");
  // A description of blanks alone is not accepted and the question comes again. The second answer
  // loses its outer blanks, as the entry checked further down shows.
  t.dialogue()
      .Expect("Make upload private (y/N)?  ")
      .Type("n\r")
      .Expect("Enter file name, Private, List (CR), Quit (ESC)\n: ")
      .Type("new.txt\r")
      .Expect(kProtocolPrompt)
      .Type("2\r")
      .Expect("Please describe NEW.TXT:  ")
      .Type("   \r")
      .Expect("Please describe NEW.TXT:  ")
      .Type("  Fresh news  \r")
      .Expect("Is this correct (y/N)?  ")
      .Type("y\r");
  RunUpload(t);
  EXPECT_TRUE(t.dialogue().done());
  const std::string shown = Shown(t);
  EXPECT_THAT(shown, HasSubstr("Choose your UPLOAD PROTOCOL"));
  EXPECT_THAT(shown, HasSubstr(" bytes free\n"));
  EXPECT_THAT(shown, HasSubstr("\nFile name:  NEW.TXT\n Protocol:  ZMODEM\n\nUPLOAD IN PROGRESS"));
  EXPECT_THAT(shown, HasSubstr("\nUPLOAD COMPLETE\n"));
  EXPECT_THAT(shown,
              HasSubstr("                         L-------+-------+-------+-------+-------+----R\n"
                        "Please describe NEW.TXT:  "));
  EXPECT_THAT(shown, HasSubstr("\nFile description = [ Fresh news ]\n"));
  EXPECT_THAT(shown, HasSubstr("\nThanks for the upload!\n"));
  // 12 is the length of "twelve bytes", measured from the file that arrived, and the date is the
  // clock's with its year cut to two digits.
  const std::string entry = "NEW.TXT             12 12-24-26  Fresh news";
  // Only the end is compared, because the library's listing already has lines and an upload is
  // added below them.
  EXPECT_THAT(t.ReadFile("files/general/files.lst"),
              testing::EndsWith("\r\n~ Test Caller\r\n" + entry + "\r\n"));
  EXPECT_EQ(StoredUser(t).uploads, 1);
  EXPECT_THAT(t.NodeLog(),
              IsSupersetOf(std::vector<std::string>{
                  "Requested UPLOAD of [ NEW.TXT ]", "UPLOAD of [ NEW.TXT ] IN PROGRESS",
                  "UPLOAD COMPLETE", "*** Posted file description ***", entry}));
}

TEST(Upload, APrivateUploadToANewDirectoryGetsTheHeaderAndHiddenLines) {
  TestBoard t;
  CallerOnLine(t);
  // Creates the directory without a files.lst, so this upload is the one that starts the listing
  // and the header has to be written.
  t.WriteFile("uploads/x", "");
  Receives(t, "data");
  t.clock().Set("12-24-2026", "10:00:00");
  // "p" is typed twice to show that the switch works both ways and that the prompt follows it. The
  // upload ends up private again, which the listing lines then confirm.
  t.dialogue()
      .Expect("Make upload private (y/N)?  ")
      .Type("y\r")
      .Expect("Upload is PRIVATE")
      .Expect("Enter file name, Public, List (CR), Quit (ESC)\n: ")
      .Type("p\r")
      .Expect("Upload is PUBLIC")
      .Expect("Enter file name, Private, List (CR), Quit (ESC)\n: ")
      .Type("p\r")
      .Expect("Enter file name, Public, List (CR), Quit (ESC)\n: ")
      .Type("a*b.zip\r")
      .Expect(kProtocolPrompt)
      .Type("1\r")
      .Expect("Please describe AXB.ZIP:  ")
      .Type("Mine\r")
      .Expect("Is this correct (y/N)?  ")
      .Type("y\r");
  t.RunStep([&] { Upload(t.board(), 10, "UPLOADS\\", 5, "Test", "Caller"); });
  EXPECT_TRUE(t.dialogue().done());
  EXPECT_THAT(Shown(t), HasSubstr("PRIVATE file description = [ Mine ]"));
  std::string header;
  for (const std::string& line : ListingHeader()) header += line + "\r\n";
  // Compares the whole file, so an extra or missing line also fails. Each line below the header
  // starts with "~", including the entry.
  EXPECT_EQ(t.ReadFile("uploads/files.lst"),
            header +
                "~\r\n~ *** PRIVATE FILE ***\r\n~ Test Caller\r\n"
                "~ AXB.ZIP              4 12-24-26  Mine\r\n~\r\n");
}

TEST(Upload, NamesThatExistOrCannotBeAreRefused) {
  struct Case {
    const char* typed;
    const char* why;
  };
  // readme.txt lies in the upload directory itself and TETRIS.ZIP in another area, so the two
  // cases tell kHere from kElsewhere. The other two names are refused before any directory is
  // searched for them.
  for (const Case c : {Case{"readme.txt", "already exists in this AREA"},
                       Case{"TETRIS.ZIP", "already exists in another AREA"},
                       Case{"a.b.c", "name is invalid"}, Case{"../x", "name is invalid"}}) {
    TestBoard t;
    CallerOnLine(t);
    // The bare CR takes the default answer, No, so the upload stays public.
    t.dialogue()
        .Expect("Make upload private (y/N)?  ")
        .Type("\r")
        .Expect(kUploadPrompt)
        .Type(std::string(c.typed) + "\r")
        .Expect(kUploadPrompt)
        .Type("q\r");
    RunUpload(t);
    EXPECT_THAT(Shown(t),
                HasSubstr("\nCan't UPLOAD [ " + std::string(c.typed) + " ] - File " + c.why + "\n"))
        << c.typed;
    EXPECT_TRUE(t.runner().calls.empty());
  }
}

TEST(Upload, ASuccessWithoutAFileIsCancelledButTestModeCataloguesIt) {
  struct Case {
    const char* tail;
    bool catalogued;
  };
  // The same batch file and the same clock serve both runs, and only the date switch differs.
  // Without it the missing file turns the reported success into a cancellation.
  for (const Case c : {Case{"/RU", false}, Case{"/RU /12-24-2026", true}}) {
    TestBoard t(c.tail);
    CallerOnLine(t);
    t.clock().Set("12-24-2026", "10:00:00");
    t.WriteFile("ftx.bat", "exit 0\n");  // "succeeds", leaves no file
    t.dialogue()
        .Expect("Make upload private (y/N)?  ")
        .Type("\r")
        .Expect(kUploadPrompt)
        .Type("gone.zip\r")
        .Expect(kProtocolPrompt)
        .Type("1\r");
    // The description is asked for only after a delivery, so the cancelled run must not have these
    // steps, or the dialogue would not be done.
    if (c.catalogued) {
      t.dialogue()
          .Expect("Please describe GONE.ZIP:  ")
          .Type("Test\r")
          .Expect("(y/N)?  ")
          .Type("y\r");
    }
    RunUpload(t);
    EXPECT_TRUE(t.dialogue().done()) << c.tail;
    EXPECT_EQ(Shown(t).find("UPLOAD CANCELLED") == std::string::npos, c.catalogued) << c.tail;
    EXPECT_EQ(StoredUser(t).uploads, c.catalogued ? 1 : 0) << c.tail;
    EXPECT_EQ(t.ReadFile("files/general/files.lst").find("GONE.ZIP") != std::string::npos,
              c.catalogued)
        << c.tail;
    if (c.catalogued) {
      // No file arrived in test mode, so the entry shows a size of 0.
      EXPECT_THAT(t.ReadFile("files/general/files.lst"),
                  HasSubstr("GONE.ZIP             0 12-24-26  Test"));
    }
    EXPECT_FALSE(t.Exists("VEKO.TMP"));
  }
}

// An uploaded zip with a FILE_ID.DIZ: its first line stands above the ruler
// as the default, CR takes it, typed text still wins.
TEST(Upload, TheArchivesFileIdDizOffersTheDefaultDescription) {
  TestBoard t;
  CallerOnLine(t);
  // The first line holds colour sequences and is longer than the ruler. What is offered has the
  // sequences removed and stops after 46 characters, the width of the ruler from L to R; the
  // second line is not used.
  Receives(t, ZipArchive({Stored("CHESS.EXE", "MZ"),
                          Stored("file_id.diz",
                                 "\x1b[1mChess 2.1\x1b[0m - plays a fair game, and a long line "
                                 "it is\r\nBy A. Turing\r\n")}));
  t.clock().Set("12-24-2026", "10:00:00");
  // "Please describe CHESS.ZIP:  " is 28 characters.
  const std::string offer = "\n" + std::string(9, ' ') +
                            "FILE_ID.DIZ (CR):  Chess 2.1 - plays a fair game, and a long line\n" +
                            std::string(28, ' ') +
                            "L-------+-------+-------+-------+-------+----R\n"
                            "Please describe CHESS.ZIP:  ";
  // Tries each answer in turn: CR takes the default, "n" at the confirmation asks again with the
  // same offer, Escape repeats the question, and typed words replace the default.
  t.dialogue()
      .Expect("Make upload private (y/N)?  ")
      .Type("n\r")
      .Expect(kUploadPrompt)
      .Type("chess.zip\r")
      .Expect(kProtocolPrompt)
      .Type("2\r")
      .Expect(offer)
      .Type("\r")
      .Expect("\nFile description = [ Chess 2.1 - plays a fair game, and a long line ]\n")
      .Expect("Is this correct (y/N)?  ")
      .Type("n\r")
      .Expect(offer)
      .Type("\x1b")
      .Expect(offer)
      .Type("My own words\r")
      .Expect("\nFile description = [ My own words ]\n")
      .Expect("Is this correct (y/N)?  ")
      .Type("y\r");
  RunUpload(t);
  EXPECT_TRUE(t.dialogue().done());
  EXPECT_THAT(t.ReadFile("files/general/files.lst"), HasSubstr(" 12-24-26  My own words\r\n"));
}

// Hostile archives offer nothing (or, for a huge FILE_ID.DIZ, its first line
// from the first few KiB), write nothing beside the upload, and the caller
// describes the file as for any other upload.
TEST(Upload, AHostileArchiveOffersNoDefaultAndWritesNothing) {
  // The opening text is 12 bytes long, so the filler brings the member to exactly 10 MiB while its
  // first line stays short.
  const ZipEntry huge =
      Stored("FILE_ID.DIZ", "Huge one\r\n\r\n" + std::string((10 << 20) - 12, 'D'));
  // Holds 4 bytes but declares almost 4 GiB, so the declared size and the real one contradict each
  // other.
  ZipEntry lying = Stored("FILE_ID.DIZ", "Tiny");
  lying.declared_size = 0xfffffff0;
  struct Case {
    const char* what;
    std::string archive;
    const char* offered;  // nullptr: no default
  };
  const Case cases[] = {
      {"dot-dot names",
       ZipArchive({Stored("../FILE_ID.DIZ", "Escaped\r\n"),
                   Stored("../../../tmp/FILE_ID.DIZ", "Escaped\r\n")}),
       nullptr},
      {"zip bomb", ZipArchive({ZipBombEntry("FILE_ID.DIZ", 65536, 0xfffffff0)}), nullptr},
      {"declares 4 GB", ZipArchive({lying}), nullptr},
      {"nested zip", ZipArchive({Stored("IN.ZIP", ZipArchive({Stored("FILE_ID.DIZ", "Inner")}))}),
       nullptr},
      {"10 MB FILE_ID.DIZ", ZipArchive({huge}), "Huge one"},
  };
  for (const Case& c : cases) {
    TestBoard t;
    CallerOnLine(t);
    Receives(t, c.archive);
    // CR at the first prompt accepts a default if there is one. Without one it is an empty answer
    // and the question is repeated, which the extra step below expects.
    t.dialogue()
        .Expect("Make upload private (y/N)?  ")
        .Type("n\r")
        .Expect(kUploadPrompt)
        .Type("evil.zip\r")
        .Expect(kProtocolPrompt)
        .Type("2\r")
        .Expect("Please describe EVIL.ZIP:  ")
        .Type("\r");
    if (!c.offered) t.dialogue().Expect("Please describe EVIL.ZIP:  ").Type("Typed\r");
    t.dialogue().Expect("Is this correct (y/N)?  ").Type("y\r");
    RunUpload(t);
    EXPECT_TRUE(t.dialogue().done()) << c.what;
    const std::string shown = Shown(t);
    EXPECT_EQ(shown.find("FILE_ID.DIZ (CR)") != std::string::npos, c.offered != nullptr) << c.what;
    EXPECT_THAT(t.ReadFile("files/general/files.lst"),
                HasSubstr(std::string("  ") + (c.offered ? c.offered : "Typed") + "\r\n"))
        << c.what;
    // Lists everything below the board directory after the upload. The archive itself is stored as
    // EVIL.ZIP, so any name with FILE_ID in it would have to be an unpacked member.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(t.dir())) {
      names.push_back(entry.path().lexically_relative(t.dir()).string());
    }
    EXPECT_THAT(names, Not(Contains(HasSubstr("FILE_ID")))) << c.what;
    // The walk above does not reach outside the board directory, so the place where a "../" name
    // would land from there is checked separately.
    EXPECT_FALSE(std::filesystem::exists(t.dir().parent_path() / "FILE_ID.DIZ")) << c.what;
  }
}

// Needs no scripted dialogue, since each gate returns before the question about a private upload.
TEST(Upload, TheGatesRefuseWithTheirTexts) {
  TestBoard t;
  CallerOnLine(t);
  t.RunStep([&] {
    // Level 11 is refused while the next call passes the same check with 10 and fails on its empty
    // path, so the two calls also mark the exact limit.
    Upload(t.board(), 11, "FILES\\GENERAL\\", 5, "Test", "Caller");
    Upload(t.board(), 10, "", 5, "Test", "Caller");
    // Set last, because the local mode gate comes first in Upload and would hide the other two
    // messages.
    t.board().call.local_mode = true;
    Upload(t.board(), 10, "FILES\\GENERAL\\", 5, "Test", "Caller");
  });
  EXPECT_THAT(Shown(t), HasSubstr("\nCan't UPLOAD - Your security level isn't high enough\n"));
  EXPECT_THAT(Shown(t), HasSubstr("\nCan't UPLOAD - Please select an AREA first\n"));
  EXPECT_THAT(Shown(t), HasSubstr("\nCan't UPLOAD in LOCAL mode\n"));
}

}  // namespace
}  // namespace files
