// The web way in to the line: a browser opens the board's page and calls on
// a WebSocket on the same port. HTTP and WebSocket are libwebsockets', run on
// a thread of its own; each browser call reaches the line as a local byte
// stream (like an SSH caller's), which the board reads and writes like a
// telnet caller's socket.
//
// Only a fixed list of paths is served: "/" (the terminal page) and the
// terminal's script and style sheet, read once at the start from the web
// folder (see WebListener::Options); any other path is 404 Not Found, any
// other method than GET 405. No path from a request reaches the file system.
//
// The WebSocket ("veko" subprotocol) is taken only from the board's own page
// (its Origin is http:// and the Host it was asked for); the browser's keys
// come as binary frames (UTF-8), its terminal size as a text frame
// "size COLUMNS ROWS"; the board's output goes as binary frames. A frame
// over kMostFrameBytes closes the connection. A connection that has not
// opened its WebSocket within the handshake time is dropped; past
// most_waiting such connections the oldest is dropped, so that a crowd of
// idle or half-sent connections never keeps a caller out.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/port.h"

struct lws_context;
struct lws_vhost;

namespace netmodem {

// What a browser call and its WebSocket share across the threads.
struct WebCallState {
  std::mutex mutex;  // guards window and window_changes
  platform::WindowSize window{80, 25};
  int window_changes = 0;
  std::atomic<bool> turned_away{false};  // the close tells the page "busy"
};

// One browser caller, the board's side.
class WebCall {
 public:
  WebCall(int board_fd, std::string peer, std::shared_ptr<WebCallState> state);
  // Drops the caller at once.
  ~WebCall();
  WebCall(const WebCall&) = delete;
  WebCall& operator=(const WebCall&) = delete;

  // The board's end of the byte stream (non-blocking); reads end (0) when
  // the browser has gone.
  int fd() const { return board_fd_; }
  const std::string& peer() const { return peer_; }
  platform::WindowSize window() const;
  int window_changes() const;
  // The page is to be told the line is busy when the call closes.
  void TurnAway() { state_->turned_away = true; }
  // What was written still goes out, then the WebSocket closes.
  void Hangup();

 private:
  int board_fd_;
  std::string peer_;
  std::shared_ptr<WebCallState> state_;
};

class WebListener {
 public:
  static constexpr std::size_t kMostFrameBytes = 16 * 1024;

  struct Options {
    // Holds index.html and node_modules/@xterm/xterm (see web/package.json).
    std::string web_dir;
    int handshake_seconds = 10;
    std::size_t most_waiting = 32;  // connections not yet a call
  };

  // Over `listening_fd` (made non-blocking; not closed: the loader may hold
  // it). Null with the reason in `error` when libwebsockets cannot start.
  static std::unique_ptr<WebListener> Create(int listening_fd, const Options& options,
                                             std::string& error);
  ~WebListener();
  WebListener(const WebListener&) = delete;
  WebListener& operator=(const WebListener&) = delete;

  // The browser calls whose WebSocket has opened since the last look.
  std::vector<std::unique_ptr<WebCall>> TakeCalls();
  // Readable while calls wait for TakeCalls.
  int CallsDescriptor() const;
  // Whether the thread takes the connections waiting on the listener (it
  // does from the start); those it does not take wait in the backlog.
  void SetAccepting(bool on);

  struct Server;  // the libwebsockets side, on the thread

 private:
  WebListener() = default;

  std::unique_ptr<Server> server_;
  std::thread thread_;
};

}  // namespace netmodem
