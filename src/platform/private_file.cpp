/*
 * Tightens a folder's mode after checking its type, owner and sticky bit with lstat.
 */
#include "platform/private_file.h"

#include <sys/stat.h>
#include <unistd.h>

namespace halvolauncher::platform {

void make_folder_private(const std::filesystem::path& folder) {
  struct stat st {};
  auto dir = folder.empty() ? std::filesystem::path(".") : folder;
  if (::lstat(dir.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & S_ISVTX)) return;
  // A folder already at exactly 0700 is not touched.
  if ((st.st_mode & 07777) != 0700) (void)::chmod(dir.c_str(), 0700);
}

}  // namespace halvolauncher::platform
