#pragma once

// A home folder of its own for one test: HOME, XDG_CONFIG_HOME and XDG_DATA_HOME point into a
// temporary folder while the object lives (the folders below it are created).

#include <filesystem>

#include "support/temp_dir.h"

namespace halvotest {

class TempHome {
 public:
  TempHome();
  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path home() const { return dir_.path() / "home"; }

 private:
  TempDir dir_;
  ScopedEnv home_;
  ScopedEnv config_;
  ScopedEnv data_;
};

}  // namespace halvotest
