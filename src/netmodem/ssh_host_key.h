// The SSH listener's host key: an Ed25519 key kept in one file, made on the
// first start and read by every later one, so callers see the same
// fingerprint every time.
#pragma once

#include <memory>
#include <string>

struct ssh_key_struct;

namespace netmodem {

struct SshKeyFree {
  void operator()(ssh_key_struct* key) const;
};
using SshKey = std::unique_ptr<ssh_key_struct, SshKeyFree>;

// The key in `path`. When no file is there, a new Ed25519 key is made and
// written there first, readable by the owner only (mode 0600), the file
// appearing whole or not at all. A file that is there but cannot be read as
// a private key (wrong contents, not a file, no permission) is an error and
// is left as it is: a null key, with the reason in `error`.
SshKey LoadOrMakeHostKey(const std::string& path, std::string& error);

// "SHA256:..." as ssh-keygen -l shows it, for the SysOp and the tests.
std::string HostKeyFingerprint(ssh_key_struct* key);

}  // namespace netmodem
