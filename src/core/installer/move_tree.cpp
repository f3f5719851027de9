#include "core/installer/move_tree.h"

#include <system_error>

#include "platform/no_follow.h"
#include "platform/os_error.h"

namespace halvolauncher::core::installer {
namespace {

namespace fs = std::filesystem;
namespace nf = platform::no_follow;

bool same_path(const fs::path& a, const fs::path& b) {
  return a.lexically_normal() == b.lexically_normal();
}

base::Status os_error(std::string message, const std::error_code& ec) {
  return std::unexpected(platform::os_error(std::move(message), ec));
}

// The destination must be missing or an empty folder that is not a link: a folder with things in
// it could hold links the copy would write through, and a merge with left-overs is no move.
base::Status check_destination(const fs::path& dest) {
  std::error_code ec;
  auto st = fs::symlink_status(dest, ec);
  if (ec || !fs::exists(st)) return {};
  if (fs::is_symlink(st)) {
    auto to = fs::read_symlink(dest, ec);
    return base::fail(
        "Link simbólico recusado: " + dest.string(),
        dest.string() + " is a symbolic link to " + (ec ? std::string("?") : to.string()));
  }
  if (!fs::is_directory(st) || !fs::is_empty(dest, ec) || ec)
    return base::fail(std::string(kDestinationNotEmptyText) + dest.string());
  return {};
}

// Copies below `dest`, a fresh folder, following no link on either side: links of the source
// are skipped, and every target is made beneath `dest` without following one.
base::Status copy_tree(const fs::path& source, const fs::path& dest) {
  std::error_code ec;
  if (!fs::create_directory(dest, ec) && ec)
    return os_error("Falha ao criar diretório de destino " + dest.string(), ec);
  if (auto s = nf::no_link_at(dest, ""); !s) return s;
  fs::recursive_directory_iterator it(source, fs::directory_options::none, ec);
  if (ec) return base::fail("Erro ao iterar arquivos para mover", ec.message());
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) return base::fail("Erro ao iterar arquivos para mover", ec.message());
    const fs::path from = it->path();
    const fs::path rel = from.lexically_relative(source);
    if (rel.empty() || *rel.begin() == "..") return base::fail("Erro ao calcular caminho relativo");
    const fs::path to = dest / rel;
    const fs::file_status st = it->symlink_status(ec);
    if (ec) return base::fail("Erro ao iterar arquivos para mover", ec.message());
    if (fs::is_symlink(st)) {
      // A link to a folder is never walked into.
      it.disable_recursion_pending();
      continue;
    }
    if (fs::is_directory(st)) {
      if (auto made = nf::make_folders_beneath(dest, rel); !made) return made;
    } else if (fs::is_regular_file(st)) {
      if (auto made = nf::make_folders_beneath(dest, rel.parent_path()); !made) return made;
      if (auto copied = nf::copy_beneath(
              source, rel, dest, rel, "Falha ao copiar " + from.string() + " para " + to.string());
          !copied)
        return copied;
    }
  }
  if (ec) return base::fail("Erro ao iterar arquivos para mover", ec.message());
  return {};
}

}  // namespace

base::Status copy_game_tree(const fs::path& source, const fs::path& dest, bool* complete) {
  if (complete != nullptr) *complete = false;
  std::error_code ec;
  (void)fs::symlink_status(source, ec);
  if (ec || !fs::exists(fs::symlink_status(source, ec)))
    return base::fail("Diretório de origem não existe: " + source.string());
  if (same_path(source, dest)) {
    if (complete != nullptr) *complete = true;
    return {};
  }
  if (dest.has_parent_path()) {
    fs::create_directories(dest.parent_path(), ec);
    if (ec) return os_error("Falha ao criar diretório pai " + dest.parent_path().string(), ec);
  }
  if (auto s = check_destination(dest); !s) return s;
  fs::rename(source, dest, ec);
  if (!ec) {
    if (complete != nullptr) *complete = true;
    return {};
  }
  if (auto copied = copy_tree(source, dest); !copied) return copied;
  if (complete != nullptr) *complete = true;
  fs::remove_all(source, ec);
  if (ec)
    return base::fail(std::string(kRemoveOldFolderFailedText) + source.string(), ec.message());
  return {};
}

}  // namespace halvolauncher::core::installer
