/*
 * Gives each theme test its own resources directory under the headless platform's root and
 * registers it as the platform's resource directory, so theme lookups read only what the test
 * writes. Every helper writes into <resources>/<theme>.bundle. writeTheme turns a list of styles
 * into a plist dictionary of type/value dictionaries, writePlist stores raw text as theme.plist,
 * and writeImage creates <name>@2x.png beside it.
 */
#pragma once
// A headless test with its own resource directory, where a test writes theme
// bundles: theme.plist from a list of styles (or raw text) and image files.

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "testing/HeadlessTest.h"

namespace quizdeck::testing {

// One style of a generated theme: the plist key, its integer type and its value string.
struct StyleEntry {
  std::string name;
  int type;
  std::string value;
};

class ThemeTest : public HeadlessTest {
 protected:
  void SetUp() override {
    // Runs first because the lines below read platform().paths.
    HeadlessTest::SetUp();
    resources_ = platform().paths->root() / "resources";
    std::filesystem::create_directories(resources_);
    platform().paths->setResourceDir(resources_);
  }

  std::filesystem::path bundle(const std::string& name) const { return resources_ / (name + ".bundle"); }

  void writeFile(const std::filesystem::path& path, const std::string& contents) const {
    // Parent directories are created on demand, so nested image names such as tabBar/icon can be
    // written.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
  }

  void writePlist(const std::string& theme, const std::string& text) const {
    writeFile(bundle(theme) / "theme.plist", text);
  }

  // Names and values are pasted in unescaped, so they must hold no XML markup characters; raw or
  // broken text goes through writePlist instead.
  void writeTheme(const std::string& theme, const std::vector<StyleEntry>& styles) const {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& s : styles)
      text += "<key>" + s.name + "</key><dict><key>type</key><integer>" + std::to_string(s.type) +
              "</integer><key>value</key><string>" + s.value + "</string></dict>\n";
    text += "</dict>\n</plist>\n";
    writePlist(theme, text);
  }

  void writeImage(const std::string& theme, const std::string& imageName) const {
    writeFile(bundle(theme) / (imageName + "@2x.png"), "\x89PNG\r\n\x1a\n");
  }

  const std::filesystem::path& resources() const { return resources_; }

 private:
  std::filesystem::path resources_;
};

}  // namespace quizdeck::testing
