/*
 * Looks up the user's documents folder in user-dirs.dirs, and lower-cases single code points
 * without depending on the process's current locale.
 */
#include "platform/known_folders.h"

#include <locale.h>
#include <wctype.h>

#include <fstream>
#include <string>

#include "platform/dirs.h"

namespace halvolauncher::platform::known_folders {

std::optional<std::filesystem::path> documents() {
  auto config = dirs::roaming_data();
  auto home = dirs::home();
  if (!config || !home) return std::nullopt;
  std::ifstream in(*config / "user-dirs.dirs");
  std::string line;
  std::optional<std::filesystem::path> found;
  // A file that can't be opened ends the loop at once, giving nullopt; with several matching
  // lines, the last usable one wins.
  while (std::getline(in, line)) {
    constexpr std::string_view key = "XDG_DOCUMENTS_DIR=";
    auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (value.starts_with("$HOME")) {
      // Leading slashes must go, since joining an absolute path would discard home: "$HOME/Docs"
      // leaves "/Docs", then "Docs", giving home/Docs.
      std::string rest = value.substr(5);
      while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
      found = rest.empty() ? *home : *home / rest;
    } else if (value.starts_with("/")) {
      found = std::filesystem::path(value);
    }
  }
  return found;
}

char32_t to_lower(char32_t c) {
  // Created once, on the first call, and kept for the life of the process.
  static locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
  // Without that locale, only ASCII letters are lowered.
  if (utf8 == static_cast<locale_t>(0)) return c;
  return static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), utf8));
}

}  // namespace halvolauncher::platform::known_folders
