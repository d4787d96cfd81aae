// What a prompt hands back (the line read and the flags it left) and what a
// key poll, a More prompt or a paged display hands back (the key and the
// flags as they stand after it).
#pragma once

#include <string>
#include <utility>

#include "core/input_state.h"

namespace io {

// The run-wide input results keep the last one as well (core::InputState).
using Reply = core::Reply;

// What a key poll found and the flags it left. CR, abort and nonstop carry
// over from the polls before it unless the poll reset them, so a display
// that polls after every line stops at the abort flag of any of them.
struct Keys {
  std::string bytes;       // a console key, or all that waited at the line; empty: none
  bool cr = false;         // CR, Ctrl-Q or Ctrl-S: hold the page at the next More check
  bool abort = false;      // ESC or one of its equivalents
  bool nonstop = false;    // the blank: no more More prompts
  bool local_key = false;  // the key came from the console

  bool empty() const { return bytes.empty(); }
};

// The flags as the last reply holds them now, with the key that came.
inline Keys FlagsNow(const Reply& last, std::string bytes = {}) {
  return Keys{std::move(bytes), last.cr, last.abort, last.nonstop, last.local_key};
}

}  // namespace io
