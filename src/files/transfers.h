// DOWNLOAD and UPLOAD: the gates, the file search over all areas, the
// estimate, FTX.BAT with the marker VEKO.TMP (files/transfer_marker.h) and
// how it ended, and the accounting afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/protocols.h"

namespace core {
struct Board;
}

namespace files {

// Where FindFileInAreas found a name.
enum class Found {
  kNowhere = 0,      // in no admitted area
  kInvalidName = 1,  // not a usable file name
  kHere = -1,        // in the start directory
  kElsewhere = -2,   // in another area's directory
};
Found FindFileInAreas(core::Board& board, const std::string& start_path,
                      const std::string& file_name, std::string& found_path);

// A name the file-name routine has made safe can still be one that cannot be
// a file of an area ("+" where it overflowed 8.3, a device name, ".", "..").
bool UsableFileName(std::string_view file_name);

// The download estimate for `size` bytes at `cps` characters per second.
// On a serial line each 128-byte block costs 5 bytes of overhead and a sixth
// of a second of turnaround, as a protocol that waits for each block's answer
// spends on a modem. On the telnet modem (telnet, SSH, web) the CONNECT speed
// is only a figure the modem reports and the protocols stream over TCP with
// no wait per block: the rate is NETWORK_TRANSFER_SPEED= (bits per second, 10
// to the byte as on a wire), and the blocks cost their overhead bytes only.
enum class Line { kSerial, kNetwork };
struct Estimate {
  std::int64_t blocks_128 = 0;
  std::int64_t blocks_1024 = 0;
  std::int64_t seconds = 0;
};
Estimate EstimateTransfer(std::int64_t size, std::int64_t cps, Line line = Line::kSerial);

// The FTX.BAT command line: port, speed, "s" or "r", the protocol code and
// the file's path on this host (relative to the board directory when it lies
// inside it).
std::string FtxCommandLine(core::Board& board, Direction direction, std::string_view code,
                           std::string_view board_file_name);

// How one run of FTX.BAT ended: the file went across; it did not (FTX.BAT
// took the marker away, or an upload left no file or an empty one); FTX.BAT
// could not be started. In the date switch's test mode nothing runs and the
// transfer counts as delivered.
enum class Transfer { kDelivered, kCancelled, kNotStarted };
struct TransferResult {
  Transfer outcome = Transfer::kNotStarted;
  int exit_status = 0;  // FTX.BAT's exit code when it ran, else 0
};

// Runs FTX.BAT for one transfer of `board_file_name` with protocol `code`:
// lays the marker, runs the batch file, reads the marker and takes it away.
// An upload that left an empty file loses it.
TransferResult RunTransfer(core::Board& board, Direction direction, std::string_view code,
                           const std::string& board_file_name);

void Download(core::Board& board, int security, const std::string& area_name,
              const std::string& area_path, int system_ratio);
void Upload(core::Board& board, int security, const std::string& upload_path, int system_ratio,
            const std::string& first_name, const std::string& last_name);

// "UPLOAD COMPLETE" or "DOWNLOAD COMPLETE", the statistics, the new ratio
// logged and the user record written back.
void LoadComplete(core::Board& board, Direction direction, int system_ratio);

}  // namespace files
