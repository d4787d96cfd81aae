// libFuzzer target for the message text splitter: any text must split
// without a crash, compose into a text that splits into the same parts, and
// keep every SEEN-BY and PATH line it writes within the standard width.
// Also built with: ftn/address.cc
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ftn/message_body.h"

namespace {

// The alphabet of the sample runner has few of the words the splitter
// looks for; put some in front of the input's own lines.
const char* const kLineStarts[] = {"AREA:",
                                   "\x01MSGID: ",
                                   "\x01"
                                   "CHRS: UTF-8 4",
                                   "SEEN-BY: ",
                                   "\x01PATH: ",
                                   "--- ",
                                   " * Origin: ",
                                   "\x01Via ",
                                   "",
                                   "200/"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (i == 0 || data[i - 1] == '\r')
      text += kLineStarts[data[i] % (sizeof kLineStarts / sizeof *kLineStarts)];
    text += c;
  }
  const ftn::MessageBody first = ftn::SplitBody(text);
  const std::string composed = ftn::ComposeBody(first);
  ftn::MessageBody second = ftn::SplitBody(composed);
  second.bad_entries = first.bad_entries;  // the skipped entries are not written again
  if (!(second == first)) std::abort();
  if (ftn::ComposeBody(second) != composed) std::abort();
  for (const auto* entries : {&first.seen_by, &first.path}) {
    for (const std::string& line : ftn::FormatNetNodes("SEEN-BY: ", *entries)) {
      if (line.size() > ftn::kControlLineWidth) std::abort();
    }
  }
  return 0;
}
