#include "ftn/address.h"

#include <gtest/gtest.h>

namespace ftn {
namespace {

TEST(FtnAddressTest, ParsesTheFormsKludgesAndUsersWrite) {
  struct Case {
    const char* text;
    Address address;
  } cases[] = {
      {"2:200/100", {2, 200, 100, 0, ""}},
      {"2:200/100.5", {2, 200, 100, 5, ""}},
      {"2:200/100.0", {2, 200, 100, 0, ""}},
      {" 1:1/0 ", {1, 1, 0, 0, ""}},
      {"21:1/101.3@FSXnet", {21, 1, 101, 3, "fsxnet"}},
      {"32767:32767/32767.32767", {32767, 32767, 32767, 32767, ""}},
  };
  for (const Case& c : cases) {
    std::string error;
    const std::optional<Address> a = ParseAddress(c.text, &error);
    ASSERT_TRUE(a) << c.text << ": " << error;
    EXPECT_EQ(*a, c.address) << c.text;
  }
}

TEST(FtnAddressTest, RefusesWithAReason) {
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"", "the zone is missing"},
      {"0:200/100", "the zone is 0"},
      {"2:200", "'/' must follow the net"},
      {"2/200:100", "':' must follow the zone"},
      {"2:200/", "the node is missing"},
      {"2:200/100.", "the point is missing"},
      {"2:32768/1", "the net is above 32767"},
      {"2:200/0000001", "the node has too many digits"},
      {"2:200/100x", "unexpected text after the address"},
      {"2:200/-1", "the node is missing"},
      {"2:200/100@", "the domain after '@' is empty"},
      {"2:200/100@../etc", "the domain must be 1 to 8 letters, digits, '-' or '_'"},
      {"2:200/100@toolongdomain", "the domain must be 1 to 8 letters, digits, '-' or '_'"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseAddress(c.text, &error)) << c.text;
    EXPECT_EQ(error, c.reason) << c.text;
  }
}

TEST(FtnAddressTest, FormsAndComparison) {
  const Address point{2, 200, 100, 5, "fidonet"};
  EXPECT_EQ(FormatAddress(point, AddressForm::k3D), "2:200/100");
  EXPECT_EQ(FormatAddress(point, AddressForm::k4D), "2:200/100.5");
  EXPECT_EQ(FormatAddress(point), "2:200/100.5@fidonet");
  EXPECT_EQ(FormatAddress(point.Boss(), AddressForm::k4D), "2:200/100");
  EXPECT_EQ(*ParseAddress(FormatAddress(point)), point);

  EXPECT_TRUE(SameSystem(point, Address{2, 200, 100, 5, ""}));
  EXPECT_FALSE(SameSystem(point, Address{2, 200, 100, 5, "othernet"}));
  EXPECT_FALSE(SameSystem(point, point.Boss()));
  EXPECT_LT((Address{1, 999, 1, 0, ""}), (Address{2, 1, 1, 0, ""}));
  EXPECT_LT((Address{2, 200, 100, 0, ""}), (Address{2, 200, 100, 1, ""}));
}

TEST(FtnAddressTest, RemoteRecipientOfABoardUser) {
  struct Case {
    const char* text;
    const char* name;
    const char* address;
  } cases[] = {
      {"Bob Smith@2:200/100", "Bob Smith", "2:200/100"},
      {"  Bob Smith @ 2:200/100.7 ", "Bob Smith", "2:200/100.7"},
      {"Bob@2:200/100@fidonet", "Bob", "2:200/100@fidonet"},
      {"gate@host.example@2:200/100", "gate@host.example", "2:200/100"},
  };
  for (const Case& c : cases) {
    std::optional<RemoteRecipient> r = ParseRemoteRecipient(c.text);
    ASSERT_TRUE(r) << c.text;
    EXPECT_EQ(r->name, c.name);
    EXPECT_EQ(FormatAddress(r->address), c.address);
  }
  EXPECT_EQ(FormatRemoteRecipient({"Bob Smith", {2, 200, 100, 7, ""}}), "Bob Smith@2:200/100.7");

  struct Refused {
    const char* text;
    const char* reason;
  } refused[] = {
      {"Bob Smith", "no address follows an '@'"},
      {"Bob@2:200", "no address follows an '@'"},
      {"@2:200/100", "the name before '@' is empty"},
      {"A name that is far too long for a packet@2:200/100",
       "the name is longer than 35 characters"},
      {"Bob\x1b[2J@2:200/100", "the name holds a control character"},
  };
  for (const Refused& c : refused) {
    std::string error;
    EXPECT_FALSE(ParseRemoteRecipient(c.text, &error)) << c.text;
    EXPECT_EQ(error, c.reason) << c.text;
  }
}

}  // namespace
}  // namespace ftn
