// libFuzzer target for the Hayes modem: any sequence of board writes, caller
// data, calls, hang-ups, reads and time steps must keep the modem's state
// consistent and its output bounded.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "netmodem/hayes_emulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netmodem::HayesEmulator modem({.connect_speed = "38400",
                                 .answer_delay = 0.5,
                                 .ring_interval = 2,
                                 .rings_before_giving_up = 3});
  double now = 0;
  std::size_t at = 0;
  while (at < size) {
    const uint8_t op = data[at++];
    now += (op >> 4) * 0.1;  // time moves on by 0 to 1.5 s
    const std::size_t length = std::min<std::size_t>(op & 0x0f, size - at);
    const std::string chunk(reinterpret_cast<const char*>(data + at), length);
    switch (op & 0x07) {
      case 0:
      case 1:
        modem.FromBoard(chunk, now);
        at += length;
        break;
      case 2:
        modem.FromCaller(chunk);
        at += length;
        break;
      case 3: {
        const bool ringing_or_up = modem.Ringing() || modem.Carrier(now) || modem.OffHook();
        if (modem.IncomingCall(now) == ringing_or_up) std::abort();
        break;
      }
      case 4:
        modem.RemoteHangup();
        if (modem.Carrier(now) || modem.Ringing()) std::abort();
        break;
      case 5:
        modem.Tick(now);
        break;
      case 6:
        if (modem.TakeForBoard(now).size() > 128 * 1024) std::abort();
        break;
      case 7:
        modem.TakeForCaller();
        modem.TakeRelease();
        break;
    }
    if (modem.OnLine() && !modem.Carrier(now)) std::abort();
    if (modem.Ringing() && modem.OnLine()) std::abort();
    if (modem.PendingForBoard() > 128 * 1024) std::abort();
  }
  return 0;
}
