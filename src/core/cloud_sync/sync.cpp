/*
 * Runs one sync of a game's saves, down before play or up after it. Both directions fetch the
 * status, scan the local files, load the account's last sync state, let the planner compare the
 * three and then move files over signed URLs. The state is the shared memory between runs: it is
 * saved only at the end of a run, so a stopped or failed run leaves the old one and the next run
 * compares afresh. Since accounts can share a save folder, files that belong to another account
 * are sorted out before anything is moved.
 */
#include "core/cloud_sync/sync.h"

#include <cstdio>
#include <map>
#include <set>
#include <system_error>
#include <unordered_map>

#include "base/text.h"
#include "core/cloud_sync/pending.h"
#include "platform/atomic_file.h"
#include "platform/no_follow.h"
#include "platform/whole_file.h"

namespace halvolauncher::core::cloud_sync {

namespace fs = std::filesystem;

namespace {

// "%Y%m%d-%H%M%S" of the current UTC time.
std::string backup_stamp() {
  auto c = base::text::civil_from_unix(UtcTime::now().unix_seconds);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04lld%02d%02d-%02d%02d%02d", static_cast<long long>(c.year),
                c.month, c.day, c.hour, c.minute, c.second);
  return buf;
}

// Builds a relative path part by part. Appending a key with a leading "/" whole would replace the
// path before it; here empty parts are dropped, so "/a//b" becomes "a/b".
fs::path key_as_path(std::string_view key) {
  fs::path out;
  std::size_t start = 0;
  while (start <= key.size()) {
    auto end = key.find('/', start);
    if (end == std::string_view::npos) end = key.size();
    auto part = key.substr(start, end - start);
    if (!part.empty()) out /= std::string(part);
    start = end + 1;
  }
  return out;
}

// Where a conflict copy of `key` goes: the time-stamped folder, or when a copy of the key already
// stands there (a second conflict within the same second), the stamp with "-2", "-3", ... so
// that no earlier copy is replaced.
constexpr int kMaxBackupsPerSecond = 100;
base::Result<fs::path> free_backup_path(const fs::path& dir, std::string_view key) {
  // Taken once, so that all the tries share one stamp even if the second changes meanwhile.
  const std::string stamp = backup_stamp();
  const fs::path rel = key_as_path(key);
  for (int n = 1; n <= kMaxBackupsPerSecond; ++n) {
    fs::path target = dir / (n == 1 ? stamp : stamp + "-" + std::to_string(n)) / rel;
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as taken. An error other
    // than "not found" also moves on to the next number.
    const auto kind = fs::symlink_status(target, ec).type();
    if (kind == fs::file_type::not_found) return target;
  }
  return base::fail("no free backup folder for " + std::string(key));
}

// Copies the bytes as they are now, not as the scan saw them. The copy is written with mode 0600,
// readable by its owner only, and a file over kSaveFileMaxBytes is an error.
base::Status copy_to_backup(const LocalFile& file, const fs::path& target) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return base::fail("cannot create " + target.parent_path().string(), ec.message());
  auto bytes = platform::whole_file::read_text(file.path, kSaveFileMaxBytes);
  if (!bytes) return base::fail("cannot read " + file.path.string(), bytes.error());
  return platform::atomic_file::write_atomic(target, *bytes, 0600);
}

// Returns the body without judging its content; the caller must compare its hash with the cloud's
// record before using it.
base::Result<std::string> fetch_signed(const CloudClient& client, const std::string& url) {
  http::Request request;
  request.url = url;
  // A save file, held whole in memory but never parsed.
  request.max_body_bytes = kSaveFileMaxBytes;
  auto response = client.http().send(std::move(request));
  if (!response) return std::unexpected(std::move(response.error()));
  if (response->status >= 400 && response->status <= 599)
    return base::fail("HTTP " + http::status_text(response->status));
  if (!response->body) return std::unexpected(std::move(response->body.error()));
  return std::move(*response->body);
}

// Takes the whole result of post_action, so that a transport error, a refusal, a broken body and
// bad JSON all leave through one place.
base::Result<Urls> read_urls(const base::Result<http::Response>& response) {
  if (!response) return std::unexpected(response.error());
  if (!response->success()) return std::unexpected(status_error(*response));
  if (!response->body) return std::unexpected(response->body.error());
  return base::json::read<Urls>(*response->body);
}

// `done` also serves as the file index, so callers raise it before the call: the first of three
// files reports 1 of 3. An empty progress function is allowed.
void report(const job::ProgressFn& progress, job::JobPhase phase, std::uint64_t done,
            std::uint64_t total, const std::string& key) {
  if (!progress) return;
  job::JobProgress p{phase, done, total, {}};
  p.detail.file_name = key;
  p.detail.file_index = done;
  p.detail.file_count = total;
  progress(p);
}

// The most other accounts' sync states read for one download.
constexpr std::size_t kMaxOtherAccounts = 64;

// The local files of the game that this account's state does not know and another account
// does (the same key and hash, in its sync state or in the files kept for its owed upload):
// that account's saves, never this one's. Key -> owner. A manifest that does not read names
// nothing. The one rule for the download and the upload.
std::map<std::string, std::string> foreign_files(const std::string& user_id,
                                                 const std::string& game_id, const LocalIndex& scan,
                                                 const CloudState& state) {
  std::map<std::string, std::string> out;
  // Points into scan.files, whose map nodes stay in place while `scan` lives.
  std::vector<const std::pair<const std::string, LocalFile>*> unknown;
  for (const auto& entry : scan.files) {
    auto known = state.find(entry.first);
    // A file at the hash this account last synced is its own, whoever else has the same one, and
    // is not looked up further.
    if (known == state.end() || known->second != entry.second.sha256) unknown.push_back(&entry);
  }
  // The usual case after a clean sync: no other account's folder needs to be read.
  if (unknown.empty()) return out;
  auto mine = state_path(user_id, game_id);
  if (!mine) return out;
  // The state file lies in the user's folder, and that one in the folder of all users, hence two
  // steps up.
  const fs::path cloud_dir = mine->parent_path().parent_path();
  std::error_code ec;
  fs::directory_iterator it(cloud_dir, ec);
  if (ec) return out;
  std::size_t read = 0;
  // The limit counts the account folders really read, not the entries skipped below. If listing
  // fails midway, the owners found so far are still returned.
  for (; it != fs::directory_iterator() && read < kMaxOtherAccounts; it.increment(ec)) {
    if (ec) break;
    const std::string other = it->path().filename().string();
    // Skips this account, and entries whose name is not its own safe name and so cannot be an
    // account's folder.
    if (other == safe_name(user_id) || other != safe_name(other)) continue;
    if (!it->is_directory(ec) || it->is_symlink(ec)) continue;
    ++read;
    const CloudState theirs = load_state(other, game_id);
    const auto owed = owed_hashes(other, GameId(game_id));
    // Generic because the sync state and the owed hashes are both searched this way. The hash must
    // match as well as the key, since accounts use the same keys for different saves.
    auto names = [&](const auto& known, const std::string& key, const std::string& sha256) {
      auto found = known.find(key);
      return found != known.end() && found->second == sha256;
    };
    for (const auto* entry : unknown) {
      const std::string& sha256 = entry->second.sha256;
      // emplace keeps the first owner found when several accounts know the same file.
      if (names(theirs, entry->first, sha256) || (owed && names(*owed, entry->first, sha256)))
        out.emplace(entry->first, other);
    }
  }
  return out;
}

}  // namespace

// Files written before a stop or an error are not lost to the next run: they then match the cloud,
// need no plan item and are recorded by the last loop.
base::Result<std::optional<DownloadOutcome>> download_saves(
    const CloudClient& client, const std::string& user_id, const GameId& game,
    const fs::path& install_dir, const job::ProgressFn& progress, const job::JobControl& control) {
  const std::string& game_id = game.str();
  using Kind = DownloadPlanItem::Kind;
  auto status = fetch_status(client, game_id);
  if (!status) return std::unexpected(std::move(status.error()));
  if (!*status) return std::optional<DownloadOutcome>();
  const CloudStatus& cloud = **status;
  (void)keep_rules(user_id, game, cloud.rules);
  const KnownFolders folders = known_folders();
  LocalIndex scan = scan_local_files(cloud.rules, install_dir, folders);
  CloudState state = load_state(user_id, game_id);
  auto plan = plan_download(cloud.files, scan.files, state);
  // Another account's save in the shared folder: this account's cloud copy comes down over it,
  // the local one kept aside in its owner's backup folder; without a cloud copy it only goes
  // aside, so that it never goes up as this account's.
  const auto foreign = foreign_files(user_id, game_id, scan, state);
  std::vector<std::string> aside_only;
  if (!foreign.empty()) {
    // The planner knows nothing of owners, so its items for these keys are dropped and decided
    // again below.
    std::erase_if(plan, [&](const DownloadPlanItem& item) { return foreign.contains(item.key); });
    std::set<std::string_view> in_cloud;
    for (const auto& f : cloud.files) in_cloud.insert(f.path);
    for (const auto& [key, owner] : foreign) {
      if (in_cloud.contains(key))
        plan.push_back({Kind::ConflictDownload, key});
      else
        aside_only.push_back(key);
    }
  }
  // Returns a reference into `foreign` or to user_id, both of which outlive the lambda.
  auto backup_owner = [&](const std::string& key) -> const std::string& {
    auto owner = foreign.find(key);
    return owner != foreign.end() ? owner->second : user_id;
  };

  Urls urls;
  auto keys = collect_download_keys(plan);
  // A plan of deletions alone needs no URLs, so no request is made.
  if (!keys.empty()) {
    nlohmann::json body = {{"paths", keys}};
    auto text = base::json::write_compact(body);
    if (!text) return std::unexpected(std::move(text.error()));
    auto got =
        read_urls(client.post_action(game_id, "download", std::move(*text), urls_max_bytes(keys)));
    if (!got) return std::unexpected(std::move(got.error()));
    urls = std::move(*got);
  }
  std::unordered_map<std::string_view, const RemoteFile*> by_key;
  for (const auto& f : cloud.files) by_key.emplace(f.path, &f);

  DownloadOutcome out;
  std::uint64_t done = 0;
  for (const auto& item : plan) {
    // Checked between items, so a stop does not leave an item half done. The state changed so far
    // is not saved.
    if (control.stop_requested()) {
      out.end = control.stop_end();
      return std::optional<DownloadOutcome>(std::move(out));
    }
    if (item.kind == Kind::DeleteLocal) {
      auto local = scan.files.find(item.key);
      bool removed = true;
      if (local != scan.files.end()) {
        ++out.deleted;
        // The place is worked out from the key and the current rules, and a refused one is listed
        // for the caller and left untouched.
        auto place = key_place(cloud.rules, item.key, install_dir, folders);
        if (!place || refused_destination(*place, folders)) {
          out.refused.push_back(item.key);
          removed = false;
        } else {
          removed = platform::no_follow::remove_file(place->root, place->rel).has_value();
        }
      }
      // A file that is still there keeps its entry: it is not taken for a new local save.
      if (removed) state.erase(item.key);
      continue;
    }
    auto url = urls.urls.find(item.key);
    auto remote = by_key.find(item.key);
    auto place = key_place(cloud.rules, item.key, install_dir, folders);
    // An item without a URL or without a place on this machine is passed over, and its state entry
    // stays as it was.
    if (url == urls.urls.end() || remote == by_key.end() || !place) continue;
    if (refused_destination(*place, folders)) {
      out.refused.push_back(item.key);
      continue;
    }
    auto local = scan.files.find(item.key);
    if (local != scan.files.end()) {
      auto recorded = state.find(item.key);
      // A local file at its recorded hash was synced before and may be overwritten without a copy.
      // With state h1 and local h1 the cloud's h2 just replaces it; with local h3 a copy is made
      // first.
      if (recorded == state.end() || recorded->second != local->second.sha256) {
        auto target = free_backup_path(backup_dir(backup_owner(item.key), game_id), item.key);
        if (!target) return base::fail("cannot keep a copy of " + item.key, target.error());
        fs::path copy = std::move(*target);
        // The copy comes before the download and the write: if it fails, the run ends with the
        // local file still in place.
        if (auto c = copy_to_backup(local->second, copy); !c)
          return base::fail("cannot keep a copy of " + item.key, c.error());
        out.conflicts.push_back(copy);
      }
    }
    auto body = fetch_signed(client, url->second);
    if (!body) return std::unexpected(std::move(body.error()));
    // Checked before the write, so that a cut or wrong body does not replace a good local save.
    if (sha256_hex(*body) != remote->second->sha256)
      return base::fail(std::string(kCorruptDownload) + item.key);
    // The temporary name swaps the extension: "slot.dat" becomes "slot" with kTempExtension.
    // "slot.dat" and "slot.bak" share that name, which works because files are written one after
    // another.
    std::string temp = fs::path(place->rel.filename()).replace_extension(kTempExtension).string();
    if (auto w = platform::no_follow::write_file(place->root, place->rel, temp, *body); !w)
      return base::fail("cannot write " + place->full().string(), w.error());
    // Set only after the write succeeded; the state must not claim a file that is not on disk.
    state[item.key] = remote->second->sha256;
    ++out.downloaded;
    // The total is the number of keys to download; deletions are neither counted nor reported.
    report(progress, job::JobPhase::downloading, ++done, keys.size(), item.key);
  }
  // Foreign files the cloud has no copy of for this account. They get no state entry, as they were
  // not synced by it.
  for (const auto& key : aside_only) {
    const LocalFile& local = scan.files.at(key);
    auto place = key_place(cloud.rules, key, install_dir, folders);
    if (!place || refused_destination(*place, folders)) {
      out.refused.push_back(key);
      continue;
    }
    auto target = free_backup_path(backup_dir(backup_owner(key), game_id), key);
    if (!target) return base::fail("cannot keep a copy of " + key, target.error());
    // Copy first, remove second: a failure in between leaves two copies rather than none.
    if (auto c = copy_to_backup(local, *target); !c)
      return base::fail("cannot keep a copy of " + key, c.error());
    if (auto r = platform::no_follow::remove_file(place->root, place->rel); !r)
      return base::fail("cannot move aside " + place->full().string(), r.error());
    out.conflicts.push_back(*target);
  }
  // Records files that already matched the cloud at the scan, such as a first sync of equal saves.
  // Without an entry, a later change on one side would look like a conflict.
  for (const auto& f : cloud.files) {
    auto local = scan.files.find(f.path);
    if (local != scan.files.end() && local->second.sha256 == f.sha256) state[f.path] = f.sha256;
  }
  (void)save_state(user_id, game_id, state);
  return std::optional<DownloadOutcome>(std::move(out));
}

namespace {

// Serves both the live upload and the owed one. `kept` null means scan install_dir now; otherwise
// the files kept earlier stand in for the scan. The order is announce, send each file, commit,
// then save the state.
base::Result<std::optional<UploadSummary>> upload(const CloudClient& client,
                                                  const std::string& user_id, const GameId& game,
                                                  const fs::path& install_dir,
                                                  const LocalIndex* kept,
                                                  const job::ProgressFn& progress,
                                                  const job::JobControl& control) {
  const std::string& game_id = game.str();
  auto status = fetch_status(client, game_id);
  if (!status) return std::unexpected(std::move(status.error()));
  if (!*status) return std::optional<UploadSummary>();
  const CloudStatus& cloud = **status;
  (void)keep_rules(user_id, game, cloud.rules);
  LocalIndex scan = kept ? *kept : scan_local_files(cloud.rules, install_dir);
  CloudState state = load_state(user_id, game_id);
  UploadPlan plan = plan_upload(cloud.files, scan, state);
  // A deletion needs the file to be really gone, not just outside this scan; kept files delete
  // nothing.
  std::erase_if(plan.deleted, [&](const std::string& key) {
    // `kept` is tested first, so the disk is not consulted for an owed upload and the whole
    // deletion list is emptied.
    return kept || !locally_absent(scan, cloud.rules, key, install_dir);
  });
  // Another account's save in the shared folder never goes up as this one's (the kept files of
  // an owed upload are this account's own).
  if (!kept) {
    const auto foreign = foreign_files(user_id, game_id, scan, state);
    std::erase_if(plan.changed, [&](const std::string& key) { return foreign.contains(key); });
  }
  UploadSummary summary;
  if (plan.changed.empty() && plan.deleted.empty()) return std::optional<UploadSummary>(summary);

  // Builds the body of both "upload" and "commit". The deletions are the same in both, while the
  // files differ: all planned ones are announced, only those sent are committed.
  auto sync_body = [&](const std::vector<std::string>& changed) -> base::Result<std::string> {
    nlohmann::json files = nlohmann::json::array();
    for (const auto& key : changed) {
      const LocalFile& f = scan.files.at(key);
      files.push_back({{"path", key}, {"sha256", f.sha256}, {"size", f.size}});
    }
    return base::json::write_compact(nlohmann::json{{"deleted", plan.deleted}, {"files", files}});
  };
  auto announce = sync_body(plan.changed);
  if (!announce) return std::unexpected(std::move(announce.error()));
  auto urls = read_urls(
      client.post_action(game_id, "upload", std::move(*announce), urls_max_bytes(plan.changed)));
  if (!urls) return std::unexpected(std::move(urls.error()));

  std::vector<std::string> sent;
  std::uint64_t done = 0;
  for (const auto& key : plan.changed) {
    // A stop here returns before the commit and leaves the state unsaved, so the next run compares
    // these files with the cloud again.
    if (control.stop_requested()) {
      summary.end = control.stop_end();
      return std::optional<UploadSummary>(std::move(summary));
    }
    const LocalFile& f = scan.files.at(key);
    auto url = urls->urls.find(key);
    if (url == urls->urls.end()) {
      // A key without a URL is left out of the commit and the state, and is reported to the
      // caller.
      summary.unsent.push_back(key);
      continue;
    }
    auto bytes = platform::whole_file::read_text(f.path, kSaveFileMaxBytes);
    if (!bytes) return base::fail(std::string(kReading) + f.path.string(), bytes.error());
    // The game may have written the file since the scan. The backend was told the scan's hash, so
    // other bytes under that hash must not go up; the run fails before the commit.
    if (sha256_hex(*bytes) != f.sha256) return base::fail(std::string(kChangedDuringSync) + key);
    http::Request put;
    put.method = "PUT";
    put.url = url->second;
    put.body = std::move(*bytes);
    auto response = client.http().send(std::move(put));
    if (!response) return std::unexpected(std::move(response.error()));
    if (response->status >= 400 && response->status <= 599)
      return base::fail("HTTP " + http::status_text(response->status) + " ao enviar " + key);
    sent.push_back(key);
    report(progress, job::JobPhase::uploading, ++done, plan.changed.size(), key);
  }
  // Built from `sent`, so the commit does not claim a file that was not put.
  auto commit_body = sync_body(sent);
  if (!commit_body) return std::unexpected(std::move(commit_body.error()));
  auto commit = client.post_action(game_id, "commit", std::move(*commit_body), kCommitMaxBytes);
  if (!commit) return std::unexpected(std::move(commit.error()));
  if (!commit->success()) return std::unexpected(status_error(*commit));
  if (!commit->body) return std::unexpected(std::move(commit->body.error()));
  // An empty answer is a plain success; anything else must be JSON.
  if (!base::text::is_blank(*commit->body)) {
    auto parsed = base::json::parse(*commit->body);
    if (!parsed) return std::unexpected(std::move(parsed.error()));
  }
  // Done only once the commit was accepted. Recording a hash earlier could make a later download
  // take an unsent save for a synced one and overwrite it without a copy.
  for (const auto& key : sent) state[key] = scan.files.at(key).sha256;
  for (const auto& key : plan.deleted) state.erase(key);
  (void)save_state(user_id, game_id, state);
  summary.uploaded = sent.size();
  summary.deleted = plan.deleted.size();
  return std::optional<UploadSummary>(std::move(summary));
}

}  // namespace

base::Result<std::optional<UploadSummary>> upload_saves(
    const CloudClient& client, const std::string& user_id, const GameId& game,
    const fs::path& install_dir, const job::ProgressFn& progress, const job::JobControl& control) {
  // The null index selects the live scan of install_dir, with deletions and the check for foreign
  // files.
  return upload(client, user_id, game, install_dir, nullptr, progress, control);
}

base::Result<std::optional<UploadSummary>> upload_kept_saves(const CloudClient& client,
                                                             const std::string& user_id,
                                                             const GameId& game_id,
                                                             const LocalIndex& kept) {
  // The empty install folder is harmless because, with `kept` given, the scan, the absence check
  // and the foreign check that would use it are all skipped. The empty progress function makes
  // report return at once.
  return upload(client, user_id, game_id, {}, &kept, {}, {});
}

}  // namespace halvolauncher::core::cloud_sync
