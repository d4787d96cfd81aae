#include "files/transfer_marker.h"

#include <string>

#include "platform/file_system.h"
#include "store/text_file.h"

namespace files {

namespace {

constexpr std::string_view kMarker = "VEKO.TMP";

std::string MarkerIn(std::string_view directory) {
  return std::string(directory) + std::string(kMarker);
}

}  // namespace

// The directory probe lays the very file the marker is.
bool LayMarker(const platform::FileSystem& files, std::string_view directory) {
  return store::ProbeDirectory(files, directory);
}

bool MarkerLeft(const platform::FileSystem& files, std::string_view directory) {
  return files.Exists(MarkerIn(directory));
}

void ClearMarker(const platform::FileSystem& files, std::string_view directory) {
  files.Remove(MarkerIn(directory));
}

}  // namespace files
