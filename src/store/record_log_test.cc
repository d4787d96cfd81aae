// The record file under a small codec: numbering from 1, one write per
// record, appending, truncating, and the board error of a bad number.
#include "store/record_log.h"

#include <gtest/gtest.h>

#include "store/record_fields.h"
#include "testing/test_board.h"

namespace store {
namespace {

// Six bytes: a 16-bit number and four characters of text.
struct PairCodec {
  struct Record {
    std::int16_t number = 0;
    std::string text;
  };
  static constexpr int kSize = 6;
  static void Encode(const Record& r, unsigned char* out) {
    PutInt16(out, r.number);
    PutText(out + 2, 4, r.text);
  }
  static Record Decode(const unsigned char* in) { return {GetInt16(in), GetText(in + 2, 4)}; }
};

TEST(RecordLog, RecordsByNumberAsTheirBytes) {
  testing_support::TestBoard t;
  const auto path = t.dir() / "pairs.dat";
  {
    auto log = RecordLog<PairCodec>::Open(path, true);
    EXPECT_EQ(log.count(), 0);
    EXPECT_EQ(log.Append({1, "ab"}), 1);
    EXPECT_EQ(log.Append({-2, "cdefg"}), 2);
    log.Write(4, {0x1234, "x"});  // past the end: record 3 reads as zeros
    EXPECT_EQ(log.count(), 4);
    EXPECT_EQ(log.Read(2).number, -2);
    EXPECT_EQ(log.Read(2).text, "cdef");
    EXPECT_EQ(log.Read(3).number, 0);
    EXPECT_THROW(log.Read(0), core::BoardError);
    log.Truncate(2);
    EXPECT_EQ(log.count(), 2);
  }
  EXPECT_EQ(t.ReadFile("pairs.dat"), std::string("\x01\x00"
                                                 "ab  "
                                                 "\xfe\xff"
                                                 "cdef",
                                                 12));
  EXPECT_EQ(RecordLog<PairCodec>::Open(path, false).count(), 2);
  EXPECT_THROW(RecordLog<PairCodec>::Open(t.dir() / "missing.dat", false), core::BoardError);
}

}  // namespace
}  // namespace store
