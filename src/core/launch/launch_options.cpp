/*
 * Works in two passes: split_command_line resolves quotes and escapes into finished words, then
 * parse finds the marker among them and sorts the words around it. Quoting is gone by the second
 * pass, so a quoted %command% counts as the marker just like a bare one. A splitting error ends
 * the parse before any word is sorted.
 */
#include "core/launch/launch_options.h"

#include "base/text.h"
#include "core/logging/logging.h"

namespace halvolauncher::core::launch::launch_options {

namespace {

constexpr logging::Logger kLog{"halvolauncher::core::launch_options"};

// A digit may not come first: "_A1" passes, "1A" does not. The empty name is refused too, so "=x"
// is no assignment.
bool is_env_name(std::string_view name) {
  if (name.empty()) return false;
  if (!base::text::is_ascii_alpha(name[0]) && name[0] != '_') return false;
  for (char c : name)
    if (!base::text::is_ascii_alnum(c) && c != '_') return false;
  return true;
}

}  // namespace

base::Result<std::vector<std::string>> split_command_line(std::string_view line) {
  std::vector<std::string> tokens;
  std::string current;
  // Tells an empty word from no word: '' sets it and yields an empty token, while a run of spaces
  // yields nothing.
  bool started = false;
  std::size_t pos = 0;
  // Reads one character; invalid bytes come through as U+FFFD and are copied as they were.
  auto next = [&](std::string_view& bytes) -> char32_t {
    auto d = base::text::decode_next(line, pos);
    bytes = line.substr(pos, d.length);
    pos += d.length;
    return d.valid ? d.code_point : base::text::kReplacementCharacter;
  };
  std::string_view bytes;
  while (pos < line.size()) {
    char32_t c = next(bytes);
    if (c == U'\'') {
      started = true;
      for (;;) {
        if (pos >= line.size()) return base::fail(std::string(kUnclosedSingleQuote));
        if (next(bytes) == U'\'') break;
        current.append(bytes);
      }
    } else if (c == U'"') {
      started = true;
      for (;;) {
        if (pos >= line.size()) return base::fail(std::string(kUnclosedDoubleQuote));
        char32_t q = next(bytes);
        if (q == U'"') break;
        if (q == U'\\') {
          if (pos >= line.size()) return base::fail(std::string(kUnclosedDoubleQuote));
          std::string_view escaped;
          char32_t e = next(escaped);
          // The backslash goes only in front of the four characters it can escape: inside double
          // quotes \$ becomes $, but \n stays a backslash and an n.
          if (e != U'"' && e != U'$' && e != U'\\' && e != U'`') current.push_back('\\');
          current.append(escaped);
        } else {
          current.append(bytes);
        }
      }
    } else if (c == U'\\') {
      started = true;
      if (pos >= line.size()) {
        current.push_back('\\');
      } else {
        std::string_view escaped;
        next(escaped);
        current.append(escaped);
      }
    } else if (base::text::is_white_space(c)) {
      if (started) tokens.push_back(std::move(current));
      // A moved-from string has no specified content, so it is emptied before the next word.
      current.clear();
      started = false;
    } else {
      started = true;
      current.append(bytes);
    }
  }
  if (started) tokens.push_back(std::move(current));
  return tokens;
}

base::Result<ParsedLaunchOptions> parse(std::string_view line) {
  auto tokens = split_command_line(line);
  if (!tokens) return std::unexpected(std::move(tokens.error()));
  ParsedLaunchOptions out;
  // The word count stands for "no marker found", as no index can reach it.
  std::size_t marker = tokens->size();
  for (std::size_t i = 0; i < tokens->size(); ++i) {
    if ((*tokens)[i] != kCommandMarker) continue;
    if (marker != tokens->size())
      return base::fail(std::string(kCommandMarker) + std::string(kRepeatedMarkerSuffix));
    marker = i;
  }
  if (marker == tokens->size()) {
    out.launch_args = std::move(*tokens);
    return out;
  }
  for (std::size_t i = marker + 1; i < tokens->size(); ++i)
    out.launch_args.push_back(std::move((*tokens)[i]));
  std::size_t i = 0;
  for (; i < marker; ++i) {
    std::string& token = (*tokens)[i];
    auto eq = token.find('=');
    // The first word that is no assignment starts the wrapper, and later ones stay in it: "A=1 env
    // B=2 %command%" sets A and gives the wrapper "env B=2".
    if (eq == std::string::npos || !is_env_name(std::string_view(token).substr(0, eq))) break;
    std::string name = token.substr(0, eq);
    if (name.starts_with(kReservedPrefix)) {
      kLog.warn("Launch options: reserved environment variable ignored", {{"key", name}});
      continue;
    }
    // Only the first '=' splits, so "A=b=c" gives A the value "b=c". Repeated names are kept in
    // order.
    out.launch_envs.emplace_back(std::move(name), token.substr(eq + 1));
  }
  for (; i < marker; ++i) out.wrapper.push_back(std::move((*tokens)[i]));
  return out;
}

}  // namespace halvolauncher::core::launch::launch_options
