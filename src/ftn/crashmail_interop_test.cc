// The codec against an independent tosser, crashmail (Debian's JAM and *.msg
// tosser): packets the board writes are tossed by crashmail into *.msg areas
// with the same names, subject, text and kludges, and packets crashmail
// writes (its crashwrite tool, and echomail it forwards as a hub does) are
// read by the board the same. Skipped when crashmail is not installed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ftn/charset.h"
#include "ftn/le_fields.h"
#include "ftn/message_body.h"
#include "ftn/msgid.h"
#include "ftn/netmail.h"
#include "ftn/outbound.h"
#include "ftn/packet.h"

namespace ftn {
namespace {

namespace fs = std::filesystem;

const Address kBoard{2, 200, 100, 0, ""};
const Address kHub{2, 201, 7, 0, ""};
const Address kOtherLink{2, 200, 300, 0, ""};

bool HaveCrashmail() {
  return fs::exists("/usr/bin/crashmail") && fs::exists("/usr/bin/crashwrite");
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A message of a *.msg area as the stored-message layout has it: from 36,
// to 36, subject 72, date 20, then 13 words (times read, destNode, origNode,
// cost, origNet, destNet, destZone, origZone, destPoint, origPoint, replyTo,
// attribute, nextReply), then the NUL-terminated text.
struct StoredMessage {
  std::string from, to, subject, date, text;
  std::uint16_t orig_net = 0, orig_node = 0, dest_net = 0, dest_node = 0, attributes = 0;
};

std::string CField(const std::string& bytes, std::size_t at, std::size_t width) {
  const std::string field = bytes.substr(at, width);
  return field.substr(0, field.find('\0'));
}

StoredMessage ReadStored(const fs::path& path) {
  const std::string bytes = ReadAll(path);
  StoredMessage m;
  if (bytes.size() < 190) return m;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  m.from = CField(bytes, 0, 36);
  m.to = CField(bytes, 36, 36);
  m.subject = CField(bytes, 72, 72);
  m.date = CField(bytes, 144, 20);
  m.dest_node = GetWord(b + 166);
  m.orig_node = GetWord(b + 168);
  m.orig_net = GetWord(b + 172);
  m.dest_net = GetWord(b + 174);
  m.attributes = GetWord(b + 186);
  m.text = bytes.substr(190);
  m.text = m.text.substr(0, m.text.find('\0'));
  return m;
}

std::vector<StoredMessage> ReadArea(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".msg") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    return std::stoi(a.stem().string()) < std::stoi(b.stem().string());
  });
  std::vector<StoredMessage> messages;
  for (const fs::path& f : files) messages.push_back(ReadStored(f));
  return messages;
}

std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  return files;
}

class CrashmailInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveCrashmail()) GTEST_SKIP() << "crashmail is not installed";
    char pattern[] = "/tmp/veko-crashmail-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    for (const char* sub : {"in", "out", "tmp", "netmail", "echo", "bad", "written"})
      fs::create_directory(dir_ / sub);
    const std::string d = dir_.string();
    WriteAll(dir_ / "crashmail.prefs",
             "SYSOP \"Hub Sysop\"\n"
             "LOGFILE \"" +
                 d +
                 "/crashmail.log\"\n"
                 "LOGLEVEL 6\n"
                 "DUPEFILE \"" +
                 d +
                 "/dupes\" 200\n"
                 "DUPEMODE BAD\n"
                 "DEFAULTZONE 2\n"
                 "INBOUND \"" +
                 d +
                 "/in\"\n"
                 "OUTBOUND \"" +
                 d +
                 "/out\"\n"
                 "TEMPDIR \"" +
                 d +
                 "/tmp\"\n"
                 "CREATEPKTDIR \"" +
                 d +
                 "/tmp\"\n"
                 "PACKETDIR \"" +
                 d +
                 "/out\"\n"
                 "STATSFILE \"" +
                 d +
                 "/crashmail.stats\"\n"
                 "IMPORTSEENBY\n"
                 "AKA 2:201/7\n"
                 "DOMAIN \"fidonet\"\n"
                 "NODE 2:200/100 \"\" \"\" PACKNETMAIL\n"
                 "NODE 2:200/300 \"\" \"\" PACKNETMAIL\n"
                 "NETMAIL \"NETMAIL\" 2:201/7 MSG \"" +
                 d +
                 "/netmail\"\n"
                 "AREA \"BAD\" 2:201/7 MSG \"" +
                 d +
                 "/bad\"\n"
                 "AREA \"TEST.ECHO\" 2:201/7 MSG \"" +
                 d +
                 "/echo\"\n"
                 "EXPORT 2:200/100 2:200/300\n");
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Runs a crashmail program with arguments (each quoted for the shell the
  // test uses; none comes from outside the test); true when it exited 0.
  bool Run(const std::string& program, const std::vector<std::string>& arguments) {
    std::string command = program;
    for (const std::string& a : arguments) command += " '" + a + "'";
    command += " >>'" + (dir_ / "run.log").string() + "' 2>&1";
    return std::system(command.c_str()) == 0;
  }
  bool Toss() {
    return Run("crashmail", {"SETTINGS", (dir_ / "crashmail.prefs").string(), "TOSS"});
  }
  std::string Logs() { return ReadAll(dir_ / "run.log") + ReadAll(dir_ / "crashmail.log"); }

  fs::path dir_;
};

PacketHeader BoardHeader() {
  PacketHeader header;
  header.origin = kBoard;
  header.destination = kHub;
  header.created = {2027, 1, 2, 11, 20, 27};
  return header;
}

// An echomail message and a netmail as the board's packer would make them.
MessageBody EchoBody() {
  MessageBody body;
  body.area = "TEST.ECHO";
  body.kludges = {Kludge::Make("MSGID", FormatMsgId(kBoard, 0x1a2b3c4d)), Cp437Kludge(),
                  Kludge::Make("PID", "VEKO")};
  body.lines = {"Hello hub,", "", "a caf\x82 line with \xc9\xcd\xbb box", "Bye"};
  body.tear = "VEKO";
  body.origin = "The Board (" + FormatAddress(kBoard, AddressForm::k4D) + ")";
  AddExportControl(body, kBoard, {kHub});
  return body;
}

MessageBody NetmailBody() {
  MessageBody body;
  body.kludges = NetmailKludges(kBoard, kHub);
  body.kludges.push_back(Kludge::Make("MSGID", FormatMsgId(kBoard, 0x1a2b3c4e)));
  body.kludges.push_back(Kludge::Make("REPLY", FormatMsgId(kHub, 0x00000007)));
  body.kludges.push_back(Cp437Kludge());
  body.lines = {"Dear Hub Sysop,", "please link me.", "Ann"};
  body.tear = "";
  return body;
}

PackedMessage Packed(const MessageBody& body, const std::string& to, const std::string& subject,
                     std::uint16_t attributes) {
  PackedMessage m;
  m.orig_net = kBoard.net;
  m.orig_node = kBoard.node;
  m.dest_net = kHub.net;
  m.dest_node = kHub.node;
  m.attributes = attributes;
  m.date_time = FormatMessageDate({2027, 1, 2, 11, 20, 27});
  m.from = "Ann Sender";
  m.to = to;
  m.subject = subject;
  m.text = ComposeBody(body);
  return m;
}

bool HasKludge(const MessageBody& body, const Kludge& wanted) {
  return std::find(body.kludges.begin(), body.kludges.end(), wanted) != body.kludges.end();
}

TEST_F(CrashmailInteropTest, PacketsTheBoardWritesAreTossedAsTheyWereWritten) {
  std::string packet = EncodePacketHeader(BoardHeader());
  ASSERT_TRUE(AppendPackedMessage(packet, Packed(EchoBody(), "All", "Hello hub", 0)));
  ASSERT_TRUE(AppendPackedMessage(
      packet, Packed(NetmailBody(), "Hub Sysop", "Link request", kAttributePrivate)));
  packet += kPacketTerminator;
  WriteAll(dir_ / "in" / "0000abcd.pkt", packet);
  ASSERT_TRUE(Toss()) << Logs();
  ASSERT_TRUE(ReadArea(dir_ / "bad").empty()) << Logs();

  const std::vector<StoredMessage> echo = ReadArea(dir_ / "echo");
  ASSERT_EQ(echo.size(), 1u) << Logs();
  EXPECT_EQ(echo[0].from, "Ann Sender");
  EXPECT_EQ(echo[0].to, "All");
  EXPECT_EQ(echo[0].subject, "Hello hub");
  EXPECT_EQ(echo[0].date, "02 Jan 27  11:20:27");
  const MessageBody tossed = SplitBody(echo[0].text);
  const MessageBody sent = EchoBody();
  EXPECT_EQ(tossed.lines, sent.lines);
  EXPECT_EQ(tossed.tear, sent.tear);
  EXPECT_EQ(tossed.origin, sent.origin);
  for (const Kludge& k : sent.kludges)
    EXPECT_TRUE(HasKludge(tossed, k)) << k.line << "\n" << echo[0].text;
  EXPECT_TRUE(SeenBy(tossed, kBoard)) << echo[0].text;

  const std::vector<StoredMessage> netmail = ReadArea(dir_ / "netmail");
  ASSERT_EQ(netmail.size(), 1u) << Logs();
  EXPECT_EQ(netmail[0].from, "Ann Sender");
  EXPECT_EQ(netmail[0].to, "Hub Sysop");
  EXPECT_EQ(netmail[0].subject, "Link request");
  EXPECT_TRUE(netmail[0].attributes & kAttributePrivate);
  EXPECT_EQ(netmail[0].orig_net, kBoard.net);
  EXPECT_EQ(netmail[0].orig_node, kBoard.node);
  const MessageBody mail = SplitBody(netmail[0].text);
  EXPECT_EQ(mail.lines, NetmailBody().lines);
  for (const Kludge& k : NetmailBody().kludges)
    EXPECT_TRUE(HasKludge(mail, k)) << k.line << "\n" << netmail[0].text;
}

TEST_F(CrashmailInteropTest, APointsPacketIsKnownByItsAuxiliaryNet) {
  const Address point{2, 200, 100, 5, ""};
  PacketHeader header = BoardHeader();
  header.origin = point;
  MessageBody body = NetmailBody();
  body.kludges.erase(body.kludges.begin());
  const std::vector<Kludge> addressing = NetmailKludges(point, kHub);
  body.kludges.insert(body.kludges.begin(), addressing.begin(), addressing.end());
  std::string packet = EncodePacketHeader(header);
  ASSERT_TRUE(AppendPackedMessage(packet, Packed(body, "Hub Sysop", "From a point", 0)));
  packet += kPacketTerminator;
  WriteAll(dir_ / "in" / "0000abcf.pkt", packet);
  ASSERT_TRUE(Toss()) << Logs();
  EXPECT_NE(ReadAll(dir_ / "crashmail.log").find("from 2:200/100.5 "), std::string::npos) << Logs();
  const std::vector<StoredMessage> netmail = ReadArea(dir_ / "netmail");
  ASSERT_EQ(netmail.size(), 1u) << Logs();
  EXPECT_EQ(netmail[0].subject, "From a point");
  EXPECT_TRUE(HasKludge(SplitBody(netmail[0].text), Kludge{"FMPT 5"})) << netmail[0].text;
}

TEST_F(CrashmailInteropTest, EchomailCrashmailForwardsIsReadTheSame) {
  std::string packet = EncodePacketHeader(BoardHeader());
  ASSERT_TRUE(AppendPackedMessage(packet, Packed(EchoBody(), "All", "Hello hub", 0)));
  packet += kPacketTerminator;
  WriteAll(dir_ / "in" / "0000abce.pkt", packet);
  ASSERT_TRUE(Toss()) << Logs();

  // What the hub sends on to its other link: a packet, and the flow file
  // that names it for the mailer.
  std::vector<fs::path> sent;
  std::vector<std::string> names;
  for (const fs::path& f : FilesIn(dir_ / "out")) {
    names.push_back(fs::relative(f, dir_ / "out").string());
    if (f.extension() == ".pkt") sent.push_back(f);
  }
  ASSERT_EQ(sent.size(), 1u) << Logs();
  const std::string flow = *OutboundPath({"out", 2, ""}, kOtherLink, OutboundFile::kFlow);
  EXPECT_NE(std::find(names.begin(), names.end(), flow.substr(4)), names.end()) << flow;
  const ReadResult read = ReadPacket(ReadAll(sent[0]));
  ASSERT_TRUE(read.header_ok) << sent[0];
  EXPECT_EQ(read.error, "") << sent[0];
  EXPECT_EQ(read.header.origin, kHub);
  EXPECT_EQ(read.header.destination, kOtherLink);
  ASSERT_EQ(read.messages.size(), 1u);
  const PackedMessage& m = read.messages[0];
  EXPECT_EQ(m.from, "Ann Sender");
  EXPECT_EQ(m.to, "All");
  EXPECT_EQ(m.subject, "Hello hub");
  EXPECT_EQ(m.date_time, "02 Jan 27  11:20:27");
  const MessageBody body = SplitBody(m.text);
  const MessageBody original = EchoBody();
  EXPECT_EQ(body.area, "TEST.ECHO");
  EXPECT_EQ(body.lines, original.lines);
  EXPECT_EQ(body.origin, original.origin);
  for (const Kludge& k : original.kludges) EXPECT_TRUE(HasKludge(body, k)) << k.line;
  EXPECT_TRUE(SeenBy(body, kBoard));
  EXPECT_TRUE(SeenBy(body, kHub));
  EXPECT_TRUE(SeenBy(body, kOtherLink));
  ASSERT_FALSE(body.path.empty()) << m.text;
  EXPECT_EQ(body.path.front(), (NetNode{200, 100}));
  EXPECT_EQ(body.path.back(), (NetNode{201, 7}));
  EXPECT_EQ(body.bad_entries, 0u);
  // Echomail the hub sent on is known again by its MSGID.
  DupeHistory history(10);
  const std::string msgid(original.Find("MSGID")->Value());
  EXPECT_TRUE(history.Add(DupeKey(body.area, msgid)));
  EXPECT_FALSE(history.Add(DupeKey(body.area, std::string(body.Find("MSGID")->Value()))));
}

TEST_F(CrashmailInteropTest, PacketsCrashwriteMakesAreReadTheSame) {
  WriteAll(dir_ / "netmail.txt", "First line\nA second, caf\xc3\xa9 in UTF-8\n");
  ASSERT_TRUE(
      Run("crashwrite", {"DIR", (dir_ / "written").string(), "FROMNAME", "Hub Sysop", "FROMADDR",
                         "2:201/7", "TONAME", "Ann Sender", "TOADDR", "2:200/100.5", "SUBJECT",
                         "Your link", "TEXT", (dir_ / "netmail.txt").string(), "PASSWORD", "PW"}))
      << Logs();
  std::vector<fs::path> files = FilesIn(dir_ / "written");
  ASSERT_EQ(files.size(), 1u) << Logs();
  ReadResult read = ReadPacket(ReadAll(files[0]));
  ASSERT_TRUE(read.header_ok);
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(read.header.origin, kHub);
  EXPECT_EQ(read.header.destination, (Address{2, 200, 100, 5, ""}));
  EXPECT_EQ(read.header.password, "PW");
  ASSERT_EQ(read.messages.size(), 1u);
  PackedMessage m = read.messages[0];
  EXPECT_EQ(m.from, "Hub Sysop");
  EXPECT_EQ(m.to, "Ann Sender");
  EXPECT_EQ(m.subject, "Your link");
  EXPECT_TRUE(ParseMessageDate(m.date_time)) << m.date_time;
  MessageBody body = SplitBody(m.text);
  const NetmailEnds ends = ResolveNetmail(m, body, read.header, 1);
  EXPECT_EQ(ends.from, kHub) << m.text;
  EXPECT_EQ(ends.to, (Address{2, 200, 100, 5, ""})) << m.text;
  EXPECT_EQ(body.area, "");
  EXPECT_EQ(body.lines, (std::vector<std::string>{"First line", "A second, caf\xc3\xa9 in UTF-8"}))
      << m.text;
  ASSERT_NE(body.Find("MSGID"), nullptr) << m.text;
  const std::optional<MsgId> id = ParseMsgId(body.Find("MSGID")->Value());
  ASSERT_TRUE(id);
  EXPECT_EQ(id->address, kHub);
  // Without a CHRS kludge the text is taken as it stands.
  EXPECT_EQ(CharsetOf(body.kludges).charset, MessageCharset::kCp437);

  fs::remove(files[0]);
  WriteAll(dir_ / "echo.txt", "Echo text\n");
  ASSERT_TRUE(Run("crashwrite",
                  {"DIR", (dir_ / "written").string(), "FROMNAME", "Hub Sysop", "FROMADDR",
                   "2:201/7", "TONAME", "All", "TOADDR", "2:200/100", "SUBJECT", "News", "AREA",
                   "TEST.ECHO", "ORIGIN", "The Hub", "TEXT", (dir_ / "echo.txt").string()}))
      << Logs();
  files = FilesIn(dir_ / "written");
  ASSERT_EQ(files.size(), 1u);
  read = ReadPacket(ReadAll(files[0]));
  ASSERT_EQ(read.messages.size(), 1u) << read.error;
  m = read.messages[0];
  body = SplitBody(m.text);
  EXPECT_EQ(m.to, "All");
  EXPECT_EQ(m.subject, "News");
  EXPECT_EQ(body.area, "TEST.ECHO");
  EXPECT_EQ(body.lines, (std::vector<std::string>{"Echo text"}));
  ASSERT_TRUE(body.origin);
  EXPECT_EQ(body.origin->substr(0, 9), "The Hub (");
  EXPECT_EQ(OriginAddress(*body.origin), kHub);
  EXPECT_TRUE(body.tear);
}

}  // namespace
}  // namespace ftn
