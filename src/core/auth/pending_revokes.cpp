#include "core/auth/pending_revokes.h"

#include <algorithm>
#include <mutex>
#include <system_error>

#include "base/json.h"
#include "core/auth/calls.h"
#include "core/random_token.h"
#include "platform/atomic_file.h"
#include "platform/dirs.h"
#include "platform/whole_file.h"

namespace halvolauncher::core::auth::pending_revokes {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kScopeSession = "session";
constexpr std::string_view kScopeEvery = "every_session";
constexpr std::string_view kReadFailed = "Não foi possível ler as revogações de sessão pendentes";
constexpr std::string_view kWriteFailed =
    "Não foi possível guardar as revogações de sessão pendentes";

std::string vault_key(const std::string& id) { return "revoke:" + id; }

// The file's one lock in the process: every caller builds its own object.
std::mutex& file_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::optional<fs::path> default_file() {
  auto dirs = platform::dirs::program();
  if (!dirs) return std::nullopt;
  return dirs->data_dir / std::string(kFileName);
}

}  // namespace

// One revoke as the file holds it: the token only when the vault does not.
struct PendingRevokes::Stored {
  std::string id;
  std::string api_url;
  std::string scope;
  std::optional<std::string> token;

  static constexpr auto json_record() {
    using S = Stored;
    namespace j = base::json;
    return j::record<S>("PendingRevoke", j::field("id", &S::id), j::field("api_url", &S::api_url),
                        j::field("scope", &S::scope), j::field("token", &S::token).omit_none());
  }
};

PendingRevokes::PendingRevokes(secrets::SharedSecrets secrets, std::optional<fs::path> file)
    : secrets_(std::move(secrets)), file_(file ? std::move(file) : default_file()) {}

base::Result<std::vector<PendingRevokes::Stored>> PendingRevokes::read_file() const {
  if (!file_) return base::fail(std::string(kReadFailed), "no data folder");
  auto text = platform::whole_file::read(*file_, kMaxFileBytes);
  if (!text) {
    if (text.error().kind == platform::whole_file::Failure::missing) return std::vector<Stored>{};
    return base::fail(std::string(kReadFailed), text.error().error);
  }
  auto entries = base::json::read<std::vector<Stored>>(*text);
  if (!entries)
    return base::fail(std::string(kReadFailed),
                      base::Error(file_->string() + " does not read", entries.error()));
  for (const auto& e : *entries)
    if (e.id.empty() || (e.scope != kScopeSession && e.scope != kScopeEvery))
      return base::fail(std::string(kReadFailed), file_->string() + " holds an unknown revoke");
  if (entries->size() > kMaxRevokes)
    return base::fail(std::string(kReadFailed), file_->string() + " holds too many revokes");
  return entries;
}

base::Status PendingRevokes::write_file(const std::vector<Stored>& entries) const {
  if (!file_) return base::fail(std::string(kWriteFailed), "no data folder");
  std::error_code ec;
  if (entries.empty()) {
    fs::remove(*file_, ec);
    if (ec) return base::fail(std::string(kWriteFailed), file_->string() + ": " + ec.message());
    return {};
  }
  fs::create_directories(file_->parent_path(), ec);
  if (ec)
    return base::fail(std::string(kWriteFailed),
                      "cannot create " + file_->parent_path().string() + ": " + ec.message());
  auto text = base::json::write_pretty(entries);
  if (!text) return base::fail(std::string(kWriteFailed), text.error());
  auto written = platform::atomic_file::write_atomic(*file_, *text, 0600);
  if (!written) return base::fail(std::string(kWriteFailed), written.error());
  return {};
}

base::Result<std::string> PendingRevokes::keep(const std::string& api_url, const std::string& token,
                                               Scope scope) {
  auto id = random_token::random_hex(8);
  if (!id) return base::fail(std::string(kWriteFailed), id.error());
  Stored entry{*id, api_url,
               std::string(scope == Scope::every_session ? kScopeEvery : kScopeSession), token};
  // The token leaves the file when the vault keeps it.
  if (secrets_ && secrets_->set_extra(vault_key(*id), token)) entry.token.reset();
  std::lock_guard lock(file_mutex());
  auto entries = read_file();
  // A file that does not read is replaced: what it held cannot be made anyway. One that may not
  // be read (a link, a folder, access refused) is left as it is.
  if (!entries) {
    const bool readable = file_ && platform::whole_file::read(*file_, kMaxFileBytes).has_value();
    if (!readable) {
      if (!entry.token && secrets_) secrets_->delete_extra(vault_key(*id));
      return std::unexpected(entries.error());
    }
    entries = std::vector<Stored>{};
  }
  while (entries->size() >= kMaxRevokes) {
    if (!entries->front().token && secrets_) secrets_->delete_extra(vault_key(entries->front().id));
    entries->erase(entries->begin());
  }
  entries->push_back(entry);
  if (auto written = write_file(*entries); !written) {
    if (!entry.token && secrets_) secrets_->delete_extra(vault_key(*id));
    return std::unexpected(written.error());
  }
  return *id;
}

base::Status PendingRevokes::forget(const std::string& id) {
  std::lock_guard lock(file_mutex());
  auto entries = read_file();
  if (!entries) return std::unexpected(entries.error());
  const auto before = entries->size();
  std::erase_if(*entries, [&](const Stored& e) { return e.id == id; });
  if (secrets_) secrets_->delete_extra(vault_key(id));
  if (entries->size() == before) return {};
  return write_file(*entries);
}

base::Result<std::vector<Revoke>> PendingRevokes::load() {
  std::vector<Stored> entries;
  {
    std::lock_guard lock(file_mutex());
    auto read = read_file();
    if (!read) return std::unexpected(read.error());
    entries = std::move(*read);
  }
  std::vector<Revoke> out;
  for (auto& e : entries) {
    std::optional<std::string> token = e.token;
    if (!token && secrets_) token = secrets_->get_extra(vault_key(e.id));
    if (!token || token->empty()) continue;
    out.push_back(Revoke{e.id, e.api_url,
                         e.scope == kScopeEvery ? Scope::every_session : Scope::session,
                         std::move(*token)});
  }
  return out;
}

Outcome PendingRevokes::make(const AuthClient& client, const Revoke& revoke, base::Error* why) {
  // A session the backend no longer knows (401) counts as ended.
  auto done = revoke.scope == Scope::every_session ? logout_all_remote(client, revoke.token)
                                                   : logout_remote(client, revoke.token);
  if (done) return Outcome::made;
  if (why) *why = done.error();
  return Outcome::unreachable;
}

}  // namespace halvolauncher::core::auth::pending_revokes
