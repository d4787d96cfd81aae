// The message being composed, from the WRITE gate until it is sent or dropped.
#pragma once

#include <string>
#include <vector>

#include "messages/group_files.h"

namespace messages {

// The message as the caller composes it: its header as far as he fills it
// in (to_name up to 51 characters, to_id, subject up to 50, private or not,
// the message replied to; the sender and the rest are filled in when it is
// posted) and its lines. It goes to the group files as it stands.
struct Draft : MessageHeader {
  std::vector<std::string> lines;  // each at most 78 characters
  int max_lines = 25;
  bool sent = false;
};

}  // namespace messages
