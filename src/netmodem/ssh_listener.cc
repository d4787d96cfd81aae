#include "netmodem/ssh_listener.h"

#include <fcntl.h>
#include <libssh/libssh.h>
#include <libssh/server.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <utility>

#include "netmodem/listen_socket.h"

namespace netmodem {

// The connections in the handshake, oldest first. An address may hold its
// share at once and no more. Past the cap in all, the newcomer takes the
// place of the oldest handshake of the address that holds the most (himself
// counted): callers that never finish their handshake then push out only
// each other, and a caller from an address with fewer of them gets his turn.
struct SshListener::Handshakes {
  struct Entry {
    long id;
    std::string address;
    SshSession* session;  // null until Attach; valid while the entry is here
  };
  // Signalled at each change of a session's state, for the line's wait.
  const int ends_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  ~Handshakes() {
    if (ends_fd >= 0) ::close(ends_fd);
  }
  void Signal() const {
    const uint64_t one = 1;
    if (::write(ends_fd, &one, sizeof one) < 0) {
      // Signalled already as far as it goes: the line looks anyway.
    }
  }

  std::mutex mutex;
  std::list<Entry> entries;
  std::map<std::string, int> by_address;
  long next_id = 0;

  // The newcomer's entry, or -1 when his address has its share already.
  long Begin(const std::string& address, const Options& options) {
    std::lock_guard<std::mutex> lock(mutex);
    const auto held = by_address.find(address);
    const int from_there = held == by_address.end() ? 0 : held->second;
    if (from_there >= options.most_handshakes_per_address) return -1;
    if (static_cast<int>(entries.size()) >= options.most_handshakes && !entries.empty()) {
      DropOldestOfBusiest(address, options);
    }
    ++by_address[address];
    entries.push_back({next_id, address, nullptr});
    return next_id++;
  }
  void Attach(long id, SshSession* session) {
    std::lock_guard<std::mutex> lock(mutex);
    for (Entry& entry : entries) {
      if (entry.id == id) entry.session = session;
    }
  }
  // The handshake is over (called on the session's thread, before the
  // session can go): its entry, if it was not dropped, goes.
  void End(long id) {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
      if (entry->id == id) {
        Forget(entry);
        return;
      }
    }
  }

 private:
  void DropOldestOfBusiest(const std::string& newcomer, const Options& options) {
    auto count = [&](const std::string& address) {
      const auto held = by_address.find(address);
      return (held == by_address.end() ? 0 : held->second) + (address == newcomer ? 1 : 0);
    };
    int most = count(newcomer);
    for (const auto& [address, n] : by_address) most = std::max(most, count(address));
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
      if (count(entry->address) != most) continue;
      if (entry->session != nullptr) {
        entry->session->DropForNewcomer("room made for a newer caller (" +
                                        std::to_string(options.most_handshakes) +
                                        " handshakes at once)");
      }
      Forget(entry);
      return;
    }
  }
  void Forget(std::list<Entry>::iterator entry) {
    if (--by_address[entry->address] <= 0) by_address.erase(entry->address);
    entries.erase(entry);
  }
};

SshListener::SshListener(int listening_fd, const Options& options)
    : listening_fd_(listening_fd), options_(options), handshakes_(std::make_shared<Handshakes>()) {}

std::unique_ptr<SshListener> SshListener::Create(int listening_fd, const Options& options,
                                                 std::string& error) {
  ssh_init();  // once per process; later calls only count
  SshKey key = LoadOrMakeHostKey(options.host_key_path, error);
  if (!key) return nullptr;
  std::unique_ptr<SshListener> listener(new SshListener(listening_fd, options));
  listener->fingerprint_ = HostKeyFingerprint(key.get());
  listener->bind_ = ssh_bind_new();
  if (listener->bind_ == nullptr ||
      ssh_bind_options_set(listener->bind_, SSH_BIND_OPTIONS_IMPORT_KEY, key.get()) != SSH_OK) {
    error = "SSH host key " + options.host_key_path + " cannot be used";
    return nullptr;
  }
  key.release();  // the bind owns it now
  ::fcntl(listening_fd, F_SETFL, ::fcntl(listening_fd, F_GETFL) | O_NONBLOCK);
  return listener;
}

SshListener::~SshListener() {
  if (bind_ != nullptr) ssh_bind_free(bind_);
}

std::unique_ptr<SshSession> SshListener::Accept(std::string* turned_away) {
  // libssh runs the connection blocking, on the session's thread.
  std::string peer;
  const int fd = AcceptConnection(listening_fd_, peer, /*non_blocking=*/false);
  if (fd < 0) return nullptr;
  const std::string host =
      peer.front() == '[' ? peer.substr(1, peer.rfind(']') - 1) : peer.substr(0, peer.rfind(':'));
  // Keys and echoes go at once, not held back to fill a segment.
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  const long id = handshakes_->Begin(host, options_);
  if (id < 0) {
    ::close(fd);
    if (turned_away != nullptr) *turned_away = peer;
    return nullptr;
  }
  auto handshake_over = [handshakes = handshakes_, id] { handshakes->End(id); };
  ssh_session session = ssh_new();
  if (session == nullptr) {
    ::close(fd);
    handshake_over();
    return nullptr;
  }
  // The session owns the connection from here on, also when this fails.
  if (ssh_bind_accept_fd(bind_, session, fd) != SSH_OK) {
    ssh_free(session);
    handshake_over();
    return nullptr;
  }
  const int watch_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  auto accepted = std::make_unique<SshSession>(
      session, watch_fd, std::move(peer), options_.handshake_seconds, std::move(handshake_over),
      [handshakes = handshakes_] { handshakes->Signal(); });
  handshakes_->Attach(id, accepted.get());
  return accepted;
}

int SshListener::StateChangesDescriptor() const { return handshakes_->ends_fd; }

void SshListener::TakeStateChanges() {
  uint64_t count = 0;
  if (::read(handshakes_->ends_fd, &count, sizeof count) < 0) {
    // None since the last look.
  }
}

}  // namespace netmodem
