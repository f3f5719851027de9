#include "core/content/paths.h"

#include <algorithm>
#include <system_error>

namespace halvolauncher::core::content {

namespace fs = std::filesystem;

Result<std::string> normalise_relative_path(std::string_view text) {
  auto bad = [&text](const char* why) {
    return fail("Caminho inválido no manifesto: " + std::string(text), why);
  };
  if (text.empty()) return bad("empty path");
  std::string p(text);
  for (char& c : p) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return bad("control character");
    if (c == '\\') c = '/';
  }
  if (p.front() == '/') return bad("absolute path");
  if (p.size() >= 2 && p[1] == ':' &&
      ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')))
    return bad("drive name");
  std::size_t start = 0;
  while (start <= p.size()) {
    std::size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    std::string_view part(p.data() + start, end - start);
    if (part.empty()) return bad("empty component");
    if (part == "." || part == "..") return bad("relative component");
    start = end + 1;
  }
  return p;
}

namespace {

// Why `rel` below `base` leads out of it: the first symbolic link on the way and where it points.
std::string escape_cause(const fs::path& base, const std::string& rel) {
  fs::path at = base;
  for (const auto& part : fs::path(rel)) {
    at /= part;
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(at, ec))) {
      auto target = fs::read_symlink(at, ec);
      return "leads outside " + base.string() + ": " +
             at.lexically_relative(base).generic_string() + " is a symbolic link to " +
             (ec ? std::string("?") : target.string());
    }
  }
  return "leads outside " + base.string();
}

}  // namespace

Result<fs::path> safe_join(const fs::path& base, std::string_view rel) {
  auto norm = normalise_relative_path(rel);
  if (!norm) return std::unexpected(norm.error());
  fs::path joined = base / fs::path(*norm);
  // Links already inside the base folder must not lead out of it.
  std::error_code ec;
  fs::path real_base = fs::weakly_canonical(base, ec);
  if (ec) return joined;
  fs::path real = fs::weakly_canonical(joined, ec);
  if (ec) return joined;
  auto rb = real_base.lexically_normal(), rj = real.lexically_normal();
  auto [mismatch, _] = std::mismatch(rb.begin(), rb.end(), rj.begin(), rj.end());
  if (mismatch != rb.end() && !mismatch->empty())
    return fail("Caminho inválido no manifesto: " + std::string(rel), escape_cause(base, *norm));
  return joined;
}

Status check_manifest_paths(const GameManifest& manifest) {
  for (const auto& f : manifest.files) {
    if (auto r = normalise_relative_path(f.path); !r) return std::unexpected(r.error());
    if (f.download_path)
      if (auto r = normalise_relative_path(*f.download_path); !r) return std::unexpected(r.error());
    if (f.chunks)
      for (const auto& c : *f.chunks)
        if (c.chunk_url)
          if (auto r = normalise_relative_path(*c.chunk_url); !r) return std::unexpected(r.error());
  }
  return {};
}

}  // namespace halvolauncher::core::content
