#pragma once

// A home folder of its own for one test: HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME and XDG_DATA_HOME
// point into a temporary folder while the object lives (the folders below it are created). Every
// test process already runs in a home of its own (support/test_runner.cpp); this one is fresh for
// one test, and its folders are where a program that reads only HOME finds them.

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
  ScopedEnv cache_;
  ScopedEnv data_;
};

}  // namespace halvotest
