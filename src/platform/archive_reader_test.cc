// The FILE_ID.DIZ reader on archives made in the test: the entry found at
// the top level whatever its case, and every hostile archive read as
// "nothing" or cut to the limit, never more.
#include "platform/archive_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "testing/zip_builder.h"

namespace platform {
namespace {

using testing_support::Stored;
using testing_support::ZipArchive;
using testing_support::ZipBombEntry;
using testing_support::ZipEntry;

// Builds each archive in memory from hand-set zip headers, runs it through the reader and compares
// the result with the exact bytes expected or with nullopt. The single-entry tests go through one
// wrapper that asks for the same name under limits each test may narrow; one test uses real files,
// because links, pipes and folders exist only on disk. The bundle test records each callback as a
// line of text, so the order, verdict and bytes of all entries are checked in one comparison.
constexpr char kDiz[] = "FILE_ID.DIZ";

std::optional<std::string> Diz(const std::string& archive, const ArchiveLimits& limits = {}) {
  return ReadTopLevelEntryFromBytes(archive, kDiz, limits);
}

TEST(ArchiveReader, FindsTheEntryAtTheTopLevelWhateverItsCase) {
  const std::string text = "Chess 2.1 - plays a fair game\r\nsecond line\r\n";
  for (const char* name : {"FILE_ID.DIZ", "file_id.diz", "File_Id.Diz"}) {
    // The wanted entry sits between two others, so it has to be found by name and not by position.
    const std::string zip = ZipArchive({Stored("README.TXT", "read me"), Stored(name, text),
                                        Stored("CHESS.EXE", std::string(5000, 'x'))});
    EXPECT_EQ(Diz(zip), text) << name;
  }
  // Deflated as packers store it, behind a zip bomb that is never inflated.
  ZipEntry deflated = ZipBombEntry("FILE_ID.DIZ", 3);
  // The builder's count of 3 inflates to 1 + 258 * 3 = 775 zero bytes, under the default 4096, so
  // the entry must come back whole. The 20000 in front of it would inflate to about 5 MB.
  EXPECT_EQ(Diz(ZipArchive({ZipBombEntry("ZEROS.BIN", 20000), deflated})),
            std::string(1 + 258 * 3, '\0'));
}

TEST(ArchiveReader, HostileOrBrokenArchivesGiveNothing) {
  ZipEntry link = Stored(kDiz, "/etc/passwd");
  // The file type is in the high bits of the Unix mode: 0120000 marks a symbolic link, and 040000
  // below a directory. The name alone would match here, so only the mode can rule the entry out.
  link.unix_mode = 0120777;
  ZipEntry folder = Stored("FILE_ID.DIZ/", "");
  folder.unix_mode = 040755;
  ZipEntry encrypted = Stored(kDiz, "scrambled");
  encrypted.encrypted = true;
  ZipEntry bad_crc = Stored(kDiz, "Looks fine");
  bad_crc.crc = 12345;
  ZipEntry longer = Stored(kDiz, "ten bytes!");  // declares more than it holds
  longer.declared_size = 4000;
  ZipEntry huge = Stored(kDiz, "tiny");  // a tiny file declaring a huge entry
  huge.declared_size = 0xfffffff0;
  // Used three times: nested inside another zip, cut short, and untouched as the control. Cutting
  // 10 bytes damages the end of central directory record, which is at least 22 bytes long.
  const std::string good = ZipArchive({Stored(kDiz, "A good description")});
  struct Case {
    const char* what;
    std::string archive;
  };
  const Case cases[] = {
      {"up a folder", ZipArchive({Stored("../FILE_ID.DIZ", "escapes")})},
      {"up two", ZipArchive({Stored("../../x/FILE_ID.DIZ", "escapes")})},
      {"absolute", ZipArchive({Stored("/FILE_ID.DIZ", "escapes")})},
      {"in a folder", ZipArchive({Stored("DOCS/FILE_ID.DIZ", "nested")})},
      {"backslash folder", ZipArchive({Stored("DOCS\\FILE_ID.DIZ", "nested")})},
      {"a link", ZipArchive({link})},
      {"a folder", ZipArchive({folder})},
      {"encrypted", ZipArchive({encrypted})},
      {"bad crc", ZipArchive({bad_crc})},
      {"shorter than declared", ZipArchive({longer})},
      {"declares 4 GB", ZipArchive({huge})},
      {"empty entry", ZipArchive({Stored(kDiz, "")})},
      {"inside a nested zip", ZipArchive({Stored("INNER.ZIP", good)})},
      {"no such entry", ZipArchive({Stored("README.TXT", "hello")})},
      {"no entries", ZipArchive({})},
      {"cut short", good.substr(0, good.size() - 10)},
      {"not an archive", "FILE_ID.DIZ is a text file, not a zip\r\n"},
      {"nothing", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Diz(c.archive), std::nullopt) << c.what;
  // Without this, a reader that returned nullopt for everything would pass the whole table.
  EXPECT_EQ(Diz(good), "A good description");  // the control case
}

TEST(ArchiveReader, TakesNoMoreThanTheLimitHoweverBigTheEntry) {
  // Ten megabytes of description, stored, and a bomb that inflates to 16 MB
  // while declaring 4 GB: the first 4 KiB of each.
  const std::string big = "The first line\r\nand " + std::string((10 << 20) - 20, 'd');
  // The archive is over 10 MiB while the default archive_bytes is 4 MiB, so this also shows that
  // the limit counts bytes read and not the size of the archive.
  const auto from_big = Diz(ZipArchive({Stored(kDiz, big)}));
  ASSERT_TRUE(from_big.has_value());
  EXPECT_EQ(*from_big, big.substr(0, 4096));
  // The false declared size does no harm here: 4096 bytes are taken long before the data ends. In
  // the table above, the entry declaring the same size runs out after 4 bytes and gives nothing.
  const auto from_bomb = Diz(ZipArchive({ZipBombEntry(kDiz, 65536, 0xfffffff0)}));
  ASSERT_TRUE(from_bomb.has_value());
  EXPECT_EQ(*from_bomb, std::string(4096, '\0'));
}

TEST(ArchiveReader, LooksAtABoundedNumberOfEntriesAndBytes) {
  std::vector<ZipEntry> entries;
  for (int i = 0; i < 30; ++i) entries.push_back(Stored(std::to_string(i) + ".TXT", "x"));
  entries.push_back(Stored(kDiz, "Last of thirty-one"));
  const std::string zip = ZipArchive(entries);
  EXPECT_EQ(Diz(zip), "Last of thirty-one");
  // The wanted entry is the thirty-first, so a limit of 30 stops one header short of it. Limits
  // not named in the braces keep their defaults.
  EXPECT_EQ(Diz(zip, {.entries = 30}), std::nullopt);
  EXPECT_EQ(Diz(zip, {.archive_bytes = 1000}), std::nullopt);
  EXPECT_EQ(Diz(zip, {.entry_bytes = 4}), "Last");
  // The default limits reach the thousandth entry.
  entries.clear();
  // 999 fillers and the wanted entry make exactly the default 1000. At 2000 bytes each the fillers
  // come to about 2 MB, which keeps the archive below the 4 MiB byte limit, so the entry count
  // alone is at its edge.
  for (int i = 0; i < 999; ++i) {
    entries.push_back(Stored(std::to_string(i) + ".DAT", std::string(2000, 'f')));
  }
  entries.push_back(Stored(kDiz, "The thousandth"));
  EXPECT_EQ(Diz(ZipArchive(entries)), "The thousandth");
}

TEST(ArchiveReader, ReadsOnlyARegularFileAndWritesNothing) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("veko-archive-" + std::to_string(std::random_device()()));
  std::filesystem::create_directories(dir);
  const std::string zip = ZipArchive({Stored("../ESCAPE.TXT", "x"), Stored(kDiz, "On disk")});
  // The stream is a temporary, closed at the end of this statement, so the archive is complete on
  // disk before it is read.
  std::ofstream(dir / "UP.ZIP", std::ios::binary) << zip;
  EXPECT_EQ(ReadTopLevelEntry(dir / "UP.ZIP", kDiz), "On disk");
  std::filesystem::create_symlink(dir / "UP.ZIP", dir / "LINK.ZIP");
  // The link leads to the archive just read successfully, so it is refused for being a link and
  // not for its content.
  EXPECT_EQ(ReadTopLevelEntry(dir / "LINK.ZIP", kDiz), std::nullopt);
  // Nothing ever writes to this pipe, so an open that waited for a writer would hang the test
  // instead of failing it.
  ASSERT_EQ(mkfifo((dir / "PIPE.ZIP").c_str(), 0600), 0);
  EXPECT_EQ(ReadTopLevelEntry(dir / "PIPE.ZIP", kDiz), std::nullopt);  // and does not wait
  EXPECT_EQ(ReadTopLevelEntry(dir / "NONE.ZIP", kDiz), std::nullopt);
  EXPECT_EQ(ReadTopLevelEntry(dir, kDiz), std::nullopt);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++files;
  // The archive, the link and the pipe; a fourth entry would mean that reading had left something
  // behind.
  EXPECT_EQ(files, 3);
  EXPECT_FALSE(std::filesystem::exists(dir.parent_path() / "ESCAPE.TXT"));
  std::filesystem::remove_all(dir);
}

// A mail bundle: every packet at the top level taken whole, in order; each
// entry that is not sound said so, and the limits holding however the
// headers lie.
TEST(BundleReader, EveryEntryWholeOrSaidWhyNot) {
  ZipEntry link = Stored("LINK.PKT", "/etc/passwd");
  link.unix_mode = 0120777;
  ZipEntry bad_crc = Stored("BAD.PKT", "damaged on the way");
  bad_crc.crc = 12345;
  const std::string zip =
      ZipArchive({Stored("0000AAAA.PKT", "first"), Stored("../UP.PKT", "escape"), link, bad_crc,
                  ZipBombEntry("BOMB.PKT", 200000), Stored("0000BBBB.PKT", "second")});
  std::vector<std::string> seen;
  const BundleRead read = ReadBundleFromBytes(
      zip, BundleLimits{1 << 20, 100, 1 << 20, 4 << 20},
      [&](std::string_view name, BundleEntry what, std::string bytes) {
        // Indexed by the enum's value, so the order must match kWhole, kTooBig, kDamaged.
        const char* kinds[] = {"whole", "too big", "damaged"};
        seen.push_back(std::string(name) + " " + kinds[static_cast<int>(what)] + " " + bytes);
      });
  // Refused entries do not make the read a cut one: the walk went on past them to the last packet.
  EXPECT_EQ(read, BundleRead::kRead);
  // Lines for refused entries end in a blank because their bytes must arrive empty.
  EXPECT_EQ(seen, (std::vector<std::string>{"0000AAAA.PKT whole first", "../UP.PKT damaged ",
                                            "LINK.PKT damaged ", "BAD.PKT damaged ",
                                            "BOMB.PKT too big ", "0000BBBB.PKT whole second"}));
  // The entries taken hold no more than the total, however many there are.
  seen.clear();
  // Each entry of 600 bytes is within the entry limit of 1000, but both together make 1200, over
  // the total of 1000, so only the first is taken.
  ReadBundleFromBytes(
      ZipArchive({Stored("A.PKT", std::string(600, 'a')), Stored("B.PKT", std::string(600, 'b'))}),
      BundleLimits{1000, 100, 1 << 20, 1000},
      [&](std::string_view name, BundleEntry what, std::string bytes) {
        const bool whole = what == BundleEntry::kWhole;
        seen.push_back(std::string(name) + (whole ? " whole" : " not"));
      });
  EXPECT_EQ(seen, (std::vector<std::string>{"A.PKT whole", "B.PKT not"}));
  // The input begins with the letters of a zip signature but is no archive; the callback fails the
  // test if it is called at all.
  EXPECT_EQ(ReadBundleFromBytes("PK not a zip", {}, [](auto, auto, auto) { FAIL(); }),
            BundleRead::kNotRead);
}

}  // namespace
}  // namespace platform
