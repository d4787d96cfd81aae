#include "netmodem/ssh_host_key.h"

#include <fcntl.h>
#include <libssh/libssh.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

namespace netmodem {

namespace {

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A new key written beside the final name and linked into place, so a run
// that stops half-way never leaves a cut key behind, and a key another run
// put there meanwhile is never overwritten.
bool MakeKeyFile(const std::string& path, std::string& error) {
  ssh_key key = nullptr;
  if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key) != SSH_OK) {
    error = "SSH host key " + path + " could not be made";
    return false;
  }
  char* text = nullptr;
  const int exported = ssh_pki_export_privkey_base64(key, nullptr, nullptr, nullptr, &text);
  ssh_key_free(key);
  if (exported != SSH_OK) {
    error = "SSH host key " + path + " could not be made";
    return false;
  }
  std::string contents(text);
  ssh_string_free_char(text);
  if (contents.empty() || contents.back() != '\n') contents += '\n';

  // Each run's own temporary name: the lines of a new board start at once,
  // and each may make a key (the first one linked stays).
  const std::string temporary = path + ".new" + std::to_string(::getpid());
  ::unlink(temporary.c_str());  // left by a run that stopped before linking it
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "SSH host key " + path + " could not be written: " + std::strerror(errno);
    return false;
  }
  const bool written = ::fchmod(fd, 0600) == 0 && WriteAll(fd, contents) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  const bool linked = written && closed && ::link(temporary.c_str(), path.c_str()) == 0;
  const int link_errno = errno;
  ::unlink(temporary.c_str());
  if (!linked && link_errno != EEXIST) {
    error = "SSH host key " + path + " could not be written: " + std::strerror(link_errno);
    return false;
  }
  return true;  // made here, or by another run just now: read it either way
}

}  // namespace

void SshKeyFree::operator()(ssh_key_struct* key) const { ssh_key_free(key); }

SshKey LoadOrMakeHostKey(const std::string& path, std::string& error) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) {  // a link to a key elsewhere is followed
    if (errno != ENOENT) {
      error = "SSH host key " + path + " cannot be read: " + std::strerror(errno);
      return nullptr;
    }
    if (!MakeKeyFile(path, error)) return nullptr;
  } else if (!S_ISREG(status.st_mode)) {
    error = "SSH host key " + path + " cannot be read: not a file";
    return nullptr;
  }
  ssh_key key = nullptr;
  if (ssh_pki_import_privkey_file(path.c_str(), nullptr, nullptr, nullptr, &key) != SSH_OK) {
    error = "SSH host key " + path + " cannot be read as a private key";
    return nullptr;
  }
  return SshKey(key);
}

std::string HostKeyFingerprint(ssh_key_struct* key) {
  ssh_key public_key = nullptr;
  if (ssh_pki_export_privkey_to_pubkey(key, &public_key) != SSH_OK) return "";
  unsigned char* hash = nullptr;
  std::size_t length = 0;
  std::string fingerprint;
  if (ssh_get_publickey_hash(public_key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) == 0) {
    char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
    if (text != nullptr) fingerprint = text;
    ssh_string_free_char(text);
    ssh_clean_pubkey_hash(&hash);
  }
  ssh_key_free(public_key);
  return fingerprint;
}

}  // namespace netmodem
