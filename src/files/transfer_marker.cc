#include "files/transfer_marker.h"

#include <filesystem>
#include <optional>
#include <string>

#include "core/run_control.h"
#include "platform/file_system.h"
#include "store/text_file.h"

namespace files {

namespace {

constexpr std::string_view kMarker = "VEKO.TMP";

std::string MarkerIn(std::string_view directory) {
  return std::string(directory) + std::string(kMarker);
}

}  // namespace

bool LayMarker(const platform::FileSystem& files, std::string_view directory) {
  const std::optional<std::filesystem::path> host = files.Resolve(MarkerIn(directory));
  if (!host) return false;
  platform::TextFile marker;
  const int result = marker.Open(*host, store::OpenMode::kOutput, false);
  marker.Close();
  switch (result) {
    case 0:
      return true;
    case 53:  // a missing directory on the way
    case 64:
    case 75:
    case 76:
      return false;
    default:
      throw core::BoardError(result);
  }
}

bool MarkerLeft(const platform::FileSystem& files, std::string_view directory) {
  return files.Exists(MarkerIn(directory));
}

void ClearMarker(const platform::FileSystem& files, std::string_view directory) {
  files.Remove(MarkerIn(directory));
}

}  // namespace files
