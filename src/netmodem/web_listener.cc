#include "netmodem/web_listener.h"

#include <fcntl.h>
#include <libwebsockets.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <list>
#include <sstream>

#include "netmodem/listen_socket.h"

namespace netmodem {

namespace {

// Board output held for a browser that is slow to take it, and keys held for
// a board that is slow to read them; past these the other side is not read.
// The board's output held for the browser, and the most one frame carries:
// a display goes out in few large frames, each read straight in behind the
// room libwebsockets wants before it (LWS_PRE).
constexpr std::size_t kHeldBytes = 64 * 1024;
constexpr std::size_t kWriteChunk = 64 * 1024;
constexpr int kAcceptsPerTurn = 16;

constexpr char kProtocol[] = "veko";
constexpr char kStreamProtocol[] = "veko-stream";

// The page served when the web folder has none.
constexpr std::string_view kMissingPage =
    "<!DOCTYPE html><title>VEKO</title><p>The web terminal is not installed on this board "
    "(npm ci in its web folder).</p>\n";

std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string Header(lws* wsi, lws_token_indexes token) {
  char value[256];
  const int length = lws_hdr_copy(wsi, value, sizeof value, token);
  return length > 0 ? std::string(value, static_cast<std::size_t>(length)) : std::string();
}

// One browser call on the service thread: its WebSocket and the thread's end
// of the board's stream, each closed on its own; the link goes with the last.
struct Link {
  lws* socket = nullptr;
  lws* stream = nullptr;
  int stream_fd = -1;
  // LWS_PRE bytes of room, then the board's bytes not yet framed.
  std::string to_browser = std::string(LWS_PRE, '\0');
  std::size_t ToBrowserSize() const { return to_browser.size() - LWS_PRE; }
  std::string to_board;
  std::string text;  // a text frame being read
  std::size_t message_bytes = 0;
  bool board_done = false;  // the board has hung up or let the call go
  std::shared_ptr<WebCallState> state;
};

struct HttpReply {
  const std::string* body = nullptr;
  std::size_t sent = 0;
};

struct SocketData {
  Link* link = nullptr;
};

int Callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, std::size_t len);

const lws_protocols kProtocols[] = {
    {"http", Callback, sizeof(HttpReply), 0, 0, nullptr, 0},
    {kProtocol, Callback, sizeof(SocketData), 4096, 0, nullptr, 0},
    {kStreamProtocol, Callback, 0, 0, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

}  // namespace

struct WebListener::Server {
  Options options;
  int listening_fd = -1;
  lws_context* context = nullptr;
  lws_vhost* vhost = nullptr;
  lws* listener = nullptr;
  std::atomic<bool> stop{false};
  std::atomic<bool> accepting{true};
  std::string page, script, style;
  std::list<lws*> waiting;  // connections not yet a call, oldest first

  std::mutex mutex;  // guards opened
  std::vector<std::unique_ptr<WebCall>> opened;
  // Readable while calls wait in opened, for the board's wait.
  int calls_ready_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);

  void AcceptAll() {
    for (int i = 0; i < kAcceptsPerTurn; ++i) {
      if (!accepting) {
        lws_rx_flow_control(listener, 0);
        return;
      }
      const int fd = ::accept4(listening_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      const int on = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      while (waiting.size() >= options.most_waiting) {
        lws_set_timeout(waiting.front(), PENDING_TIMEOUT_HTTP_CONTENT, LWS_TO_KILL_ASYNC);
        waiting.pop_front();
      }
      lws* connection = lws_adopt_socket_vhost(vhost, fd);  // closes fd when it fails
      if (connection == nullptr) continue;
      lws_set_timeout(connection, PENDING_TIMEOUT_HTTP_CONTENT, options.handshake_seconds);
      waiting.push_back(connection);
    }
  }

  // The WebSocket may be taken: it comes from the board's own page.
  static bool FromOwnPage(lws* wsi) {
    const lws_protocols* protocol = lws_get_protocol(wsi);
    if (protocol == nullptr || std::strcmp(protocol->name, kProtocol) != 0) return false;
    const std::string host = Header(wsi, WSI_TOKEN_HOST);
    return !host.empty() && Header(wsi, WSI_TOKEN_ORIGIN) == "http://" + host;
  }

  int Opened(lws* wsi, SocketData& data) {
    waiting.remove(wsi);
    lws_set_timeout(wsi, NO_PENDING_TIMEOUT, 0);
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) return -1;
    auto link = std::make_unique<Link>();
    link->socket = wsi;
    link->stream_fd = pair[1];
    link->state = std::make_shared<WebCallState>();
    lws_sock_file_fd_type stream_fd;
    stream_fd.filefd = pair[1];
    link->stream = lws_adopt_descriptor_vhost(vhost, LWS_ADOPT_RAW_FILE_DESC, stream_fd,
                                              kStreamProtocol, nullptr);
    if (link->stream == nullptr) {
      ::close(pair[0]);
      return -1;
    }
    lws_set_opaque_user_data(link->stream, link.get());
    auto call = std::make_unique<WebCall>(pair[0], PeerOf(lws_get_socket_fd(wsi)), link->state);
    data.link = link.release();
    std::lock_guard<std::mutex> lock(mutex);
    opened.push_back(std::move(call));
    const std::uint64_t one = 1;
    if (::write(calls_ready_fd, &one, sizeof one) < 0) {
      // Already signalled as far as it goes: the board looks anyway.
    }
    return 0;
  }

  // The browser's keys to the board, as far as its stream takes them.
  static void ToBoard(Link& link) {
    while (!link.to_board.empty()) {
      const ssize_t n =
          ::send(link.stream_fd, link.to_board.data(), link.to_board.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      link.to_board.erase(0, static_cast<std::size_t>(n));
    }
    if (link.socket != nullptr) lws_rx_flow_control(link.socket, link.to_board.empty() ? 1 : 0);
    if (!link.to_board.empty() && link.stream != nullptr) lws_callback_on_writable(link.stream);
  }

  static int Received(lws* wsi, Link& link, const char* bytes, std::size_t length) {
    if (lws_is_first_fragment(wsi)) link.message_bytes = 0;
    link.message_bytes += length;
    if (link.message_bytes + lws_remaining_packet_payload(wsi) > kMostFrameBytes) {
      lws_close_reason(wsi, LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE, nullptr, 0);
      return -1;
    }
    if (lws_frame_is_binary(wsi)) {
      link.to_board.append(bytes, length);
      ToBoard(link);
      return 0;
    }
    // "size COLUMNS ROWS": the terminal's size.
    if (link.text.size() < 64) link.text.append(bytes, std::min<std::size_t>(length, 64));
    if (!lws_is_final_fragment(wsi)) return 0;
    int columns = 0, rows = 0;
    char rest = 0;
    if (std::sscanf(link.text.c_str(), "size %d %d%c", &columns, &rows, &rest) == 2 &&
        columns >= 1 && columns <= 999 && rows >= 1 && rows <= 999) {
      std::lock_guard<std::mutex> lock(link.state->mutex);
      link.state->window = {columns, rows};
      ++link.state->window_changes;
    }
    link.text.clear();
    return 0;
  }

  // What the board wrote, as far as the browser's side holds it.
  static int FromBoard(Link& link) {
    while (link.ToBrowserSize() < kHeldBytes) {
      const std::size_t held = link.to_browser.size();
      link.to_browser.resize(LWS_PRE + kHeldBytes);
      const ssize_t n =
          ::recv(link.stream_fd, link.to_browser.data() + held, link.to_browser.size() - held, 0);
      link.to_browser.resize(held + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
      if (n > 0) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
      link.board_done = true;  // its end is shut or closed
      break;
    }
    if (link.socket != nullptr) lws_callback_on_writable(link.socket);
    if (link.board_done) return -1;  // closes the stream; the socket closes once its output is out
    if (link.ToBrowserSize() >= kHeldBytes) lws_rx_flow_control(link.stream, 0);
    return 0;
  }

  static int ToBrowser(lws* wsi, Link& link) {
    if (link.ToBrowserSize() > 0) {
      const std::size_t size = std::min(link.ToBrowserSize(), kWriteChunk);
      if (lws_write(wsi, reinterpret_cast<unsigned char*>(link.to_browser.data() + LWS_PRE), size,
                    LWS_WRITE_BINARY) < static_cast<int>(size)) {
        return -1;
      }
      link.to_browser.erase(LWS_PRE, size);
      if (link.stream != nullptr && link.ToBrowserSize() < kHeldBytes)
        lws_rx_flow_control(link.stream, 1);
      if (link.ToBrowserSize() > 0 || link.board_done) lws_callback_on_writable(wsi);
      return 0;
    }
    if (!link.board_done) return 0;
    // The page tells "busy" from "ended" by the reason.
    static char busy[] = "busy", ended[] = "ended";
    char* why = link.state->turned_away ? busy : ended;
    lws_close_reason(wsi, LWS_CLOSE_STATUS_NORMAL, reinterpret_cast<unsigned char*>(why),
                     std::strlen(why));
    return -1;
  }

  int Serve(lws* wsi, const char* path, HttpReply& reply) {
    if (lws_hdr_total_length(wsi, WSI_TOKEN_GET_URI) <= 0) {
      if (lws_return_http_status(wsi, HTTP_STATUS_METHOD_NOT_ALLOWED, nullptr)) return -1;
      return lws_http_transaction_completed(wsi) ? -1 : 0;
    }
    const std::string* body = nullptr;
    const char* type = nullptr;
    const std::string_view asked = path != nullptr ? path : "";
    if (asked == "/") {
      body = &page;
      type = "text/html; charset=utf-8";
    } else if (asked == "/xterm.js" && !script.empty()) {
      body = &script;
      type = "text/javascript";
    } else if (asked == "/xterm.css" && !style.empty()) {
      body = &style;
      type = "text/css";
    }
    if (body == nullptr) {
      if (lws_return_http_status(wsi, HTTP_STATUS_NOT_FOUND, nullptr)) return -1;
      return lws_http_transaction_completed(wsi) ? -1 : 0;
    }
    unsigned char headers[LWS_PRE + 512];
    unsigned char* start = headers + LWS_PRE;
    unsigned char* p = start;
    unsigned char* end = headers + sizeof headers - 1;
    if (lws_add_http_common_headers(wsi, HTTP_STATUS_OK, type, body->size(), &p, end) ||
        lws_add_http_header_by_name(wsi, reinterpret_cast<const unsigned char*>("cache-control:"),
                                    reinterpret_cast<const unsigned char*>("no-store"), 8, &p,
                                    end) ||
        lws_finalize_write_http_header(wsi, start, &p, end)) {
      return -1;
    }
    reply.body = body;
    reply.sent = 0;
    lws_callback_on_writable(wsi);
    return 0;
  }

  static int WriteBody(lws* wsi, HttpReply& reply) {
    if (reply.body == nullptr) return 0;
    const std::size_t size = std::min(reply.body->size() - reply.sent, kWriteChunk);
    const bool last = reply.sent + size >= reply.body->size();
    std::string chunk(LWS_PRE + size, '\0');
    std::memcpy(chunk.data() + LWS_PRE, reply.body->data() + reply.sent, size);
    if (lws_write(wsi, reinterpret_cast<unsigned char*>(chunk.data() + LWS_PRE), size,
                  last ? LWS_WRITE_HTTP_FINAL : LWS_WRITE_HTTP) < static_cast<int>(size)) {
      return -1;
    }
    reply.sent += size;
    if (!last) {
      lws_callback_on_writable(wsi);
      return 0;
    }
    reply.body = nullptr;
    return lws_http_transaction_completed(wsi) ? -1 : 0;
  }
};

namespace {

int Callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, std::size_t len) {
  auto* server = static_cast<WebListener::Server*>(lws_context_user(lws_get_context(wsi)));
  if (server == nullptr) return 0;
  switch (reason) {
    case LWS_CALLBACK_EVENT_WAIT_CANCELLED:  // SetAccepting, once for each protocol
      if (server->listener != nullptr)
        lws_rx_flow_control(server->listener, server->accepting ? 1 : 0);
      return 0;
    case LWS_CALLBACK_WSI_DESTROY:
      server->waiting.remove(wsi);
      return 0;
    case LWS_CALLBACK_HTTP:
      return server->Serve(wsi, static_cast<const char*>(in), *static_cast<HttpReply*>(user));
    case LWS_CALLBACK_HTTP_WRITEABLE:
      return user != nullptr ? WebListener::Server::WriteBody(wsi, *static_cast<HttpReply*>(user))
                             : 0;
    case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION:
      return WebListener::Server::FromOwnPage(wsi) ? 0 : 1;
    case LWS_CALLBACK_ESTABLISHED:
      return server->Opened(wsi, *static_cast<SocketData*>(user));
    case LWS_CALLBACK_RECEIVE: {
      Link* link = static_cast<SocketData*>(user)->link;
      return link != nullptr
                 ? WebListener::Server::Received(wsi, *link, static_cast<const char*>(in), len)
                 : -1;
    }
    case LWS_CALLBACK_SERVER_WRITEABLE: {
      Link* link = static_cast<SocketData*>(user)->link;
      return link != nullptr ? WebListener::Server::ToBrowser(wsi, *link) : -1;
    }
    case LWS_CALLBACK_CLOSED: {
      // The browser is gone (or the board let it go): so is the call.
      Link* link = static_cast<SocketData*>(user)->link;
      if (link == nullptr) return 0;
      static_cast<SocketData*>(user)->link = nullptr;
      link->socket = nullptr;
      if (link->stream != nullptr) {
        lws_set_timeout(link->stream, PENDING_TIMEOUT_HTTP_CONTENT, LWS_TO_KILL_ASYNC);
      } else {
        delete link;
      }
      return 0;
    }
    case LWS_CALLBACK_RAW_RX_FILE: {
      if (wsi == server->listener) {
        server->AcceptAll();
        return 0;
      }
      Link* link = static_cast<Link*>(lws_get_opaque_user_data(wsi));
      return link != nullptr ? WebListener::Server::FromBoard(*link) : -1;
    }
    case LWS_CALLBACK_RAW_WRITEABLE_FILE: {
      Link* link = static_cast<Link*>(lws_get_opaque_user_data(wsi));
      if (link != nullptr) WebListener::Server::ToBoard(*link);
      return 0;
    }
    case LWS_CALLBACK_RAW_CLOSE_FILE: {
      Link* link = static_cast<Link*>(lws_get_opaque_user_data(wsi));
      if (link == nullptr) return 0;
      lws_set_opaque_user_data(wsi, nullptr);
      link->stream = nullptr;
      link->board_done = true;
      if (link->socket != nullptr) {
        lws_callback_on_writable(link->socket);
      } else {
        delete link;
      }
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace

WebCall::WebCall(int board_fd, std::string peer, std::shared_ptr<WebCallState> state)
    : board_fd_(board_fd), peer_(std::move(peer)), state_(std::move(state)) {}

WebCall::~WebCall() {
  if (board_fd_ >= 0) ::close(board_fd_);
}

platform::WindowSize WebCall::window() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->window;
}

int WebCall::window_changes() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->window_changes;
}

void WebCall::Hangup() {
  if (board_fd_ >= 0) ::shutdown(board_fd_, SHUT_WR);
}

std::unique_ptr<WebListener> WebListener::Create(int listening_fd, const Options& options,
                                                 std::string& error) {
  lws_set_log_level(0, nullptr);
  std::unique_ptr<WebListener> listener(new WebListener());
  auto server = std::make_unique<Server>();
  server->options = options;
  server->listening_fd = listening_fd;
  server->page = ReadWholeFile(options.web_dir + "/index.html");
  if (server->page.empty()) server->page = kMissingPage;
  server->script = ReadWholeFile(options.web_dir + "/node_modules/@xterm/xterm/lib/xterm.js");
  server->style = ReadWholeFile(options.web_dir + "/node_modules/@xterm/xterm/css/xterm.css");
  ::fcntl(listening_fd, F_SETFL, ::fcntl(listening_fd, F_GETFL) | O_NONBLOCK);

  lws_context_creation_info info{};
  info.port = CONTEXT_PORT_NO_LISTEN_SERVER;
  info.protocols = kProtocols;
  info.options = LWS_SERVER_OPTION_EXPLICIT_VHOSTS;
  info.user = server.get();
  info.timeout_secs = static_cast<unsigned int>(options.handshake_seconds);
  info.keepalive_timeout = options.handshake_seconds;
  info.max_http_header_data = 4096;
  info.max_http_header_pool = static_cast<unsigned short>(options.most_waiting + 4);
  info.count_threads = 1;
  info.fd_limit_per_thread = static_cast<unsigned int>(options.most_waiting * 2 + 16);
  server->context = lws_create_context(&info);
  if (server->context == nullptr) {
    error = "the web listener cannot start";
    return nullptr;
  }
  server->vhost = lws_create_vhost(server->context, &info);
  // The listening socket is watched through a duplicate, which libwebsockets
  // closes at the end; the socket itself stays with its owner.
  lws_sock_file_fd_type watched;
  watched.filefd = ::fcntl(listening_fd, F_DUPFD_CLOEXEC, 0);
  server->listener = server->vhost != nullptr && watched.filefd >= 0
                         ? lws_adopt_descriptor_vhost(server->vhost, LWS_ADOPT_RAW_FILE_DESC,
                                                      watched, kStreamProtocol, nullptr)
                         : nullptr;
  if (server->listener == nullptr) {
    lws_context_destroy(server->context);
    error = "the web listener cannot start";
    return nullptr;
  }
  listener->server_ = std::move(server);
  Server* s = listener->server_.get();
  listener->thread_ = std::thread([s] {
    while (!s->stop) lws_service(s->context, 0);
  });
  return listener;
}

WebListener::~WebListener() {
  server_->stop = true;
  lws_cancel_service(server_->context);
  thread_.join();
  lws_context_destroy(server_->context);
  if (server_->calls_ready_fd >= 0) ::close(server_->calls_ready_fd);
}

int WebListener::CallsDescriptor() const { return server_->calls_ready_fd; }

std::vector<std::unique_ptr<WebCall>> WebListener::TakeCalls() {
  std::vector<std::unique_ptr<WebCall>> calls;
  std::lock_guard<std::mutex> lock(server_->mutex);
  if (server_->opened.empty()) return calls;
  calls.swap(server_->opened);
  std::uint64_t count = 0;
  if (::read(server_->calls_ready_fd, &count, sizeof count) < 0) {
    // Nothing was signalled.
  }
  return calls;
}

void WebListener::SetAccepting(bool on) {
  if (server_->accepting.exchange(on) != on) lws_cancel_service(server_->context);
}

}  // namespace netmodem
