// The ways a caller reaches a network line, told to the SysOp under the READY
// screen's banner: "Callers: telnet 127.0.0.1 2323, ssh -p 2222 bbs@127.0.0.1,"
// and "http://127.0.0.1:8023/" on the next line when one line is too narrow.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace session {

// The lines for a port's device text, none at most `width` columns wide; none
// at all for a serial device or a text that is not a listener list. A
// listener on all addresses is called on this machine's loopback address; one
// on port 0 (a free port, known only once it listens) is left out.
std::vector<std::string> CallersLines(std::string_view device, std::size_t width);

}  // namespace session
