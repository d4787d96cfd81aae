// libFuzzer target for the tosser: a packet from the uplink with its
// password whose messages are any bytes (the first byte chooses: the raw
// stream of packed messages after the header, or one message whose text,
// behind an AREA line of a carried area, of another, or netmail kludges, and
// whose names and subject are the input's parts) must neither crash nor break the
// tosser's promises: what was stored before stays as it was; every message
// stored has at least one line, each at most 78 characters with no control
// byte, names and subject within their fields; a reply link points back;
// and the same packet tossed again stores nothing more. (The libFuzzer build
// needs clang 15 or later: the board's errors carry a std::source_location.)
// Also built with: echo/mail_text.cc echo/pass_context.cc echo/network_state.cc
// platform/mail_folder.cc platform/file_system.cc platform/archive_reader.cc platform/charset.cc
// platform/cp437.cc ftn/address.cc ftn/charset.cc ftn/message_body.cc ftn/msgid.cc ftn/netmail.cc
// ftn/outbound.cc ftn/packet.cc
#include <cstdint>
#include <cstdlib>
#include <string>

#include "echo/toss.h"
#include "testing/fake_mail_store.h"

namespace {

const ftn::Address kBoard{2, 200, 100, 0, ""};
const ftn::Address kUplink{2, 200, 1, 0, ""};

void Check(bool promise) {
  if (!promise) std::abort();
}

void CheckStored(const echo::BaseMessage& m) {
  Check(!m.lines.empty());
  for (const std::string& line : m.lines) {
    Check(line.size() <= 78);
    for (char c : line) Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  }
  Check(m.from_name.size() <= 51 && m.to_name.size() <= 51 && m.subject.size() <= 50);
  Check(m.reply_to >= 0 && m.reply_to < m.number);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  echo::NetworkSetup setup;
  setup.address = kBoard;
  setup.uplink.address = kUplink;
  setup.uplink.password = "Sesame";
  setup.netmail_group = "netmail";
  setup.bad_group = "badmail";
  setup.areas = {{"TEST.ECHO", "testecho"}};
  echo::MailPaths paths;
  testing_support::FakeMailStore store;
  store.users = {{"BOBB0002", "Bob Brown"}};
  echo::BaseMessage before;
  before.from_id = "ALAN0001";
  before.lines = {"Stored before"};
  store.Post("testecho", before);
  store.group("testecho").identities[1] = {1, false, "2:200/100 00000001", "", ""};
  echo::NetworkState state;
  echo::DupeFile dupes("/nonexistent/network.dup");  // never flushed here
  echo::PassContext context{
      setup, paths, store, state, dupes, 0, {2027, 1, 2, 0, 0, 0}, [](const std::string&) {}};

  ftn::PacketHeader header;
  header.origin = kUplink;
  header.destination = kBoard;
  header.password = "SESAME";
  std::string packet = ftn::EncodePacketHeader(header);
  const std::string input(reinterpret_cast<const char*>(data), size);
  const int mode = input.empty() ? 0 : static_cast<unsigned char>(input[0]) % 4;
  if (mode == 0) {
    packet += input.substr(input.empty() ? 0 : 1);
  } else {
    // text \xff from \xff to \xff subject, each without NULs.
    std::string parts[4];
    std::size_t part = 0;
    for (std::size_t i = 1; i < input.size(); ++i) {
      const char c = input[i];
      if (c == '\xff' && part < 3) {
        ++part;
      } else {
        parts[part] += c == '\0' ? ' ' : c;
      }
    }
    const char* heads[] = {"", "AREA:TEST.ECHO\r", "AREA:OTHER.AREA\r",
                           "\x01INTL 2:200/100 2:300/7\r"};
    ftn::PackedMessage m;
    m.orig_net = 300;
    m.orig_node = 7;
    m.dest_net = 200;
    m.dest_node = 100;
    m.date_time = "02 Jan 27  09:15:00";
    m.text = heads[mode] + parts[0];
    m.from = parts[1].substr(0, 35);
    m.to = parts[2].substr(0, 35);
    m.subject = parts[3].substr(0, 71);
    ftn::AppendPackedMessage(packet, m);
    packet += ftn::kPacketTerminator;
  }
  echo::TossResult result;
  ftn::MemorySource source(packet);
  echo::TossPacket(context, source, "fuzz.pkt", result);

  std::size_t stored = 0;
  for (const auto& [name, group] : store.groups) {
    for (const echo::BaseMessage& m : group.messages) {
      if (name == "testecho" && m.number == 1) {
        Check(m.lines == before.lines);
        continue;
      }
      CheckStored(m);
      ++stored;
    }
  }
  Check(static_cast<int>(stored) == result.messages + result.bad);

  echo::TossResult again;
  ftn::MemorySource second(packet);
  echo::TossPacket(context, second, "fuzz.pkt", again);
  // Messages without a MSGID that are alike are told apart only by the
  // duplicate history, which knows them now: nothing is stored twice.
  Check(again.messages + again.bad == 0);
  return 0;
}
