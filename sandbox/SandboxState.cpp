#include "SandboxState.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "SandboxContext.h"

namespace quizdeck::sandbox {

namespace {

constexpr int kStateVersion = 1;

bool readJsonFile(const std::filesystem::path& path, nlohmann::json& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path.string();
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  out = nlohmann::json::parse(text.str(), nullptr, false);
  if (out.is_discarded()) {
    error = "not JSON: " + path.string();
    return false;
  }
  return true;
}

const nlohmann::json* findBy(const nlohmann::json& list, const char* key, const std::string& value) {
  if (value.empty()) return nullptr;
  for (const auto& item : list) {
    if (item.is_object() && item.value(key, std::string()) == value) return &item;
  }
  return nullptr;
}

}  // namespace

bool SandboxCatalog::load(const std::string& dataDir, SandboxCatalog& catalog, std::string& error) {
  const std::filesystem::path dir(dataDir);
  nlohmann::json exams;
  if (!readJsonFile(dir / "users.json", catalog.users, error)) return false;
  if (!readJsonFile(dir / "exams.json", exams, error)) return false;
  if (!readJsonFile(dir / "results.json", catalog.results, error)) return false;
  if (!catalog.users.is_array() || !exams.is_object() || !exams["exams"].is_array() ||
      !catalog.results.is_object()) {
    error = "unexpected shape of users.json, exams.json or results.json in " + dataDir;
    return false;
  }
  catalog.exams = exams["exams"];
  catalog.notice = exams.value("notice", std::string());
  return true;
}

const nlohmann::json* SandboxCatalog::userById(const std::string& userId) const {
  return findBy(users, "userid", userId);
}

const nlohmann::json* SandboxCatalog::userByLogin(const std::string& login) const {
  return findBy(users, "loginname", login);
}

const nlohmann::json* SandboxCatalog::examById(const std::string& examId) const {
  return findBy(exams, "examid", examId);
}

SandboxState::SandboxState(SandboxCatalog catalog, std::string statePath)
    : catalog_(std::move(catalog)), statePath_(std::move(statePath)), config_(defaultConfig()) {
  if (!statePath_.empty() && std::filesystem::exists(statePath_)) {
    nlohmann::json loaded;
    std::string error;
    if (readJsonFile(statePath_, loaded, error) && loaded.is_object() &&
        loaded.value("version", 0) == kStateVersion) {
      data_ = std::move(loaded);
      return;
    }
    std::cerr << "sandbox: ignoring unreadable state file " << statePath_ << "\n";
  }
  saveThrough(changeLocked([this] { data_ = freshData(); }));
}

nlohmann::json SandboxState::defaultConfig() {
  return {
      // Sign-up replies "data":"1" (still processing) this many times per user
      // and exam before it answers "0" (signed up).
      {"signupPendingReplies", 2},
      // Exam ids whose start answers 10003 (the paper was reassigned).
      {"startExamReassigned", nlohmann::json::array()},
      // Value under "40007" in /maintain_notice.json.
      {"maintenance", false},
      // Fields merged into the /Check reply.
      {"upgrade", nlohmann::json::object()},
      // Lifetime of an issued gateway session key.
      {"sessionKeyLifetimeSeconds", 8 * 3600},
      // How far a session-key token's time may be from the server clock.
      {"tokenWindowSeconds", 300},
  };
}

nlohmann::json SandboxState::freshData() const {
  const int64_t now = nowMilliseconds();
  nlohmann::json data = {
      {"version", kStateVersion},
      {"createdAt", now},
      {"examTimes", nlohmann::json::object()},
      {"exams", nlohmann::json::object()},
      {"results", nlohmann::json::object()},
      {"signups", nlohmann::json::object()},
      {"sessions", nlohmann::json::object()},
  };
  // Exam windows are relative to the moment the state is made, so the demo
  // always has exams running, coming and over.
  for (const auto& exam : catalog_.exams) {
    const std::string examId = exam.value("examid", std::string());
    const int64_t start = now + exam.value("startOffsetMinutes", 0LL) * 60000;
    const int64_t end = now + exam.value("endOffsetMinutes", 0LL) * 60000;
    data["examTimes"][examId] = {{"starttime", start}, {"endtime", end}};
    if (!exam.contains("assign")) continue;
    for (const auto& [userId, assignment] : exam["assign"].items()) {
      data["exams"][userId][examId] = {
          {"status", assignment.value("status", 0)},
          {"deviceid", assignment.value("deviceid", std::string())},
          {"awaitingSubmission", assignment.value("status", 0) == 2},
          {"submissions", 0},
      };
    }
  }
  for (const auto& [userId, results] : catalog_.results.items()) {
    auto& list = data["results"][userId];
    list = nlohmann::json::array();
    for (const auto& seed : results) {
      nlohmann::json result = seed;
      const int64_t minutesAgo = seed.value("minutesAgo", 0LL);
      result.erase("minutesAgo");
      result["submit_time"] = now - minutesAgo * 60000;
      list.push_back(std::move(result));
    }
  }
  return data;
}

void SandboxState::reset() {
  saveThrough(changeLocked([this] {
    data_ = freshData();
    config_ = defaultConfig();
  }));
}

void SandboxState::saveThrough(uint64_t change) {
  if (statePath_.empty()) return;
  std::lock_guard saving(saveMutex_);
  // A save that started after this change was made has already written it.
  if (saved_ >= change) return;
  std::string text;
  uint64_t covered = 0;
  {
    std::lock_guard lock(mutex_);
    text = data_.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
    covered = changes_;
  }
  // Written without the state lock: requests go on being served meanwhile.
  if (writeFile(text)) saved_ = covered;
}

// Temporary file, then rename: a reader (or a restart) sees the old state or
// the new one, never half of one. Callers keep to one writer at a time.
bool SandboxState::writeFile(const std::string& text) const {
  const std::string temporary = statePath_ + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      std::cerr << "sandbox: cannot write " << temporary << "\n";
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, statePath_, error);
  if (error) {
    std::cerr << "sandbox: cannot replace " << statePath_ << ": " << error.message() << "\n";
    return false;
  }
  return true;
}

}  // namespace quizdeck::sandbox
