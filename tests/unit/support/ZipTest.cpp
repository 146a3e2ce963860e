/*
 * Tests zip extraction, listing and single-entry reads on archives built by writeTestZip in a
 * temporary tree made for each test. The fixture seeds the destination with keep.html and can list
 * every path under its root. A refused extraction is then judged by comparing that listing before
 * and after, which proves nothing was written anywhere. The cases cover plain extraction with
 * overwrite, unsafe entry names, symbolic links in the archive or already in the destination, size
 * and count limits including headers that lie, and damaged archives.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/FileUtil.h"
#include "support/Zip.h"
#include "unit/support/ZipTestWriter.h"

namespace fs = std::filesystem;

namespace quizdeck::support {
namespace {

using testing::TestZipEntry;
using testing::writeTestZip;

class ZipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("quizdeck-zip-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "exams" / "E1");
    // A file that must survive every refused extraction unchanged.
    std::ofstream(dest() / "keep.html") << "old";
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path dest() const { return root_ / "exams" / "E1"; }
  fs::path zipPath() const { return root_ / "exams" / "E1.zip"; }

  // Every path below root_, relative, sorted: shows anything written anywhere.
  std::vector<std::string> tree() const {
    std::vector<std::string> out;
    // Walking from root_ instead of the destination also catches a file that escaped upward or a
    // leftover .E1.extracting directory.
    for (const auto& e : fs::recursive_directory_iterator(root_))
      out.push_back(fs::relative(e.path(), root_).string());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path root_;
};

// A missing file reads as "<missing>", so a failed expectation shows which file was absent instead
// of an empty string.
std::string slurp(const fs::path& p) { return readFile(p).value_or("<missing>"); }

TEST_F(ZipTest, ExtractsEntriesAndOverwritesExistingFiles) {
  // The archive mixes a directory entry, a path with a backslash separator, a "./" prefix and an
  // empty directory, plus a keep.html that must replace the seeded "old".
  ASSERT_TRUE(writeTestZip(zipPath(), {{"P1.json", R"({"questions":[]})"},
                                       {"1.html", "<p>one</p>"},
                                       {"keep.html", "new"},
                                       {"img/", ""},
                                       {"img/a.png", "PNG"},
                                       {"css\\style.css", "body{}"},
                                       {"./dot.html", "dot"},
                                       {"empty/", ""}}));
  std::string error;
  ASSERT_TRUE(extractZip(zipPath(), dest(), {}, &error)) << error;
  EXPECT_EQ(slurp(dest() / "P1.json"), R"({"questions":[]})");
  EXPECT_EQ(slurp(dest() / "1.html"), "<p>one</p>");
  EXPECT_EQ(slurp(dest() / "keep.html"), "new");
  EXPECT_EQ(slurp(dest() / "img" / "a.png"), "PNG");
  EXPECT_EQ(slurp(dest() / "css" / "style.css"), "body{}");  // "\" read as a separator
  EXPECT_EQ(slurp(dest() / "dot.html"), "dot");
  EXPECT_TRUE(fs::is_directory(dest() / "empty"));
  // No staging directory left behind.
  EXPECT_FALSE(fs::exists(root_ / "exams" / ".E1.extracting"));

  // Extracting again over the result works (overwrite, not append).
  ASSERT_TRUE(extractZip(zipPath(), dest(), {}, &error)) << error;
  EXPECT_EQ(slurp(dest() / "1.html"), "<p>one</p>");
}

TEST_F(ZipTest, DestinationIsCreatedWhenMissing) {
  ASSERT_TRUE(writeTestZip(zipPath(), {{"a.html", "a"}}));
  // The trailing empty component gives the path a trailing separator, and neither NEW nor the path
  // under it exists yet.
  ASSERT_TRUE(extractZip(zipPath(), root_ / "exams" / "NEW" / "", {}));
  EXPECT_EQ(slurp(root_ / "exams" / "NEW" / "a.html"), "a");
}

TEST(ZipNameTest, SafeEntryNames) {
  struct Case {
    std::string name;
    bool safe;
  } cases[] = {
      {"1.html", true},        {"img/a.png", true},       {"a..b.html", true},
      {"..a", true},           {"a/./b", true},           {"img\\a.png", true},
      {"dir/", true},          {"", false},               {"/etc/passwd", false},
      {"\\x.html", false},     {"../x.html", false},      {"a/../../x.html", false},
      {"..\\x.html", false},   {"a\\..\\..\\x", false},   {"..", false},
      {"a/..", false},         {"C:/x.html", false},      {"c:x.html", false},
      {std::string("a\0b", 3), false},
  };
  // A name is safe if ".." appears only inside a segment, with "./" segments or a trailing slash
  // allowed. It is refused if empty, if it begins with "/" or "\", if it has a drive letter with
  // or without a slash, if it has a ".." segment under either separator, or if it has an embedded
  // NUL.
  for (const auto& c : cases) EXPECT_EQ(isSafeEntryName(c.name), c.safe) << "\"" << c.name << "\"";
}

TEST_F(ZipTest, UnsafeEntryRefusesWholeArchiveAndWritesNothing) {
  // The absolute name points at the filesystem root and is checked there after the loop, to show
  // it was never written.
  const std::vector<std::string> hostile = {"/tmp-quizdeck-abs.html", "../x.html",     "a/../../x.html",
                                            "..\\x.html",             "\\abs\\x.html", "a\\..\\..\\x.html",
                                            "C:/x.html",              "..",            "./../x.html"};
  const auto before = tree();
  for (const auto& name : hostile) {
    // The safe entry comes first: names are checked before anything is written.
    ASSERT_TRUE(writeTestZip(zipPath(), {{"1.html", "new"}, {"keep.html", "overwritten"}, {name, "evil"}}));
    std::string error;
    EXPECT_FALSE(extractZip(zipPath(), dest(), {}, &error)) << name;
    EXPECT_NE(error.find("unsafe entry name"), std::string::npos) << name << ": " << error;
    fs::remove(zipPath());
    // The zip is removed first, so the tree matches the snapshot taken before the loop only if no
    // entry of the archive reached disk.
    EXPECT_EQ(tree(), before) << name;
    EXPECT_EQ(slurp(dest() / "keep.html"), "old");
  }
  EXPECT_FALSE(fs::exists("/tmp-quizdeck-abs.html"));
}

TEST_F(ZipTest, SymbolicLinkEntriesAreSkipped) {
  fs::create_directories(root_ / "outside");
  // The link entry targets a directory outside the destination. If it were created as a link, the
  // following link/x.html entry would land in outside.
  ASSERT_TRUE(writeTestZip(zipPath(), {{"link", (root_ / "outside").string(), /*symlink=*/true},
                                       {"link/x.html", "inside"},
                                       {"1.html", "one"}}));
  std::string error;
  ASSERT_TRUE(extractZip(zipPath(), dest(), {}, &error)) << error;
  EXPECT_FALSE(fs::is_symlink(dest() / "link"));
  // The link is not created as a symlink, and link/x.html becomes an ordinary directory and file
  // inside the destination.
  EXPECT_EQ(slurp(dest() / "link" / "x.html"), "inside");
  EXPECT_TRUE(fs::is_empty(root_ / "outside"));
}

TEST_F(ZipTest, LinkPlantedInDestinationIsNotFollowed) {
  fs::create_directories(root_ / "outside");
  // A symlink already sitting in the destination must be replaced by a real directory, not written
  // through.
  fs::create_directory_symlink(root_ / "outside", dest() / "sub");
  ASSERT_TRUE(writeTestZip(zipPath(), {{"sub/a.html", "a"}}));
  ASSERT_TRUE(extractZip(zipPath(), dest(), {}));
  EXPECT_FALSE(fs::is_symlink(dest() / "sub"));
  EXPECT_EQ(slurp(dest() / "sub" / "a.html"), "a");
  EXPECT_TRUE(fs::is_empty(root_ / "outside"));
}

TEST_F(ZipTest, SizeAndCountLimitsRefuseBombs) {
  // 4 MiB of zeros deflates to very little, so the archive stays small while its content passes
  // the 1 MiB total allowed by small.
  const std::string zeros(4 * 1024 * 1024, '\0');
  // small allows 1 MiB in total across all entries and 100 entries. The count case keeps that byte
  // budget but allows only 2 entries, so three one-byte entries fail.
  const ZipLimits small{1024 * 1024, 100};
  // The fifth TestZipEntry field is the size written into the header. 100 against 4 MiB of real
  // zeros shows the limit counts bytes actually inflated, and 2 MiB against one real byte shows an
  // oversized declaration is refused too. Two 600 KiB entries each fit alone, but together they
  // pass 1 MiB, so the budget is shared.
  struct Case {
    const char* what;
    std::vector<TestZipEntry> entries;
    ZipLimits limits;
  } cases[] = {
      {"honest headers, too large", {{"1.html", "x"}, {"bomb.bin", zeros}}, small},
      {"header understates the size", {{"1.html", "x"}, {"bomb.bin", zeros, false, false, 100}}, small},
      {"header overstates the size", {{"big.bin", "x", false, false, 2 * 1024 * 1024}}, small},
      {"many small entries fill the budget",
       {{"a", std::string(600 * 1024, 'a')}, {"b", std::string(600 * 1024, 'b')}}, small},
      {"too many entries", {{"1", "1"}, {"2", "2"}, {"3", "3"}}, ZipLimits{small.maxTotalBytes, 2}},
  };
  const auto before = tree();
  for (const auto& c : cases) {
    ASSERT_TRUE(writeTestZip(zipPath(), c.entries)) << c.what;
    const auto zipSize = fs::file_size(zipPath());
    std::string error;
    EXPECT_FALSE(extractZip(zipPath(), dest(), c.limits, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    fs::remove(zipPath());
    // The zip size is printed with a failure to show how small an archive can carry the oversized
    // content.
    EXPECT_EQ(tree(), before) << c.what << " (zip was " << zipSize << " bytes)";
  }
}

TEST_F(ZipTest, DamagedArchivesFail) {
  std::string error;
  EXPECT_FALSE(extractZip(root_ / "missing.zip", dest(), {}, &error));
  std::ofstream(zipPath()) << "this is not a zip archive";
  EXPECT_FALSE(extractZip(zipPath(), dest(), {}, &error));

  // A flipped byte in a stored entry fails its checksum.
  ASSERT_TRUE(writeTestZip(zipPath(), {{"1.html", "0123456789abcdefghij", false, true}}));
  std::string bytes = slurp(zipPath());
  const auto at = bytes.find("0123456789abcdefghij");
  ASSERT_NE(at, std::string::npos);
  // Changing one stored byte keeps the archive's structure readable, so only the CRC comparison
  // can catch it.
  bytes[at + 5] = 'X';
  std::ofstream(zipPath(), std::ios::binary | std::ios::trunc) << bytes;
  const auto before = tree();  // the damaged zip included
  EXPECT_FALSE(extractZip(zipPath(), dest(), {}, &error));
  EXPECT_NE(error.find("checksum"), std::string::npos) << error;
  // The unchanged tree shows the bad entry left no partial 1.html behind.
  EXPECT_EQ(tree(), before);
}

TEST_F(ZipTest, ListsAndReadsSingleEntries) {
  ASSERT_TRUE(writeTestZip(zipPath(), {{"P1.json", "{}"}, {"dir/", ""}, {"1.html", "one"}}));
  const auto entries = listZip(zipPath());
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 3u);
  EXPECT_EQ((*entries)[0].name, "P1.json");
  // Entries come back in archive order, and size is the inflated size: 2 for "{}". The "dir/"
  // entry is flagged as a directory.
  EXPECT_EQ((*entries)[0].size, 2u);
  EXPECT_TRUE((*entries)[1].isDirectory);
  EXPECT_EQ(readZipEntry(zipPath(), "1.html"), "one");
  EXPECT_FALSE(readZipEntry(zipPath(), "2.html"));
  // The third argument caps the entry size. 1.html holds 3 bytes, so a cap of 2 refuses it.
  EXPECT_FALSE(readZipEntry(zipPath(), "1.html", 2));  // larger than allowed
  EXPECT_FALSE(listZip(root_ / "missing.zip"));
}

}  // namespace
}  // namespace quizdeck::support
