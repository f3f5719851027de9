#include "core/path_segment.h"

#include "core/text.h"

namespace halvolauncher::core::path_segment {

std::string encode_path_segment(std::string_view id) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(id.size());
  for (char ch : id) {
    const auto c = static_cast<unsigned char>(ch);
    if (text::is_ascii_alnum(ch) || ch == '-' || ch == '.' || ch == '_' || ch == '~') {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

Result<std::string> id_segment(std::string_view id) {
  if (id.empty()) return fail(std::string(kEmptyIdText), "empty id in a request path");
  return "/" + encode_path_segment(id);
}

}  // namespace halvolauncher::core::path_segment
