#pragma once
// The throw-away data a load run needs: the demo data directory copied and
// extended with many candidates, each assigned one exam that is open now.
// The candidates are a pure function of their number, so the program that
// writes the data and the one that drives the run agree without sharing
// anything but the count.

#include <string>
#include <vector>

namespace quizdeck::sandbox::loadtest {

struct Candidate {
  int number = 0;        // 1-based
  std::string userId;    // "u6" and four digits
  std::string login;     // sign-on name
  std::string password;  // holds a character a browser form-encodes
  std::string name;      // display name (Chinese)
  std::string examId;    // the one exam assigned to this candidate
  std::string paperId;   // that exam's paper
  std::string deviceId;  // the device this candidate takes the exam on
};

// The largest number of candidates a data directory is made for.
constexpr int kMaxCandidates = 9999;

Candidate candidateAt(int number);

// Copies `sourceDir` (the demo data) to `targetDir` (absent or empty) and
// adds `count` candidates to users.json and one open exam per paper to
// exams.json, each assigned to its share of the candidates. The demo users
// and exams stay as they are. On failure returns false and says why.
bool makeLoadData(const std::string& sourceDir, const std::string& targetDir, int count, std::string& error);

}  // namespace quizdeck::sandbox::loadtest
