// The local exam store seen by support staff: checks a paper package before it
// is published, and dumps a candidate's local database. Both only read the
// files they are given.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <system_error>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "CommandTable.h"
#include "support/JsonReader.h"
#include "platform/desktop/DesktopPorts.h"
#include "support/Base64.h"
#include "support/SafeName.h"
#include "support/Sqlite.h"
#include "support/Zip.h"

namespace fs = std::filesystem;

namespace quizdeck::cli {
namespace {

// The description is small; refuse to load anything near this size.
constexpr std::uint64_t kMaxDescriptionBytes = 16ull * 1024 * 1024;

// Returns the word after the option and advances i past it, so the caller's loop continues after
// the value.
std::string valueOf(const std::vector<std::string>& args, std::size_t& i) {
  if (i + 1 >= args.size()) throw UsageError(args[i] + " needs a value");
  return args[++i];
}

// The page number a sequence value names: its integer value as the client
// reads it; nothing when the value holds no leading integer.
std::optional<long long> pageNumber(const nlohmann::json& sequence) {
  // Integers are used as they are. Other numbers are truncated toward zero, so 2.9 gives 2.
  if (sequence.is_number_integer()) return sequence.get<long long>();
  if (sequence.is_number()) return static_cast<long long>(sequence.get<double>());
  if (!sequence.is_string()) return std::nullopt;
  const std::string text = sequence.get<std::string>();
  char* end = nullptr;
  // strtoll skips leading whitespace and stops at the first non-digit: " 12abc" gives 12, and
  // "abc" parses nothing, so end stays at the start and nullopt is returned.
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str()) return std::nullopt;
  return value;
}

// Strings are used without quotes and anything else as compact JSON, so a testid of 42 becomes
// "42".
std::string textOf(const nlohmann::json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

// ------------------------------------------------------------ package check

int packageCheck(CommandContext& ctx) {
  std::optional<std::string> paper;
  std::optional<std::string> zipArg;
  // The first word that is not --paper is the archive. Any further word is a usage error.
  for (std::size_t i = 0; i < ctx.args.size(); ++i) {
    if (ctx.args[i] == "--paper") {
      paper = valueOf(ctx.args, i);
    } else if (!zipArg) {
      zipArg = ctx.args[i];
    } else {
      throw UsageError("unexpected argument " + ctx.args[i]);
    }
  }
  if (!zipArg) throw UsageError("ZIP is required");
  const fs::path zip = *zipArg;

  std::vector<std::string> problems;
  std::string error;
  const auto entries = support::listZip(zip, &error);
  // An unreadable archive stops the check at once with a single line, because nothing else can be
  // inspected.
  if (!entries) {
    ctx.out << "not a readable zip archive: " << error << "\n";
    return 1;
  }

  const support::ZipLimits limits;
  std::set<std::string> rootFiles;
  std::vector<std::string> rootJson;
  std::uint64_t declared = 0;
  for (const auto& entry : *entries) {
    // Symbolic-link entries and rejected names are reported and then left out of the size total
    // and the root file list.
    if (entry.isSymlink) {
      problems.push_back("symbolic link entry (the client skips it): " + entry.name);
      continue;
    }
    if (!support::isSafeEntryName(entry.name)) {
      problems.push_back("unsafe entry name: " + entry.name);
      continue;
    }
    declared += entry.size;
    if (!entry.isDirectory && entry.name.find_first_of("/\\") == std::string::npos) {
      rootFiles.insert(entry.name);
      if (entry.name.size() > 5 && entry.name.ends_with(".json")) rootJson.push_back(entry.name);
    }
  }
  // Counts every entry, including those skipped above.
  if (entries->size() > limits.maxEntries) {
    problems.push_back("too many entries: " + std::to_string(entries->size()) + " (the client takes at most " +
                       std::to_string(limits.maxEntries) + ")");
  }
  // Uses the sizes declared in the archive, before any extraction.
  if (declared > limits.maxTotalBytes) {
    problems.push_back("inflates to " + std::to_string(declared) + " bytes (the client takes at most " +
                       std::to_string(limits.maxTotalBytes) + ")");
  }

  // Extract it the way the client does, into a scratch directory.
  {
    std::error_code ec;
    // The process id keeps concurrent checks apart. Any leftover from an earlier run is removed
    // first, and errors are ignored through ec.
    const fs::path scratch = fs::temp_directory_path(ec) / ("quizdeck-check-" + std::to_string(::getpid()));
    fs::remove_all(scratch, ec);
    std::string extractError;
    // Only whether extraction succeeds is used; the extracted files are deleted right after.
    if (!support::extractZip(zip, scratch / "exam", limits, &extractError)) {
      problems.push_back("the client cannot extract it: " + extractError);
    }
    fs::remove_all(scratch, ec);
  }

  std::string description;
  // --paper takes precedence over the root scan: "--paper 1001" looks for "1001.json" even when
  // other .json files sit at the root.
  if (paper) {
    description = *paper + ".json";
  } else if (rootJson.size() == 1) {
    description = rootJson.front();
  } else if (rootJson.empty()) {
    problems.push_back("no paper description (<paperid>.json) at the root");
  } else {
    std::string names;
    for (const auto& name : rootJson) names += (names.empty() ? "" : ", ") + name;
    problems.push_back("several descriptions at the root (" + names + "): choose one with --paper ID");
  }

  if (!description.empty()) {
    std::string readError;
    // The entry is read only when it exists at the root, and at most kMaxDescriptionBytes of it. A
    // missing text becomes a discarded document, so the chain below reports only the first failing
    // step.
    const auto text = rootFiles.count(description)
                          ? support::readZipEntry(zip, description, kMaxDescriptionBytes, &readError)
                          : std::nullopt;
    const auto document =
        text ? support::JsonReader::parse(*text) : nlohmann::json(nlohmann::json::value_t::discarded);
    const auto questions = document.is_object() ? document.find("questions") : document.end();
    if (!rootFiles.count(description)) {
      problems.push_back("no paper description " + description + " at the root");
    } else if (!text) {
      problems.push_back("cannot read " + description + ": " + readError);
    } else if (document.is_discarded()) {
      problems.push_back(description + " is not JSON");
    } else if (!document.is_object() || questions == document.end() || !questions->is_array()) {
      problems.push_back(description + " has no \"questions\" list");
    } else {
      // An empty list is reported but not fatal; the loop below then does nothing.
      if (questions->empty()) problems.push_back(description + " lists no questions");
      std::map<long long, int> sequences;
      std::map<std::string, int> testids;
      for (std::size_t i = 0; i < questions->size(); ++i) {
        const auto& q = (*questions)[i];
        const std::string where = "question " + std::to_string(i + 1);
        if (!q.is_object()) {
          problems.push_back(where + " is not an object");
          continue;
        }
        // A missing, null or empty testid is reported, but the question still goes on to the
        // sequence and page checks.
        const std::string testid = q.contains("testid") && !q["testid"].is_null() ? textOf(q["testid"]) : "";
        const std::string label = where + (testid.empty() ? "" : " (testid " + testid + ")");
        if (testid.empty()) problems.push_back(label + " has no testid");
        else if (++testids[testid] == 2) problems.push_back("testid " + testid + " is used more than once");
        const auto number = q.contains("sequence") ? pageNumber(q["sequence"]) : std::nullopt;
        if (!number) {
          problems.push_back(label + " has no numeric sequence");
          // Without a sequence there is no page name, so the page check is skipped.
          continue;
        }
        if (++sequences[*number] == 2) problems.push_back("sequence " + std::to_string(*number) + " is used more than once");
        // The page is named from the parsed number, so a sequence "07" needs "7.html", not
        // "07.html"; "-1" needs "-1.html".
        const std::string page = std::to_string(*number) + ".html";
        if (!rootFiles.count(page)) problems.push_back(label + " has no page " + page);
      }
    }
  }

  // The report goes to out, not err, so problems and "ok" can be captured the same way.
  if (problems.empty()) {
    ctx.out << "ok\n";
    return 0;
  }
  for (const auto& problem : problems) ctx.out << problem << "\n";
  return 1;
}

// ------------------------------------------------------------------ db dump

nlohmann::json decodedAnswer(const std::optional<std::string>& answer, std::string* problem) {
  // No stored answer gives null and no problem.
  if (!answer) return nullptr;
  const auto object = support::JsonReader::parse(*answer);
  if (!object.is_object()) {
    *problem = "the answer is not a JSON object";
    return nullptr;
  }
  nlohmann::json decoded = nlohmann::json::object();
  // Each value must be a Base64 string. Other values become null and set the problem. Only the
  // last problem found is kept, because each one overwrites problem: {"a": <Base64 text>, "b": 3}
  // keeps a's decoded text and reports "b".
  for (const auto& [key, value] : object.items()) {
    const auto text = value.is_string() ? support::base64DecodeToString(value.get<std::string>()) : std::nullopt;
    if (!text) {
      *problem = "the value of \"" + key + "\" is not Base64";
      decoded[key] = nullptr;
    } else {
      decoded[key] = *text;
    }
  }
  return decoded;
}

// A NULL cell becomes JSON null. The integer flag chooses the getter, and the text getter is used
// for everything else.
nlohmann::json column(const support::SqliteRows& rows, const char* name, bool integer) {
  if (rows.isNull(name)) return nullptr;
  if (integer) return *rows.integer(name);
  return *rows.text(name);
}

int dbDump(CommandContext& ctx) {
  std::optional<std::string> home;
  std::optional<std::string> login;
  for (std::size_t i = 0; i < ctx.args.size(); ++i) {
    if (ctx.args[i] == "--home") home = valueOf(ctx.args, i);
    else if (ctx.args[i] == "--login") login = valueOf(ctx.args, i);
    else throw UsageError("unexpected argument " + ctx.args[i]);
  }
  if (!home) throw UsageError("--home DIR is required");
  // An empty login is rejected as if it were missing.
  if (!login || login->empty()) throw UsageError("--login LOGIN is required");

  // The same mapping as the client's: Documents/<login>/<bundle name>.sqlite.
  const platform::desktop::XdgPaths paths{fs::path(*home)};
  const platform::desktop::SystemDevice device;
  // The login passes through safeDirectoryName before it becomes a directory name.
  const fs::path file =
      paths.documentsDir() / support::safeDirectoryName(*login) / (device.bundleName() + ".sqlite");
  std::error_code ec;
  // Checked before opening, so a missing file gives a clear message.
  if (!fs::is_regular_file(file, ec)) throw CommandError("no database for " + *login + " at " + file.string());

  support::SqliteConnection db(file);
  // Opened read-only, so the dump never changes the candidate's database.
  if (!db.open(support::SqliteConnection::Mode::readOnly)) {
    throw CommandError("cannot open " + file.string() + ": " + db.lastError());
  }
  nlohmann::json exams = nlohmann::json::array();
  // Maps each text examid to its position in exams, so questions can be attached while their own
  // table is read. An exam whose examid is NULL is not indexed, and its questions go to the orphan
  // list.
  std::map<std::string, std::size_t> examIndex;
  {
    auto rows = db.executeQuery("select * from exam order by examid");
    while (rows.next()) {
      nlohmann::json exam = {{"examid", column(rows, "examid", false)},
                             {"paperid", column(rows, "paperid", false)},
                             {"examname", column(rows, "examname", false)},
                             {"taketime", column(rows, "taketime", true)},
                             {"endtime", column(rows, "endtime", true)},
                             {"effecttime", column(rows, "effecttime", false)},
                             {"questions", nlohmann::json::array()}};
      // For a repeated examid the later row wins the index, so the questions attach to the last
      // exam with that id.
      if (exam["examid"].is_string()) examIndex[exam["examid"].get<std::string>()] = exams.size();
      exams.push_back(std::move(exam));
    }
    // next() returning false can mean the end of the rows or an error, so failed() tells the two
    // apart.
    if (rows.failed()) throw CommandError("cannot read the exam table: " + db.lastError());
  }
  // Questions whose exam row was deleted stay in the file; they are listed apart.
  nlohmann::json orphans = nlohmann::json::array();
  {
    auto rows = db.executeQuery("select * from question order by examid, sequence");
    while (rows.next()) {
      // Read once and used twice: it is stored unchanged under "answer" and decoded under
      // "answerText".
      const auto answer = rows.text("answer");
      std::string problem;
      nlohmann::json question = {{"testid", column(rows, "testid", false)},
                                 {"examid", column(rows, "examid", false)},
                                 {"sequence", column(rows, "sequence", true)},
                                 {"type", column(rows, "type", false)},
                                 {"correct", column(rows, "correct", false)},
                                 {"score", column(rows, "score", false)},
                                 {"updatetime", column(rows, "updatetime", true)},
                                 {"answer", answer ? nlohmann::json(*answer) : nlohmann::json(nullptr)},
                                 {"answerText", decodedAnswer(answer, &problem)}};
      // The key is added only when decoding found a problem, so sound answers carry no
      // "answerProblem".
      if (!problem.empty()) question["answerProblem"] = problem;
      const auto examId = rows.text("examid");
      // Questions with a NULL examid, or with one missing from the exam table, end up under
      // "questionsWithoutExam".
      const auto found = examId ? examIndex.find(*examId) : examIndex.end();
      if (found != examIndex.end()) exams[found->second]["questions"].push_back(std::move(question));
      else orphans.push_back(std::move(question));
    }
    if (rows.failed()) throw CommandError("cannot read the question table: " + db.lastError());
  }
  const nlohmann::json dump = {
      {"login", *login}, {"database", file.string()}, {"exams", exams}, {"questionsWithoutExam", orphans}};
  // Indents by 2, keeps non-ASCII text as it is, and replaces invalid UTF-8 from the database with
  // U+FFFD instead of throwing.
  ctx.out << dump.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  return 0;
}

}  // namespace

// Both names are two words long, and dispatch matches them through its longest-prefix search.
void registerStoreCommands(CommandTable& table) {
  table.add({"package check", "ZIP [--paper ID]", "check a paper package before publishing it",
             "Checks a paper package as the client will use it: every entry name is safe to\n"
             "extract, the archive extracts within the client's limits, the paper description\n"
             "(<paperid>.json at the root: the only one there, or the one named by --paper ID)\n"
             "parses and has a \"questions\" list, and every question has a testid and a page\n"
             "<sequence>.html at the root. Prints \"ok\" for a sound package (exit 0); otherwise\n"
             "prints each problem on a line of its own and exits 1.",
             packageCheck});
  table.add({"db dump", "--home DIR --login LOGIN", "a candidate's local exams and answers as JSON",
             "Prints the exams and questions stored on this device for LOGIN, from the database\n"
             "the client keeps under DIR (the --home of the desktop client), opened read-only.\n"
             "Each answer is shown as stored and as text (\"answerText\": every Base64 value\n"
             "decoded). Questions whose exam row is gone are listed under\n"
             "\"questionsWithoutExam\".",
             dbDump});
}

}  // namespace quizdeck::cli
