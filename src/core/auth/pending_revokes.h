#pragma once

// Revokes that a sign-out left waiting for a running game's end work, kept on disk so that a
// launcher that quits (or crashes) before that work ends still makes them: the file
// "<local data>/halvolauncher/halvolauncher/data/pending-revokes.json" (0600) lists each revoke's
// id, backend address and scope. The session token goes to the credential vault (entry
// "extra:revoke:<id>") when the vault can be used, and stays in the file only otherwise, as the
// configuration keeps its session tokens.
//
// The file is read whole with a bound, never through a symbolic link, and replaced atomically.
// Every object of the process serialises its read-modify-write of the file through one lock.
// Blocking file and vault work; any thread. Secrets are never logged; nothing here logs.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "core/auth/client.h"
#include "core/secrets.h"

namespace halvolauncher::core::auth::pending_revokes {

inline constexpr std::string_view kFileName = "pending-revokes.json";
// The largest file read, and the most revokes it keeps (the oldest go first past it).
inline constexpr std::uint64_t kMaxFileBytes = 64 * 1024;
inline constexpr std::size_t kMaxRevokes = 32;

// What a revoke ends on the backend: the one session, or every session of its account.
enum class Scope { session, every_session };

struct Revoke {
  std::string id;
  std::string api_url;
  Scope scope = Scope::session;
  std::string token;
};

// Why a revoke was not made.
enum class Outcome {
  made,         // the backend ended the session (or it was gone already)
  unreachable,  // no answer or a refusal other than the session's: kept for a later try
};

class PendingRevokes {
 public:
  // `file`: the file to keep (none: the program's data folder's, when there is one).
  explicit PendingRevokes(secrets::SharedSecrets secrets,
                          std::optional<std::filesystem::path> file = std::nullopt);

  // Keeps the revoke under a fresh id (returned); an error names the file and the reason.
  base::Result<std::string> keep(const std::string& api_url, const std::string& token, Scope scope);
  // Drops the revoke of that id (its vault entry too); an unknown id is no error.
  base::Status forget(const std::string& id);
  // Every revoke kept, oldest first. A missing file is none; a file that is not a regular file,
  // is a link, exceeds the bound or does not read is an error with the reason. A revoke whose
  // token is in neither the file nor the vault is skipped.
  base::Result<std::vector<Revoke>> load();

  // Makes the revoke through `client` (the backend at its address).
  static Outcome make(const AuthClient& client, const Revoke& revoke, base::Error* why = nullptr);

  const std::optional<std::filesystem::path>& file() const { return file_; }

 private:
  struct Stored;
  base::Result<std::vector<Stored>> read_file() const;
  base::Status write_file(const std::vector<Stored>& entries) const;

  secrets::SharedSecrets secrets_;
  std::optional<std::filesystem::path> file_;
};

}  // namespace halvolauncher::core::auth::pending_revokes
