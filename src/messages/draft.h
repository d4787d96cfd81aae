// The message being composed, from the WRITE gate until it is sent or dropped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "messages/group_files.h"

namespace messages {

struct Draft {
  std::string to_name;            // up to 51 characters
  std::string to_id = kNoUserId;  // "00000000": to all, or to a name not in USER.LOG
  std::string subject;            // up to 50 characters
  bool is_private = false;
  std::int32_t reply_to = 0;
  std::vector<std::string> lines;  // each at most 78 characters
  int max_lines = 25;
  bool sent = false;
};

}  // namespace messages
