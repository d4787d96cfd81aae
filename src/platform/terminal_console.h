// The SysOp's local console on Linux: the controlling terminal in raw mode,
// drawn with ANSI sequences, or a headless console when there is no terminal.
#pragma once

#include <memory>

#include "platform/console.h"

namespace platform {

// The terminal console when both standard input and output are terminals;
// otherwise a headless one (Present() false, output dropped, no keys).
//
// The terminal console puts the terminal in raw mode (Ctrl-C, Ctrl-S, Ctrl-Q
// and CR arrive as keys), sets rows 1-24 as the scrolling region and clears
// the screen. It restores the terminal when it is destroyed, at exit and on
// SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGABRT and SIGSEGV (then the signal takes
// its course). Board text is CP437; it is shown as UTF-8 when LC_ALL,
// LC_CTYPE or LANG (the first one set) names UTF-8, else passed as bytes.
// HasColourAdapter() is false when TERM is "dumb" or NO_COLOR is set and not
// empty: the screen then shows bright, blinking, reverse and hidden text only.
// Tone() is silent; the bell is BEL written with Write().
std::unique_ptr<Console> OpenLocalConsole();

}  // namespace platform
