/*
 * Sets the four variables in the initialiser list, which relies on dir_ being declared first in
 * the class, then creates the folders they name, parents included.
 */
#include "support/temp_home.h"

namespace halvotest {

TempHome::TempHome()
    : home_("HOME", (dir_.path() / "home").c_str()),
      config_("XDG_CONFIG_HOME", (dir_.path() / "home/.config").c_str()),
      cache_("XDG_CACHE_HOME", (dir_.path() / "home/.cache").c_str()),
      data_("XDG_DATA_HOME", (dir_.path() / "home/.local/share").c_str()) {
  std::filesystem::create_directories(dir_.path() / "home/.config");
  std::filesystem::create_directories(dir_.path() / "home/.cache");
  std::filesystem::create_directories(dir_.path() / "home/.local/share");
}

}  // namespace halvotest
