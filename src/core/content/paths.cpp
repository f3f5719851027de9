/*
 * Checks relative paths as text and joins them to a folder on disk. The text check never touches
 * the disk, so a whole manifest can be checked before its folder exists; safe_join repeats it on
 * its own argument, then walks the result component by component looking for links.
 */
#include "core/content/paths.h"

#include <system_error>

namespace halvolauncher::core::content {

namespace fs = std::filesystem;

base::Result<std::string> normalise_relative_path(std::string_view text) {
  auto bad = [&text](const char* why) {
    return base::fail("Caminho inválido no manifesto: " + std::string(text), why);
  };
  if (text.empty()) return bad("empty path");
  std::string p(text);
  for (char& c : p) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return bad("control character");
    // Converted before the tests below, so "a\..\b" is refused just as "a/../b" is.
    if (c == '\\') c = '/';
  }
  if (p.front() == '/') return bad("absolute path");
  // On Windows, joining a path that has a drive name can replace the base folder, even without a
  // slash, as in "D:x".
  if (p.size() >= 2 && p[1] == ':' &&
      ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')))
    return bad("drive name");
  std::size_t start = 0;
  // The bound includes p.size() so that a trailing slash is seen: "a/" yields "a", then an empty
  // part at 2, and is refused.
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

base::Result<fs::path> safe_join(const fs::path& base, std::string_view rel) {
  auto norm = normalise_relative_path(rel);
  if (!norm) return std::unexpected(norm.error());
  fs::path joined = base / fs::path(*norm);
  // No component below the base may be a link, wherever it points and whether or not its
  // target exists: the writers never follow one, so a path through one is refused here.
  fs::path at = base;
  fs::path inside;
  for (const auto& part : fs::path(*norm)) {
    at /= part;
    inside /= part;
    std::error_code ec;
    // symlink_status describes the entry itself, not its target, so a dangling link counts as
    // existing and reaches the link test.
    auto st = fs::symlink_status(at, ec);
    if (ec || !fs::exists(st)) break;  // nothing below a missing component exists either
    if (fs::is_symlink(st)) {
      // A target that cannot be read only turns into "?" in the message; the link is refused
      // either way.
      auto target = fs::read_symlink(at, ec);
      return base::fail("Link simbólico recusado: " + at.string(),
                        inside.generic_string() + " is a symbolic link to " +
                            (ec ? std::string("?") : target.string()));
    }
  }
  return joined;
}

// The normalised text is discarded, so the manifest keeps its paths as written, backslashes
// included.
base::Status check_manifest_paths(const GameManifest& manifest) {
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
