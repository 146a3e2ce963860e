#pragma once
// Where the application keeps its files. Every directory is absolute and
// exists once the Paths object is built (the implementation creates it).
//
// desktop/XdgPaths follows the XDG base directories under a root that
// `--home DIR` or QUIZDECK_HOME moves; headless/TempPaths uses a fresh
// temporary directory per test.

#include <filesystem>

namespace quizdeck::platform {

class Paths {
 public:
  Paths() = default;
  Paths(const Paths&) = delete;
  Paths& operator=(const Paths&) = delete;
  virtual ~Paths() = default;
  // The user's documents: per-user databases and paper packages live below.
  virtual std::filesystem::path documentsDir() const = 0;
  // Caches that may be deleted at any time (analytics envelopes).
  virtual std::filesystem::path cachesDir() const = 0;
  // Private application data (the preferences file, the keychain file).
  virtual std::filesystem::path dataDir() const = 0;
  // Read-only resources: ThemeDefault.bundle, TLScanView.bundle.
  virtual std::filesystem::path resourceDir() const = 0;
};

}  // namespace quizdeck::platform
