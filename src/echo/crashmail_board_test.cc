// The board's packer and tosser against an independent tosser, crashmail,
// standing in for the uplink 2:200/1: what the board packs is tossed by
// crashmail into *.msg areas with the same author, subject, text and
// kludges; what crashmail sends on as a hub (echomail from another of its
// links, netmail its crashwrite makes) is tossed by the board as it was
// written. Skipped when crashmail is not installed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "echo/scan.h"
#include "echo/toss.h"
#include "ftn/le_fields.h"
#include "ftn/msgid.h"
#include "testing/network_fixture.h"

namespace echo {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing_support::NetworkFixture;

// A message of a *.msg area: from 36, to 36, subject 72, date 20, then 13
// words (the attribute the 12th), then the NUL-terminated text.
struct StoredMsg {
  std::string from, to, subject, text;
  std::uint16_t attributes = 0;
};

std::string CField(const std::string& bytes, std::size_t at, std::size_t width) {
  const std::string field = bytes.substr(at, width);
  return field.substr(0, field.find('\0'));
}

std::vector<StoredMsg> Area(const fs::path& folder) {
  std::vector<std::pair<int, fs::path>> files;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().extension() == ".msg")
      files.emplace_back(std::stoi(e.path().stem().string()), e.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<StoredMsg> messages;
  for (const auto& [n, path] : files) {
    const std::string bytes = NetworkFixture::Read(path);
    if (bytes.size() < 190) continue;
    StoredMsg m;
    m.from = CField(bytes, 0, 36);
    m.to = CField(bytes, 36, 36);
    m.subject = CField(bytes, 72, 72);
    m.attributes = ftn::GetWord(reinterpret_cast<const unsigned char*>(bytes.data()) + 186);
    m.text = bytes.substr(190);
    m.text = m.text.substr(0, m.text.find('\0'));
    messages.push_back(m);
  }
  return messages;
}

class CrashmailBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/bin/crashmail") || !fs::exists("/usr/bin/crashwrite")) {
      GTEST_SKIP() << "crashmail is not installed";
    }
    hub_ = net.dir() / "hub";
    for (const char* sub : {"in", "out", "tmp", "netmail", "echo", "bad", "written"})
      fs::create_directories(hub_ / sub);
    const std::string d = hub_.string();
    NetworkFixture::Write(hub_ / "crashmail.prefs",
                          "SYSOP \"Hub Sysop\"\n"
                          "LOGFILE \"" +
                              d +
                              "/crashmail.log\"\nLOGLEVEL 6\n"
                              "DUPEFILE \"" +
                              d +
                              "/dupes\" 200\nDUPEMODE BAD\nDEFAULTZONE 2\n"
                              "INBOUND \"" +
                              d + "/in\"\nOUTBOUND \"" + d +
                              "/out\"\n"
                              "TEMPDIR \"" +
                              d + "/tmp\"\nCREATEPKTDIR \"" + d +
                              "/tmp\"\n"
                              "PACKETDIR \"" +
                              d + "/out\"\nSTATSFILE \"" + d +
                              "/crashmail.stats\"\n"
                              "IMPORTSEENBY\nAKA 2:200/1\nDOMAIN \"fidonet\"\n"
                              "NODE 2:200/100 \"\" \"Sesame\" PACKNETMAIL\n"
                              "NODE 2:200/300 \"\" \"\" PACKNETMAIL\n"
                              "NETMAIL \"NETMAIL\" 2:200/1 MSG \"" +
                              d +
                              "/netmail\"\n"
                              "AREA \"BAD\" 2:200/1 MSG \"" +
                              d +
                              "/bad\"\n"
                              "AREA \"TEST.ECHO\" 2:200/1 MSG \"" +
                              d +
                              "/echo\"\n"
                              "EXPORT 2:200/100 2:200/300\n");
    net.state.scanned = {{"testecho", 0}, {"linux", 0}, {"netmail", 0}};
  }
  bool Run(const std::string& program, const std::vector<std::string>& arguments) {
    std::string command = program;
    for (const std::string& a : arguments) command += " '" + a + "'";
    command += " >>'" + (hub_ / "run.log").string() + "' 2>&1";
    return std::system(command.c_str()) == 0;
  }
  bool HubToss() {
    return Run("crashmail", {"SETTINGS", (hub_ / "crashmail.prefs").string(), "TOSS"});
  }
  std::string Logs() {
    return NetworkFixture::Read(hub_ / "run.log") + NetworkFixture::Read(hub_ / "crashmail.log");
  }

  NetworkFixture net;
  fs::path hub_;
};

bool Has(const ftn::MessageBody& body, const std::string& line) {
  for (const ftn::Kludge& k : body.kludges) {
    if (k.line == line) return true;
  }
  return false;
}

TEST_F(CrashmailBoardTest, WhatTheBoardPacksCrashmailTossesAsItWasWritten) {
  BaseMessage far;
  far.from_name = "Hub Sysop@2:200/1";
  far.lines = {"Welcome"};
  const std::int32_t asked = net.store.Post("testecho", far);
  net.store.group("testecho").identities[asked] =
      Identity{asked, true, "2:200/1 00000042", "", "2:200/1"};
  net.state.scanned["testecho"] = asked;
  BaseMessage post;
  post.from_id = "ALAN0001";
  post.from_name = "Alan Turing";
  post.to_name = "Hub Sysop@2:200/1";
  post.subject = "Re: Welcome";
  post.reply_to = asked;
  post.lines = {"Thank you, hub.", "", "A caf\x82 line with \xc9\xcd\xbb box"};
  post.post_date = "01-02-2027";
  post.post_time = "13:14:15";
  net.store.Post("testecho", post);
  BaseMessage mail = post;
  mail.reply_to = 0;
  mail.is_private = true;
  mail.subject = "Link request";
  mail.lines = {"Dear Hub Sysop,", "please link me."};
  net.store.Post("netmail", mail);

  PassContext context = net.Context();
  const ScanResult result = ScanGroups(context);
  ASSERT_EQ(result.echomail + result.netmail, 2) << ::testing::PrintToString(net.log);
  fs::copy_file(net.Outbound(), hub_ / "in" / "0000abcd.pkt");
  ASSERT_TRUE(HubToss()) << Logs();
  EXPECT_TRUE(Area(hub_ / "bad").empty()) << Logs();

  const std::vector<StoredMsg> echo = Area(hub_ / "echo");
  ASSERT_EQ(echo.size(), 1u) << Logs();
  EXPECT_EQ(echo[0].from, "Alan Turing");
  EXPECT_EQ(echo[0].to, "Hub Sysop");
  EXPECT_EQ(echo[0].subject, "Re: Welcome");
  const ftn::MessageBody tossed = ftn::SplitBody(echo[0].text);
  EXPECT_EQ(tossed.lines, post.lines);
  EXPECT_EQ(tossed.tear, "VEKO");
  EXPECT_EQ(tossed.origin, "The Test Board (2:200/100)");
  const std::string msgid = net.store.group("testecho").identities[2].msgid;
  EXPECT_TRUE(Has(tossed, "MSGID: " + msgid)) << echo[0].text;
  EXPECT_TRUE(Has(tossed, "REPLY: 2:200/1 00000042")) << echo[0].text;
  EXPECT_TRUE(Has(tossed, "CHRS: CP437 2")) << echo[0].text;
  EXPECT_TRUE(Has(tossed, "PID: VEKO")) << echo[0].text;

  const std::vector<StoredMsg> netmail = Area(hub_ / "netmail");
  ASSERT_EQ(netmail.size(), 1u) << Logs();
  EXPECT_EQ(netmail[0].from, "Alan Turing");
  EXPECT_EQ(netmail[0].to, "Hub Sysop");
  EXPECT_EQ(netmail[0].subject, "Link request");
  EXPECT_TRUE(netmail[0].attributes & ftn::kAttributePrivate);
  const ftn::MessageBody letter = ftn::SplitBody(netmail[0].text);
  EXPECT_EQ(letter.lines, mail.lines);
  EXPECT_TRUE(Has(letter, "INTL 2:200/1 2:200/100")) << netmail[0].text;
  EXPECT_TRUE(Has(letter, "CHRS: CP437 2")) << netmail[0].text;
}

TEST_F(CrashmailBoardTest, WhatCrashmailSendsOnAsAHubTheBoardTossesAsItWasWritten) {
  // Echomail from the hub's other link, which the hub sends on to the board.
  ftn::MessageBody body;
  body.area = "TEST.ECHO";
  body.kludges = {ftn::Kludge::Make("MSGID", "2:200/300 0000beef"),
                  ftn::Kludge::Make("CHRS", "LATIN-1 2")};
  body.lines = {"Hello from the other link,", "caf\xe9 au lait."};
  body.tear = "Other";
  body.origin = "Other Board (2:200/300)";
  ftn::AddExportControl(body, {2, 200, 300, 0, ""}, {{2, 200, 1, 0, ""}});
  ftn::PackedMessage m;
  m.orig_net = 200;
  m.orig_node = 300;
  m.dest_net = 200;
  m.dest_node = 1;
  m.date_time = "02 Jan 27  08:30:00";
  m.from = "Other Writer";
  m.to = "All";
  m.subject = "News from 300";
  m.text = ftn::ComposeBody(body);
  ftn::PacketHeader header;
  header.origin = {2, 200, 300, 0, ""};
  header.destination = {2, 200, 1, 0, ""};
  std::string packet = ftn::EncodePacketHeader(header);
  ASSERT_TRUE(ftn::AppendPackedMessage(packet, m));
  packet += ftn::kPacketTerminator;
  NetworkFixture::Write(hub_ / "in" / "0000beef.pkt", packet);
  ASSERT_TRUE(HubToss()) << Logs();
  // And netmail the hub writes to a user of the board.
  NetworkFixture::Write(hub_ / "letter.txt", "Your link is up.\nWelcome, Bob.\n");
  ASSERT_TRUE(Run("crashwrite",
                  {"DIR", (hub_ / "written").string(), "FROMNAME", "Hub Sysop", "FROMADDR",
                   "2:200/1", "TONAME", "Bob Brown", "TOADDR", "2:200/100", "SUBJECT", "Your link",
                   "TEXT", (hub_ / "letter.txt").string(), "PASSWORD", "Sesame"}))
      << Logs();

  int packets = 0;
  for (const fs::path& folder : {hub_ / "out", hub_ / "written"}) {
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
      if (e.path().extension() != ".pkt") continue;
      const ftn::ReadResult read = ftn::ReadPacket(NetworkFixture::Read(e.path()));
      if (!read.header_ok || read.header.destination != testing_support::kBoardAddress) continue;
      fs::copy_file(e.path(), net.paths.inbound / ("0000000" + std::to_string(++packets) + ".pkt"));
    }
  }
  ASSERT_EQ(packets, 2) << Logs();
  net.store.users = {{"BOBB0002", "Bob Brown"}};
  PassContext context = net.Context();
  const TossResult result = TossInbound(context);
  EXPECT_EQ(result.messages, 2) << ::testing::PrintToString(net.log);
  EXPECT_EQ(result.kept, 0) << ::testing::PrintToString(net.log);

  ASSERT_EQ(net.store.messages("testecho").size(), 1u);
  const BaseMessage& echo = net.store.messages("testecho")[0];
  EXPECT_EQ(echo.from_name, "Other Writer@2:200/300");
  EXPECT_EQ(echo.to_name, "All");
  EXPECT_EQ(echo.subject, "News from 300");
  EXPECT_EQ(echo.post_date, "01-02-2027");
  EXPECT_EQ(echo.post_time, "08:30:00");
  EXPECT_THAT(echo.lines, ElementsAre("Hello from the other link,", "caf\x82 au lait.", "--- Other",
                                      " * Origin: Other Board (2:200/300)"));
  EXPECT_EQ(net.store.group("testecho").identities[echo.number].msgid, "2:200/300 0000beef");

  ASSERT_EQ(net.store.messages("netmail").size(), 1u);
  const BaseMessage& letter = net.store.messages("netmail")[0];
  EXPECT_EQ(letter.from_name, "Hub Sysop@2:200/1");
  EXPECT_EQ(letter.to_id, "BOBB0002");
  EXPECT_EQ(letter.subject, "Your link");
  EXPECT_TRUE(letter.is_private);
  EXPECT_THAT(letter.lines, ElementsAre("Your link is up.", "Welcome, Bob."));
  ASSERT_EQ(net.store.notices.size(), 1u);
}

}  // namespace
}  // namespace echo
