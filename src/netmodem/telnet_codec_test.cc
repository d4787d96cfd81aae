#include "netmodem/telnet_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace netmodem {
namespace {

using namespace std::string_literals;

// IAC and the option commands, to write transcripts with.
const std::string IAC = "\xff", WILL = "\xfb", WONT = "\xfc", DO = "\xfd", DONT = "\xfe",
                  SB = "\xfa", SE = "\xf0";
const std::string ECHO = "\x01", SGA = "\x03", TTYPE = "\x18", NAWS = "\x1f", BINARY = "\x00"s;

std::string Feed(TelnetCodec& codec, const std::vector<std::string>& reads) {
  std::string data;
  for (const std::string& read : reads) {
    codec.FromNetwork(read);
    data += codec.TakeData();
  }
  return data;
}

TEST(TelnetCodec, OffersEchoAndSuppressGoAhead) {
  TelnetCodec codec;
  codec.Start();
  EXPECT_EQ(codec.TakeNetwork(),
            IAC + WILL + ECHO + IAC + WILL + SGA + IAC + DO + SGA + IAC + DO + NAWS);
  EXPECT_FALSE(codec.EchoByBoard());
  EXPECT_TRUE(codec.TerminalTypeSettled());  // not asked
  codec.FromNetwork(IAC + DO + ECHO + IAC + DO + SGA + IAC + WILL + SGA);
  EXPECT_EQ(codec.TakeNetwork(), "");  // answers to our offers need no answer
  EXPECT_TRUE(codec.EchoByBoard());
}

TEST(TelnetCodec, OneEnterPerKeyPressAcrossReads) {
  struct Case {
    std::vector<std::string> reads;
    std::string keys;
  };
  const std::vector<Case> cases = {
      {{"ab\r\n"}, "ab\r"},
      {{"ab\r", "\n"}, "ab\r"},
      {{"ab\r\0c"s}, "ab\rc"},
      {{"ab\r", "\0"s, "c"}, "ab\rc"},
      {{"ab\r", "c"}, "ab\rc"},        // a lone CR
      {{"ab\n"}, "ab\r"},              // a raw client's LF
      {{"\r\r"}, "\r\r"},              // two presses
      {{"\r\n\r\n", "\n"}, "\r\r\r"},  // an LF that pairs with nothing is a press
      {{"a\0b"s}, "ab"},
      {{"\r", IAC + "\xf1", "\n"}, "\r"},                // a NOP between CR and LF
      {{"x" + IAC + "\xf4" + IAC + "\xf7"}, "x\x03\b"},  // IP, EC
      {{"\xc4\xb3\x80"}, "\xc4\xb3\x80"},                // 8-bit bytes pass
  };
  for (const Case& c : cases) {
    TelnetCodec codec;
    EXPECT_EQ(Feed(codec, c.reads), c.keys) << testing::PrintToString(c.reads);
  }
}

TEST(TelnetCodec, IacIsDoubledOutAndUndoubledIn) {
  TelnetCodec codec;
  codec.FromBoard(
      "a\xff"
      "b\xff\xff");
  EXPECT_EQ(codec.TakeNetwork(),
            "a\xff\xff"
            "b\xff\xff\xff\xff");
  EXPECT_EQ(Feed(codec, {IAC, IAC + "z" + IAC, IAC}),
            "\xff"
            "z\xff");

  std::string run;
  for (int i = 0; i < 100000; ++i) run += IAC + IAC;
  EXPECT_EQ(Feed(codec, {run}), std::string(100000, '\xff'));
}

TEST(TelnetCodec, BinaryForATransferAndBackToLineEnds) {
  TelnetCodec codec;
  codec.Start();
  codec.TakeNetwork();
  codec.SetBinary(true);
  EXPECT_EQ(codec.TakeNetwork(), IAC + WILL + BINARY + IAC + DO + BINARY);
  codec.FromNetwork(IAC + DO + BINARY + IAC + WILL + BINARY);
  EXPECT_EQ(codec.TakeNetwork(), "");  // agreed, nothing more to say
  // Every byte as it came, across reads too; IAC IAC is one 0xFF.
  EXPECT_EQ(Feed(codec, {"a\r\0b\r\n\0"s + IAC + IAC + "\r", "\n" + IAC + "\xf4" + IAC + "\xf7"}),
            "a\r\0b\r\n\0\xff\r\n"s);
  codec.FromBoard("\xff\r\0"s);
  EXPECT_EQ(codec.TakeNetwork(), "\xff\xff\r\0"s);

  codec.SetBinary(false);
  EXPECT_EQ(codec.TakeNetwork(), IAC + WONT + BINARY + IAC + DONT + BINARY);
  codec.FromNetwork(IAC + DONT + BINARY + IAC + WONT + BINARY);
  EXPECT_EQ(codec.TakeNetwork(), "");
  EXPECT_EQ(Feed(codec, {"a\r\0b\r"s, "\n"}), "a\rb\r");
  // Asked by the client on its own, BINARY is refused again.
  codec.FromNetwork(IAC + DO + BINARY);
  EXPECT_EQ(codec.TakeNetwork(), IAC + WONT + BINARY);
}

TEST(TelnetCodec, RefusesOtherOptionsOncePerRequest) {
  struct Case {
    std::string from_client, reply;
  };
  const std::vector<Case> cases = {
      {IAC + WILL + NAWS, IAC + DO + NAWS},  // the window size is welcome
      {IAC + DO + TTYPE, IAC + WONT + TTYPE},
      {IAC + DO + BINARY, IAC + WONT + BINARY},
      {IAC + WILL + ECHO, IAC + DONT + ECHO},  // the board echoes, the caller must not
      {IAC + WONT + NAWS, ""},
      {IAC + DONT + TTYPE, ""},
  };
  for (const Case& c : cases) {
    TelnetCodec codec;
    codec.FromNetwork(c.from_client);
    EXPECT_EQ(codec.TakeNetwork(), c.reply) << testing::PrintToString(c.from_client);
    EXPECT_EQ(codec.TakeData(), "");
  }
  TelnetCodec codec;
  codec.Start();
  codec.TakeNetwork();
  codec.FromNetwork(IAC + DO + ECHO + IAC + DONT + ECHO);
  EXPECT_EQ(codec.TakeNetwork(), IAC + WONT + ECHO);
  EXPECT_FALSE(codec.EchoByBoard());
}

TEST(TelnetCodec, AsksTheTerminalTypeAndKeepsTheWindowSize) {
  struct Case {
    std::string answer;
    bool settled;
    std::string type;
  };
  const std::vector<Case> cases = {
      {IAC + WILL + TTYPE, false, ""},  // agreed: asked for the name
      {IAC + WILL + TTYPE + IAC + SB + TTYPE + "\x00"s + "XTERM-256COLOR" + IAC + SE, true,
       "XTERM-256COLOR"},
      {IAC + WONT + TTYPE, true, ""},  // refused
      {IAC + WILL + TTYPE + IAC + SB + TTYPE + "\x00"s + "a b\x01" + IAC + SE, true, "a?b?"},
  };
  for (const Case& c : cases) {
    TelnetCodec codec;
    codec.Start(true);
    EXPECT_EQ(codec.TakeNetwork(), IAC + WILL + ECHO + IAC + WILL + SGA + IAC + DO + SGA + IAC +
                                       DO + NAWS + IAC + DO + TTYPE);
    EXPECT_FALSE(codec.TerminalTypeSettled());
    codec.FromNetwork(c.answer);
    EXPECT_EQ(codec.TerminalTypeSettled(), c.settled) << testing::PrintToString(c.answer);
    EXPECT_EQ(codec.TerminalType(), c.type);
    if (c.answer.rfind(IAC + WILL + TTYPE, 0) == 0) {
      EXPECT_EQ(codec.TakeNetwork(), IAC + SB + TTYPE + "\x01"s + IAC + SE);  // SEND
    }
  }
  TelnetCodec codec;
  codec.Start();
  EXPECT_EQ(codec.WindowColumns(), 0);
  codec.FromNetwork(IAC + WILL + NAWS + IAC + SB + NAWS + "\x00\x84\x00\x2b"s + IAC + SE + "k");
  EXPECT_EQ(codec.WindowColumns(), 132);
  EXPECT_EQ(codec.WindowRows(), 43);
  EXPECT_EQ(codec.TakeData(), "k");
}

TEST(TelnetCodec, OptionStormsDoNotLoop) {
  // A client flipping options as fast as it can gets at most one short
  // answer per request.
  TelnetCodec codec;
  std::string storm;
  for (int i = 0; i < 10000; ++i) {
    storm += IAC + WILL + NAWS + IAC + WONT + NAWS + IAC + DO + TTYPE + IAC + DONT + TTYPE;
  }
  codec.FromNetwork(storm);
  EXPECT_LE(codec.TakeNetwork().size(), storm.size());
  EXPECT_EQ(codec.TakeData(), "");

  // Two ends that both offer the same options settle within a few rounds.
  TelnetCodec a, b;
  a.Start();
  b.Start();
  int rounds = 0;
  for (; rounds < 50; ++rounds) {
    const std::string to_b = a.TakeNetwork(), to_a = b.TakeNetwork();
    if (to_a.empty() && to_b.empty()) break;
    a.FromNetwork(to_a);
    b.FromNetwork(to_b);
  }
  EXPECT_LT(rounds, 5);
}

TEST(TelnetCodec, HugeSubnegotiationIsDroppedUpToItsEnd) {
  TelnetCodec codec;
  codec.FromNetwork(IAC + SB + TTYPE);
  const std::string chunk(4096, 'x');
  std::string leaked;
  for (int i = 0; i < 256; ++i) {  // 1 MiB and no SE
    codec.FromNetwork(chunk);
    leaked += codec.TakeData();
  }
  EXPECT_EQ(leaked, "");
  codec.FromNetwork("still inside" + IAC + SE + "hello\r\n");
  EXPECT_EQ(codec.TakeData(), "hello\r");
  // A subnegotiation of normal size does not disturb the data around it.
  codec.FromNetwork("a" + IAC + SB + NAWS + "\x00\x50\x00\x19"s + IAC + SE + "b");
  EXPECT_EQ(codec.TakeData(), "ab");
}

TEST(TelnetCodec, AnUnaskedCompressedStreamIsDropped) {
  // 64 KiB of 'A', deflated: what follows the compression marker.
  const char deflated[] =
      "\x78\xda\xed\xc1\x81\x00\x00\x00\x00\x80\x20\xb6\xfd\xa5\x16\xa9\x0a\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x6a\x1e\x87\x03\xd0";
  const std::string marker = IAC + SB + "\x56" + IAC + SE;
  TelnetCodec codec;
  codec.FromNetwork("before" + marker + std::string(deflated, sizeof deflated - 1));
  EXPECT_EQ(codec.TakeData(), "before");
  codec.FromNetwork("after\r");
  EXPECT_EQ(codec.TakeData(), "after\r");

  TelnetCodec broken;  // not even deflate data
  broken.FromNetwork(marker + "garbage!");
  broken.FromNetwork("next");
  EXPECT_EQ(broken.TakeData(), "next");
}

}  // namespace
}  // namespace netmodem
