#include "platform/desktop_entry.h"

#include "base/env.h"
#include "base/text.h"
#include "platform/atomic_file.h"

namespace halvolauncher::platform::desktop_entry {

namespace {

base::Status check_text(std::string_view s) {
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7f) return base::fail("control character in \"" + std::string(s) + "\"");
  }
  if (!base::text::is_valid_utf8(s)) return base::fail("text is not valid UTF-8");
  return {};
}

// The string-value escapes: backslash, and the control characters already refused above.
std::string escape_string(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else
      out += c;
  }
  return out;
}

}  // namespace

base::Result<std::string> quote_argument(std::string_view arg) {
  if (auto ok = check_text(arg); !ok) return std::unexpected(ok.error());
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  out += '"';
  return out;
}

base::Result<std::string> exec_value(const std::filesystem::path& program,
                                     std::span<const std::string> args) {
  if (!program.is_absolute())
    return base::fail("program path is not absolute: " + program.string());
  auto line = quote_argument(program.string());
  if (!line) return std::unexpected(line.error());
  std::string out = *line;
  for (const auto& a : args) {
    auto q = quote_argument(a);
    if (!q) return std::unexpected(q.error());
    out += ' ';
    out += *q;
  }
  return escape_string(out);
}

base::Result<std::string> render(const Entry& e) {
  for (const auto& s : {e.name, e.comment, e.categories})
    if (auto ok = check_text(s); !ok) return std::unexpected(ok.error());
  auto exec = exec_value(e.program, e.args);
  if (!exec) return std::unexpected(exec.error());
  std::string out = "[Desktop Entry]\nType=Application\nVersion=1.5\n";
  out += "Name=" + escape_string(e.name) + "\n";
  if (!e.comment.empty()) out += "Comment=" + escape_string(e.comment) + "\n";
  out += "Exec=" + *exec + "\n";
  out += "Terminal=false\n";
  if (!e.categories.empty()) out += "Categories=" + escape_string(e.categories) + "\n";
  if (e.autostart) out += "X-GNOME-Autostart-enabled=true\n";
  return out;
}

base::Status write(const std::filesystem::path& file, const Entry& entry, unsigned mode) {
  auto text = render(entry);
  if (!text) return base::fail("cannot write " + file.string(), text.error());
  return atomic_file::write_atomic(file, *text, mode);
}

}  // namespace halvolauncher::platform::desktop_entry
