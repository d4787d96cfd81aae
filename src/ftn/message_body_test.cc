#include "ftn/message_body.h"

#include <gtest/gtest.h>

namespace ftn {
namespace {

const std::string kEcho =
    "AREA:FIDO.TEST\r"
    "\x01MSGID: 2:200/100 1a2b3c4d\r"
    "\x01REPLY: 2:201/7 00000001\r"
    "\x01"
    "CHRS: CP437 2\r"
    "Hello all,\r"
    "\r"
    "--- a quoted separator stays text\r"
    "Bye\r"
    "--- VEKO\r"
    " * Origin: The Board (2:200/100)\r"
    "SEEN-BY: 200/100 101 201/7\r"
    "SEEN-BY: 201/8\r"
    "\x01PATH: 201/7 200/100\r";

TEST(FtnMessageBodyTest, SplitsAnEchomailMessage) {
  const MessageBody body = SplitBody(kEcho);
  EXPECT_EQ(body.area, "FIDO.TEST");
  ASSERT_EQ(body.kludges.size(), 3u);
  EXPECT_EQ(body.kludges[0].Tag(), "MSGID");
  EXPECT_EQ(body.kludges[0].Value(), "2:200/100 1a2b3c4d");
  ASSERT_NE(body.Find("REPLY"), nullptr);
  EXPECT_EQ(body.Find("REPLY")->Value(), "2:201/7 00000001");
  EXPECT_EQ(body.lines, (std::vector<std::string>{"Hello all,", "",
                                                  "--- a quoted separator stays text", "Bye"}));
  EXPECT_EQ(body.tear, "VEKO");
  EXPECT_EQ(body.origin, "The Board (2:200/100)");
  EXPECT_EQ(OriginAddress(*body.origin), (Address{2, 200, 100, 0, ""}));
  EXPECT_FALSE(OriginAddress("no address here"));
  EXPECT_EQ(ParseTzutc("0100"), 60);
  EXPECT_EQ(ParseTzutc("-0530"), -330);
  EXPECT_FALSE(ParseTzutc("2400"));
  EXPECT_FALSE(ParseTzutc("+1"));
  EXPECT_EQ(body.seen_by, (std::vector<NetNode>{{200, 100}, {200, 101}, {201, 7}, {201, 8}}));
  EXPECT_EQ(body.path, (std::vector<NetNode>{{201, 7}, {200, 100}}));
  EXPECT_TRUE(body.trailing.empty());
  EXPECT_EQ(body.bad_entries, 0u);
  EXPECT_EQ(ComposeBody(body),
            "AREA:FIDO.TEST\r\x01MSGID: 2:200/100 1a2b3c4d\r\x01REPLY: 2:201/7 00000001\r\x01"
            "CHRS: CP437 2\r"
            "Hello all,\r\r--- a quoted separator stays text\rBye\r--- VEKO\r * Origin: The Board "
            "(2:200/100)\r"
            "SEEN-BY: 200/100 101 201/7 8\r\x01PATH: 201/7 200/100\r");
  EXPECT_EQ(SplitBody(ComposeBody(body)), body);
}

TEST(FtnMessageBodyTest, SplitsNetmailWithItsAddressingKludges) {
  const MessageBody body = SplitBody(
      "\x01INTL 2:201/7 2:200/100\r\x01"
      "FMPT 5\r\x01TOPT 3\r\x01MSGID: 2:200/100.5 00000010\r"
      "Hi,\r\nsee you.\r\n--- \r\x01Via 2:200/100 @20270102.112027 VEKO\r");
  EXPECT_EQ(body.area, "");
  ASSERT_EQ(body.kludges.size(), 4u);
  EXPECT_EQ(body.kludges[0].Tag(), "INTL");
  EXPECT_EQ(body.kludges[0].Value(), "2:201/7 2:200/100");
  EXPECT_EQ(body.Find("FMPT")->Value(), "5");
  EXPECT_EQ(body.lines, (std::vector<std::string>{"Hi,", "see you."}));
  EXPECT_EQ(body.tear, "");
  EXPECT_FALSE(body.origin);
  ASSERT_EQ(body.trailing.size(), 1u);
  EXPECT_EQ(body.trailing[0].Tag(), "Via");
  EXPECT_EQ(Kludge::Make("INTL", "2:201/7 2:200/100").line, "INTL 2:201/7 2:200/100");
  EXPECT_EQ(Kludge::Make("MSGID", "2:200/100 1").line, "MSGID: 2:200/100 1");
  EXPECT_EQ(SplitBody(ComposeBody(body)), body);
}

TEST(FtnMessageBodyTest, LinesEdgesAndSoftReturns) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},                          // no final CR
      {"one\r\rthree\r", {"one", "", "three"}},  // an empty line kept
      {"a\r\nb\n\rc", {"a", "b", "c"}},          // LF ignored
      {"wrapped \x8dline\r", {"wrapped line"}},  // soft CR dropped
      {"\x01"
       "CHRS: CP850 2\rcaf\x8d\r",
       {"caf\x8d"}},  // an 8-bit set: a character
      {"\x01"
       "CHRS: UTF-8 4\r\xc3\x8d\r",
       {"\xc3\x8d"}},  // part of a UTF-8 character
      {"\x01"
       "CHRS: ASCII 1\ra\x8d"
       "b\r",
       {"ab"}},
      {"SEEN-BY: 1/2 in the text\rmore\r", {"SEEN-BY: 1/2 in the text", "more"}},
      {"AREA: \rtext\r", {"AREA: ", "text"}},  // no tag: no AREA line
  };
  for (const Case& c : cases) EXPECT_EQ(SplitBody(c.text).lines, c.lines) << c.text;

  // Kludges and nothing else stay at the head.
  const MessageBody only = SplitBody("\x01MSGID: 1:1/1 1\r\x01PID: X\r");
  EXPECT_EQ(only.kludges.size(), 2u);
  EXPECT_TRUE(only.trailing.empty());
  // An AREA line written with SOH is taken; a Origin line without its blank too.
  const MessageBody soh = SplitBody(
      "\x01"
      "AREA:x\rtext\r* Origin: o (1:1/1)\r");
  EXPECT_EQ(soh.area, "x");
  EXPECT_EQ(soh.origin, "o (1:1/1)");
}

TEST(FtnMessageBodyTest, SeenByAndPathEntries) {
  std::uint16_t net = 0;
  std::size_t bad = 0;
  EXPECT_EQ(ParseNetNodes(" 200/100 101  201/7 2:202/1 8", net, &bad),
            (std::vector<NetNode>{{200, 100}, {200, 101}, {201, 7}, {202, 1}, {202, 8}}));
  EXPECT_EQ(net, 202);
  EXPECT_EQ(bad, 0u);
  net = 0;
  EXPECT_EQ(ParseNetNodes("5 200/x 200/1.5 99999/1 ../1 0/3 200/2", net, &bad),
            (std::vector<NetNode>{{200, 2}}));
  EXPECT_EQ(bad, 6u);
  // The net carries over to the next line.
  EXPECT_EQ(SplitBody("t\rSEEN-BY: 200/1\rSEEN-BY: 2 3\r").seen_by,
            (std::vector<NetNode>{{200, 1}, {200, 2}, {200, 3}}));

  EXPECT_EQ(MergeSeenBy({{201, 7}, {200, 100}}, {{200, 100}, {200, 5}}),
            (std::vector<NetNode>{{200, 5}, {200, 100}, {201, 7}}));

  // Wrapped so that no line is longer than 79 bytes, each line with its net.
  std::vector<NetNode> many;
  for (std::uint16_t node = 1000; node < 1040; ++node) many.push_back({200, node});
  many.push_back({30000, 30000});
  const std::vector<std::string> lines = FormatNetNodes("SEEN-BY: ", many);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(0, 23), "SEEN-BY: 200/1000 1001 ");
  EXPECT_EQ(lines[1].substr(0, 18), "SEEN-BY: 200/1013 ");
  for (const std::string& l : lines) EXPECT_LE(l.size(), kControlLineWidth) << l;
  EXPECT_EQ(lines[3], "SEEN-BY: 200/1039 30000/30000");
  std::uint16_t carried = 0;
  std::vector<NetNode> back;
  for (const std::string& l : lines) {
    auto part = ParseNetNodes(std::string_view(l).substr(8), carried);
    back.insert(back.end(), part.begin(), part.end());
  }
  EXPECT_EQ(back, many);
}

TEST(FtnMessageBodyTest, ExportAddsTheBoardToSeenByAndPath) {
  MessageBody body = SplitBody(kEcho);
  AddExportControl(body, {2, 200, 50, 0, ""}, {{2, 300, 1, 0, ""}, {2, 200, 100, 3, ""}});
  EXPECT_EQ(body.seen_by, (std::vector<NetNode>{
                              {200, 50}, {200, 100}, {200, 101}, {201, 7}, {201, 8}, {300, 1}}));
  EXPECT_EQ(body.path, (std::vector<NetNode>{{201, 7}, {200, 100}, {200, 50}}));
  AddExportControl(body, {2, 200, 50, 0, ""}, {});  // once only
  EXPECT_EQ(body.path.size(), 3u);
  EXPECT_TRUE(SeenBy(body, {2, 300, 1, 0, ""}));
  EXPECT_FALSE(SeenBy(body, {2, 300, 2, 0, ""}));

  MessageBody from_point = SplitBody(kEcho);
  AddExportControl(from_point, {2, 200, 100, 9, ""}, {{2, 300, 1, 0, ""}});
  EXPECT_EQ(from_point.seen_by, SplitBody(kEcho).seen_by);
  EXPECT_EQ(from_point.path, SplitBody(kEcho).path);
}

}  // namespace
}  // namespace ftn
