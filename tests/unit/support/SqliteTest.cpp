#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/Sqlite.h"

namespace fs = std::filesystem;

namespace quizdeck::support {
namespace {

class SqliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep concurrent runs and different tests from sharing a
    // directory. Removing the directory first clears anything a crashed run left behind.
    dir_ = fs::temp_directory_path() /
           ("quizdeck-sqlite-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path file() const { return dir_ / "t.sqlite"; }
  fs::path dir_;
};

TEST_F(SqliteTest, BindsEveryKindAndReadsColumnsByName) {
  SqliteConnection db(file());
  ASSERT_TRUE(db.open());
  ASSERT_TRUE(db.executeUpdate("create table t (k text primary key, i integer, r real, s text, n text, e test)"));
  ASSERT_TRUE(db.executeUpdate("insert into t(k, i, r, s, n, e) values(?, ?, ?, ?, ?, ?)",
                               {std::string("a"), std::int64_t{9007199254740993}, 2.5,
                                std::string("中文 'quoted' ?"), std::monostate{}, std::string("90")}));
  EXPECT_EQ(db.changes(), 1);
  // Empty text is not NULL.
  ASSERT_TRUE(db.executeUpdate("insert into t(k, s) values(?, ?)", {std::string("b"), std::string()}));

  auto rows = db.executeQuery("select * from t where k=?", {std::string("a")});
  ASSERT_TRUE(rows.next());
  EXPECT_EQ(rows.integer("i"), 9007199254740993);
  EXPECT_EQ(rows.real("R"), 2.5);  // names compare without regard to case
  EXPECT_EQ(rows.text("S"), "中文 'quoted' ?");
  EXPECT_TRUE(rows.isNull("n"));
  EXPECT_EQ(rows.text("n"), std::nullopt);
  EXPECT_EQ(rows.integer("n"), std::nullopt);
  // The "test" declared type has numeric affinity: "90" is kept as 90 and
  // reads back as the same digits.
  EXPECT_EQ(rows.integer("e"), 90);
  EXPECT_EQ(rows.text("e"), "90");
  // An unknown column gives nullopt instead of throwing, and hasColumn is what tells it apart from
  // a column whose value is NULL.
  EXPECT_EQ(rows.text("nosuchcolumn"), std::nullopt);
  EXPECT_FALSE(rows.hasColumn("nosuchcolumn"));
  // Only row "a" matches, so the second step ends the result, and reaching the end is not a
  // failure.
  EXPECT_FALSE(rows.next());
  EXPECT_FALSE(rows.failed());

  auto empty = db.executeQuery("select s from t where k='b'");
  ASSERT_TRUE(empty.next());
  EXPECT_EQ(empty.text("s"), "");
  EXPECT_FALSE(empty.isNull("s"));
}

TEST_F(SqliteTest, FailuresAreReportedNotThrown) {
  SqliteConnection db(file());
  // Before open, statements report false instead of running.
  EXPECT_FALSE(db.executeUpdate("create table t (k text primary key)"));  // not open
  ASSERT_TRUE(db.open());
  ASSERT_TRUE(db.executeUpdate("create table t (k text primary key)"));
  ASSERT_TRUE(db.executeUpdate("insert into t values(?)", {std::string("a")}));

  struct Case {
    const char* what;
    const char* sql;
    std::vector<SqlValue> args;
  } cases[] = {
      {"syntax", "insert inot t values(?)", {std::string("x")}},
      {"constraint", "insert into t values(?)", {std::string("a")}},
      {"too few values", "insert into t values(?)", {}},
      {"too many values", "insert into t values(?)", {std::string("x"), std::string("y")}},
      {"unknown table", "select * from nowhere", {}},
  };
  // Each bad statement is tried both ways: executeUpdate returns false and fills lastError, and
  // executeQuery hands back a result whose first next is false.
  for (const auto& c : cases) {
    EXPECT_FALSE(db.executeUpdate(c.sql, c.args)) << c.what;
    EXPECT_FALSE(db.lastError().empty()) << c.what;
    auto rows = db.executeQuery(c.sql, c.args);
    EXPECT_FALSE(rows.next()) << c.what;
    // The duplicate key prepares without error, so that case is left out of the failed check here
    // and is handled by the statement below.
    if (std::string(c.what) != "constraint") {
      EXPECT_TRUE(rows.failed()) << c.what;
    }
  }
  // The constraint failure shows at the step.
  auto rows = db.executeQuery("insert into t values(?)", {std::string("a")});
  EXPECT_FALSE(rows.next());
  EXPECT_TRUE(rows.failed());
  // Nothing was changed by the failed statements.
  auto count = db.executeQuery("select count(*) as c from t");
  ASSERT_TRUE(count.next());
  // The count of 1 is the row inserted before the cases, so none of the failed inserts added a
  // row.
  EXPECT_EQ(count.integer("c"), 1);
}

TEST_F(SqliteTest, OpenModesAndDurability) {
  {
    SqliteConnection missing(dir_ / "missing.sqlite");
    // A read-only open of a missing file fails and must not create the file.
    EXPECT_FALSE(missing.open(SqliteConnection::Mode::readOnly));
    EXPECT_FALSE(fs::exists(dir_ / "missing.sqlite"));
    SqliteConnection inNoDirectory(dir_ / "no" / "such" / "dir.sqlite");
    EXPECT_FALSE(inNoDirectory.open());
    EXPECT_FALSE(inNoDirectory.lastError().empty());
  }
  {
    SqliteConnection db(file());
    ASSERT_TRUE(db.open());
    auto sync = db.executeQuery("PRAGMA synchronous");
    ASSERT_TRUE(sync.next());
    EXPECT_EQ(sync.columnNames().size(), 1u);
    EXPECT_EQ(sync.integer("synchronous"), 2);  // FULL
    sync = {};
    auto journal = db.executeQuery("PRAGMA journal_mode");
    ASSERT_TRUE(journal.next());
    EXPECT_EQ(journal.text("journal_mode"), "delete");
    journal = {};
    ASSERT_TRUE(db.executeUpdate("create table t (k text)"));
    ASSERT_TRUE(db.executeUpdate("insert into t values('a')"));
    db.close();
    EXPECT_FALSE(db.isOpen());
    ASSERT_TRUE(db.open());  // reopening a closed connection works
  }
  SqliteConnection reader(file());
  ASSERT_TRUE(reader.open(SqliteConnection::Mode::readOnly));
  // The read-only connection refuses the insert but reads the row written before close, which
  // shows that row reached the file.
  EXPECT_FALSE(reader.executeUpdate("insert into t values('b')"));
  auto rows = reader.executeQuery("select k from t");
  ASSERT_TRUE(rows.next());
  EXPECT_EQ(rows.text("k"), "a");

  // A file that is not a database fails at the first statement, not at open.
  std::ofstream(dir_ / "junk.sqlite") << std::string(4096, 'x');
  SqliteConnection junk(dir_ / "junk.sqlite");
  // open is allowed to succeed on the junk file, and when it does the first statement is required
  // to fail.
  if (junk.open()) {
    EXPECT_FALSE(junk.executeUpdate("create table t (k text)"));
  }
}

}  // namespace
}  // namespace quizdeck::support
