// An area's catalogue FILES.LST and the FILES menu commands that read it:
// LIST, FIND, NEW and STATISTICS.
//
// FILES.LST: CR LF lines in the area's directory, appended to by uploads and
// never rewritten. A line holding "~" anywhere is a comment (hidden from
// every listing and search). An entry line:
//   columns  1-12  file name, upper case, left-aligned
//   columns 13-22  size in bytes, right-aligned with its sign position
//   column  23     a blank
//   columns 24-31  upload date MM-DD-YY
//   columns 32-33  two blanks
//   columns 34-    the uploader's description (up to 46 characters)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core {
struct Board;
}

namespace files {

// The four lines an upload writes first into a new FILES.LST.
std::vector<std::string> ListingHeader();
// Adds an upload's lines to the FILES.LST of `directory`, the header first
// when the file is new, in one append under the file's append lock, so that
// the lines of uploads on several lines never mix. A missing directory
// stores nothing; other failures are reported as the text-file opener
// reports them.
void AppendToListing(core::Board& board, const std::string& directory,
                     const std::vector<std::string>& lines);
// The entry line; a size too wide for its column keeps all its digits.
std::string EntryLine(std::string_view file_name, std::int64_t size, std::string_view date,
                      std::string_view description);

void ListFiles(core::Board& board, std::string_view title, std::string_view path);
void FindFiles(core::Board& board, int start_level, const std::string& name,
               const std::string& path);
void NewFiles(core::Board& board, int start_level, const std::string& name,
              const std::string& path);
// One FIND search: every admitted area, the one in hand first, for lines
// holding `text` in any case; shows them and the match total.
void SearchForText(core::Board& board, int start_level, const std::string& name,
                   const std::string& path, std::string_view text);
void FileStatistics(core::Board& board, bool log_it, int system_ratio);

// NEW's test of one FILES.LST line against a checked start date.
bool UploadedOnOrAfter(std::string_view line, std::string_view start_date);

}  // namespace files
