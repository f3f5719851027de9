/*
 * Moves a game folder by renaming it, or, when the rename fails, by copying the tree and then
 * deleting the source. The source is deleted only after the copy has reported success, so a failed
 * copy leaves it in place. `complete` is reported apart from the status, because a move can fail
 * after the destination is already filled.
 */
#include "core/config/move.h"

#include <system_error>

namespace halvolauncher::core::config {
namespace {

namespace fs = std::filesystem;

// Compares text only: "/g/./a" equals "/g/a", but a link to the same folder does not match.
bool same_path(const fs::path& a, const fs::path& b) {
  return a.lexically_normal() == b.lexically_normal();
}

Status os_error(std::string message, const std::error_code& ec) {
  return fail(std::move(message), ec.message());
}

Status copy_tree(const fs::path& source, const fs::path& dest) {
  std::error_code ec;
  fs::create_directories(dest, ec);
  if (ec) return os_error("Falha ao criar diretório de destino " + dest.string(), ec);
  fs::recursive_directory_iterator it(source, fs::directory_options::none, ec);
  if (ec) return os_error("Erro ao iterar arquivos para mover", ec);
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) return os_error("Erro ao iterar arquivos para mover", ec);
    const fs::path from = it->path();
    // With source "/a/g", the entry "/a/g/data/x" gives "data/x", which is then joined to the
    // destination. An empty or ".." result would place the file outside it.
    const fs::path rel = from.lexically_relative(source);
    if (rel.empty() || *rel.begin() == "..") return fail("Erro ao calcular caminho relativo");
    const fs::path to = dest / rel;
    // symlink_status looks at the link itself; status would report its target and hide that it is
    // a link.
    const fs::file_status st = it->symlink_status(ec);
    if (ec) return os_error("Erro ao iterar arquivos para mover", ec);
    if (fs::is_symlink(st)) {
      // A link to a folder is never walked into.
      it.disable_recursion_pending();
      continue;
    }
    if (fs::is_directory(st)) {
      fs::create_directories(to, ec);
      if (ec) return os_error("Falha ao criar diretório de destino " + to.string(), ec);
    } else if (fs::is_regular_file(st)) {
      fs::create_directories(to.parent_path(), ec);
      if (ec)
        return os_error("Falha ao criar diretório de destino " + to.parent_path().string(), ec);
      // Overwriting lets a repeated move replace files left by an interrupted copy.
      fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
      if (ec) return os_error("Falha ao copiar " + from.string() + " para " + to.string(), ec);
    }
  }
  // An increment that fails can also end the loop, so the error is checked once more here.
  if (ec) return os_error("Erro ao iterar arquivos para mover", ec);
  return {};
}

}  // namespace

Status copy_game_tree(const fs::path& source, const fs::path& dest, bool* complete) {
  if (complete != nullptr) *complete = false;
  std::error_code ec;
  (void)fs::symlink_status(source, ec);
  if (ec || !fs::exists(fs::symlink_status(source, ec)))
    return fail("Diretório de origem não existe: " + source.string());
  if (same_path(source, dest)) {
    if (complete != nullptr) *complete = true;
    return {};
  }
  if (dest.has_parent_path()) {
    fs::create_directories(dest.parent_path(), ec);
    if (ec) return os_error("Falha ao criar diretório pai " + dest.parent_path().string(), ec);
  }
  // A rename cannot cross file systems, and it also fails on a non-empty destination folder; both
  // cases go on to the copy.
  fs::rename(source, dest, ec);
  if (!ec) {
    if (complete != nullptr) *complete = true;
    return {};
  }
  if (auto copied = copy_tree(source, dest); !copied) return copied;
  // Set before the deletion: if remove_all fails, the caller gets an error with `complete` true,
  // meaning the new folder is usable and only the old one remains to be cleared.
  if (complete != nullptr) *complete = true;
  fs::remove_all(source, ec);
  if (ec) return os_error(std::string(kRemoveOldFolderFailedText) + source.string(), ec);
  return {};
}

}  // namespace halvolauncher::core::config
