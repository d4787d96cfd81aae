// The network pass in a temporary folder for the tests of the tosser and the
// packer: a board at 2:200/100 whose uplink is 2:200/1, its inbound, kept
// and outbound folders, NETWORK.DAT and NETWORK.DUP, a fake mail store, and
// packets made and read the way the uplink would.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "echo/network_file.h"
#include "echo/network_state.h"
#include "echo/pass_context.h"
#include "ftn/message_body.h"
#include "ftn/packet.h"
#include "testing/fake_mail_store.h"

namespace testing_support {

inline const ftn::Address kBoardAddress{2, 200, 100, 0, ""};
inline const ftn::Address kUplinkAddress{2, 200, 1, 0, ""};

class NetworkFixture {
 public:
  NetworkFixture() {
    char pattern[] = "/tmp/veko-network-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    setup.address = kBoardAddress;
    setup.origin = "The Test Board";
    setup.uplink.address = kUplinkAddress;
    setup.uplink.password = "Sesame";
    setup.netmail_group = "netmail";
    setup.bad_group = "badmail";
    setup.areas = {{"TEST.ECHO", "testecho"}, {"LINUX", "linux"}};
    paths.inbound = dir_ / "inbound";
    paths.kept = dir_ / "kept";
    paths.mail_root = dir_;
    paths.layout = {"outbound", 2, ""};
    paths.state = dir_ / "network.dat";
    std::filesystem::create_directories(paths.inbound);
    dupes = std::make_unique<echo::DupeFile>(dir_ / "network.dup");
    dupes->Load();
  }
  ~NetworkFixture() { std::filesystem::remove_all(dir_); }
  NetworkFixture(const NetworkFixture&) = delete;
  NetworkFixture& operator=(const NetworkFixture&) = delete;

  const std::filesystem::path& dir() const { return dir_; }

  // A context for one pass, at 2 Jan 2027 11:20:27.
  echo::PassContext Context() {
    const ftn::PacketDate now{2027, 1, 2, 11, 20, 27};
    return echo::PassContext{setup,  paths,
                             store,  state,
                             *dupes, echo::UnixSeconds(now),
                             now,    [this](const std::string& line) { log.push_back(line); }};
  }

  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  // The uplink's netmail packet in the outbound: 00c80001.out.
  std::filesystem::path Outbound() const { return dir_ / "outbound" / "00c80001.out"; }
  std::vector<std::string> Files(const std::filesystem::path& folder) const {
    std::vector<std::string> names;
    if (!std::filesystem::exists(folder)) return names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // A packet from the uplink to the board (or from `from`), with `password`.
  static std::string Packet(const std::vector<ftn::PackedMessage>& messages,
                            const ftn::Address& from = kUplinkAddress,
                            const std::string& password = "Sesame") {
    ftn::PacketHeader header;
    header.origin = from;
    header.destination = kBoardAddress;
    header.created = {2027, 1, 2, 10, 0, 0};
    header.password = password;
    std::string bytes = ftn::EncodePacketHeader(header);
    for (const ftn::PackedMessage& m : messages) ftn::AppendPackedMessage(bytes, m);
    return bytes + std::string(ftn::kPacketTerminator);
  }
  // Echomail from a board out there, as the uplink forwards it.
  static ftn::PackedMessage Echo(const std::string& area, const std::string& msgid,
                                 const std::vector<std::string>& lines,
                                 const std::string& reply = "") {
    ftn::MessageBody body;
    body.area = area;
    if (!msgid.empty()) body.kludges.push_back(ftn::Kludge::Make("MSGID", msgid));
    if (!reply.empty()) body.kludges.push_back(ftn::Kludge::Make("REPLY", reply));
    body.lines = lines;
    body.tear = "Far Tosser";
    body.origin = "Far Away BBS (2:300/7)";
    body.seen_by = {{200, 1}, {300, 7}};
    body.path = {{300, 7}, {200, 1}};
    ftn::PackedMessage m;
    m.orig_net = 300;
    m.orig_node = 7;
    m.dest_net = 200;
    m.dest_node = 100;
    m.date_time = "02 Jan 27  09:15:00";
    m.from = "Far Writer";
    m.to = "All";
    m.subject = "From afar";
    m.text = ftn::ComposeBody(body);
    return m;
  }

  echo::NetworkSetup setup;
  echo::MailPaths paths;
  FakeMailStore store;
  echo::NetworkState state;
  std::unique_ptr<echo::DupeFile> dupes;
  std::vector<std::string> log;

 private:
  std::filesystem::path dir_;
};

}  // namespace testing_support
