// The telnet way in: callers on a TCP socket, each with the telnet codec
// around his bytes. With the character set chosen per call, a caller's call
// may ring once his client has told its terminal type or refused to (at most
// kTerminalTypeSeconds after the connection), and when the type does not
// tell the set (ansi, none) and his client works a key at a time, once his
// terminal has answered the charset probe (charset_probe.h) or had
// kProbeSeconds for it: so his character set is known when it rings.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "netmodem/call_source.h"
#include "netmodem/charset_probe.h"
#include "netmodem/telnet_codec.h"

namespace netmodem {

class TelnetCaller : public Caller {
 public:
  // How long a call waits for its client to tell its terminal type.
  static constexpr double kTerminalTypeSeconds = 0.2;
  // How long it waits for the terminal's answer to the charset probe.
  static constexpr double kProbeSeconds = 0.3;

  // Takes `fd`, a connected socket; the codec's offers wait in
  // MoveProtocolTo. With `choose_charset` (CALLER_CHARSET=AUTO) the client
  // is asked for its terminal type, and the terminal probed when needed.
  TelnetCaller(int fd, std::string peer, bool choose_charset, double now);
  ~TelnetCaller() override;

  bool ReadyToRing(double now) override;
  double SecondsToReady(double now) const override;
  platform::Charset CallCharset(platform::CharsetSetting setting) const override;
  std::optional<platform::WindowSize> Window() const override;
  std::string FromNetwork(std::string_view bytes) override;
  // 0xFF doubled, which is all the codec would do to board bytes (the board
  // never starts a compressed stream), in one pass: in a transfer 0xFF is as
  // likely as any byte, so the loop has no branch on it.
  void ToNetwork(std::string_view bytes, OutQueue& out) override;
  void MoveProtocolTo(OutQueue& out) override;
  void SetBinary(bool on) override { codec_.SetBinary(on); }

 private:
  enum class Stage { kTerminalType, kProbe, kDone };

  TelnetCodec codec_;
  const bool choose_charset_;
  Stage stage_ = Stage::kTerminalType;
  double terminal_type_by_;
  double probe_by_ = 0;
  CharsetProbe probe_;
  std::string probe_out_;  // the probe's bytes not yet sent
};

class TelnetSource : public CallSource {
 public:
  // With `ask_terminal_type` (the character set chosen per call) each
  // caller's client is asked for its terminal type.
  TelnetSource(Listener where, bool ask_terminal_type)
      : CallSource(std::move(where)), ask_terminal_type_(ask_terminal_type) {}

  bool AcceptOne(double now) override;
  std::unique_ptr<Caller> TakeCaller(double now) override;

 private:
  const bool ask_terminal_type_;
  std::vector<std::unique_ptr<Caller>> accepted_;
};

}  // namespace netmodem
