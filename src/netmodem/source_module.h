// The SSH and web ways in are modules of their own (veko_ssh.so and
// veko_web.so, beside the program or in the folder it was installed with),
// loaded only by a line whose device text names them: a telnet-only board
// never loads libssh or libwebsockets and what they bring. A program that
// has them linked in (the tests) uses those.
#pragma once

#include <memory>
#include <string>

#include "netmodem/call_source.h"

// What each module defines: the source for `where`, with the SSH host key's
// path or the web terminal's folder in `option`. Weak here: null in a
// program that has not linked the module in.
extern "C" {
netmodem::CallSource* VekoNewSshSource(const netmodem::Listener& where, const std::string& option)
    __attribute__((weak, visibility("default")));
netmodem::CallSource* VekoNewWebSource(const netmodem::Listener& where, const std::string& option)
    __attribute__((weak, visibility("default")));
}

namespace netmodem {

// The source for an SSH or web listener. When its module cannot be loaded,
// a source whose Listen fails with the reason.
std::unique_ptr<CallSource> NewModuleSource(const Listener& where, const std::string& option);

}  // namespace netmodem
