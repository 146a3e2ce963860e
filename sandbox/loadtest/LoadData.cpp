/*
 * Builds the data directory of a load run. makeLoadData checks the count, refuses a non-empty
 * target and copies the demo data there. It then rewrites users.json and exams.json: three load
 * exams are appended, and each candidate from candidateAt becomes a copy of the first demo user
 * with its own identity. Each candidate is assigned to the one load exam its number selects. Since
 * candidateAt depends only on the number, anything that knows the count can rebuild every
 * candidate.
 */
#include "LoadData.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace quizdeck::sandbox::loadtest {

namespace {

struct LoadExam {
  const char* examId;
  const char* paperId;
  const char* name;
};

// One exam per demo paper, so the packages downloaded under load differ in
// size (5, 20 and 60 pages).
constexpr LoadExam kLoadExams[] = {
    {"E9001", "P2001", "压力测试考试（五题）"},
    {"E9002", "P2002", "压力测试考试（二十题）"},
    {"E9003", "P2003", "压力测试考试（六十题）"},
};

// Zero-pads to four digits, so 42 gives "0042"; every number up to kMaxCandidates fits.
std::string fourDigits(int number) {
  char text[8];
  std::snprintf(text, sizeof text, "%04d", number);
  return text;
}

// Parses without exceptions. A missing file fails the stream and bad JSON yields a discarded
// value; both give the same error.
bool readJson(const std::filesystem::path& path, nlohmann::json& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  out = nlohmann::json::parse(text.str(), nullptr, false);
  if (!in || out.is_discarded()) {
    error = "cannot read JSON from " + path.string();
    return false;
  }
  return true;
}

bool writeJson(const std::filesystem::path& path, const nlohmann::json& value, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // Indents one space per level; ensure_ascii false keeps the Chinese names as UTF-8.
  out << value.dump(1, ' ', false) << "\n";
  out.flush();
  if (!out) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

}  // namespace

Candidate candidateAt(int number) {
  const std::string digits = fourDigits(number);
  // Exams cycle by number. Candidate 7 gets "0007", user "u60007" and login "ks0007", and index 7
  // % 3 = 1 selects exam E9002 on paper P2002.
  const LoadExam& exam = kLoadExams[static_cast<size_t>(number) % std::size(kLoadExams)];
  return {
      number,
      "u6" + digits,
      "ks" + digits,
      "Kao!" + digits + "&x=1",  // '!', '&' and '=' go form-encoded, as a browser sends them
      "考生" + digits,
      exam.examId,
      exam.paperId,
      "LOAD-DEVICE-" + digits,
  };
}

bool makeLoadData(const std::string& sourceDir, const std::string& targetDir, int count, std::string& error) {
  namespace fs = std::filesystem;
  if (count < 1 || count > kMaxCandidates) {
    error = "the number of candidates must be 1 to " + std::to_string(kMaxCandidates);
    return false;
  }
  std::error_code ec;
  if (fs::exists(targetDir, ec) && !fs::is_empty(targetDir, ec)) {
    error = targetDir + " is not empty";
    return false;
  }
  fs::create_directories(targetDir, ec);
  fs::copy(sourceDir, targetDir, fs::copy_options::recursive, ec);
  if (ec) {
    error = "cannot copy " + sourceDir + " to " + targetDir + ": " + ec.message();
    return false;
  }

  const fs::path target(targetDir);
  nlohmann::json users;
  nlohmann::json exams;
  if (!readJson(target / "users.json", users, error) || !readJson(target / "exams.json", exams, error)) return false;
  if (!users.is_array() || users.empty() || !exams.is_object() || !exams["exams"].is_array()) {
    error = "unexpected users.json or exams.json in " + sourceDir;
    return false;
  }

  // Every candidate looks like a demo user but for who they are.
  const nlohmann::json model = users.front();
  for (const auto& exam : kLoadExams) {
    exams["exams"].push_back({
        {"examid", exam.examId},
        {"paperid", exam.paperId},
        {"examname", exam.name},
        {"startOffsetMinutes", -60},
        {"endOffsetMinutes", 1440},
        {"effecttime", 60},
        {"examlib", 0},
        {"times", 0},
        {"shieldResult", false},
        {"passscore", 1},
        {"introduce", "负载测试用的考试。"},
        {"assign", nlohmann::json::object()},
    });
  }
  // Index of the first appended exam. Four demo exams make it 4, so the inner loop below looks
  // only at the three load exams.
  const size_t firstLoadExam = exams["exams"].size() - std::size(kLoadExams);
  for (int number = 1; number <= count; ++number) {
    const Candidate candidate = candidateAt(number);
    nlohmann::json user = model;
    user["userid"] = candidate.userId;
    user["loginname"] = candidate.login;
    user["account"] = candidate.login;
    user["password"] = candidate.password;
    user["name"] = candidate.name;
    user["oid"] = "OID-" + candidate.userId;
    users.push_back(std::move(user));
    for (size_t i = firstLoadExam; i < exams["exams"].size(); ++i) {
      auto& exam = exams["exams"][i];
      // Assigns the candidate to the load exam whose id matches, keyed by user id with status 0.
      if (exam["examid"] == candidate.examId) exam["assign"][candidate.userId] = {{"status", 0}};
    }
  }
  return writeJson(target / "users.json", users, error) && writeJson(target / "exams.json", exams, error);
}

}  // namespace quizdeck::sandbox::loadtest
