/*
 * Finds, checks and installs a newer launcher executable. fetch_manifest gets the manifest and
 * judge_manifest turns it into an update, no update or an error; download_and_apply takes that
 * update through download, sealing, verification, swap and restart, in that order. The target is
 * not moved until size, hash and signature have passed for the bytes read back from disk. A
 * process-wide flag admits one installation at a time, and the stop control is checked during the
 * download and on both sides of the swap. The replaced executable stays beside the target until
 * remove_previous_executable runs.
 */
#include "core/self_update.h"

#include <atomic>
#include <system_error>

#include "base/encoding.h"
#include "base/text.h"
#include "core/content/version_compare.h"
#include "core/content_crypto/digest.h"
#include "core/content_crypto/signature.h"
#include "core/http.h"
#include "core/logging/logging.h"
#include "core/run_profile.h"
#include "platform/atomic_file.h"
#include "platform/executable.h"
#include "platform/keys.h"
#include "version.h"

namespace halvolauncher::core::self_update {

namespace fs = std::filesystem;
namespace crypto = content_crypto;

namespace {

constexpr logging::Logger kLog{"halvolauncher::core::updater"};

// Shared by BusyGuard, which claims and releases it, and update_in_progress, which only reads it.
std::atomic<bool> busy{false};

// Claims the busy flag for one scope, so every return path of download_and_apply releases it.
// Copying is disabled because two owners would release the flag twice.
class BusyGuard {
 public:
  // exchange returns the previous value in one atomic step: the first caller sees false and owns
  // the flag, while a second sees true, owns nothing and leaves the flag alone on destruction.
  BusyGuard() : owned_(!busy.exchange(true)) {}
  ~BusyGuard() {
    if (owned_) busy.store(false);
  }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;
  bool owned() const { return owned_; }

 private:
  bool owned_;
};

// Removes each leading lower-case "v": "vv1.2" becomes "1.2", while "V1.2" stays as it is.
std::string strip_lower_v(std::string_view version) {
  while (version.starts_with('v')) version.remove_prefix(1);
  return std::string(version);
}

// Appends to the file name without a separator, so "app.AppImage" gives "app.AppImage.new". The
// result stays in the same directory, which lets the swap work by renaming.
fs::path with_suffix(const fs::path& p, const char* suffix) {
  fs::path out = p;
  out += suffix;
  return out;
}

// With no total timeout, a transfer is limited only by the stall time. The manifest request passes
// 10 s, and the package download passes none because its duration depends on size and connection.
http::Client make_client(const UpdateSource& source,
                         std::optional<std::chrono::milliseconds> total_timeout) {
  http::ClientOptions options;
  options.user_agent = user_agent();
  options.total_timeout = total_timeout;
  options.stall_time = source.stall_time;
  options.ca_file = source.ca_file;
  options.loopback = source.loopback;
  return http::Client(std::move(options));
}

// The checks of the downloaded file, first failure wins.
base::Status verify_package(const LauncherUpdateInfo& update, std::uint64_t received,
                            const crypto::Digest& digest) {
  // A published size of 0 means not given and skips this check. With 1000 published, 999 bytes on
  // disk are refused before the digest is compared.
  if (update.size != 0 && received != update.size)
    return base::fail("tamanho inesperado (" + std::to_string(received) + " bytes, esperado " +
                      std::to_string(update.size) + ")");
  if (!crypto::digest_text_equal(base::encoding::to_hex(digest), base::text::trim(update.sha256)))
    return base::fail(std::string(kHashMismatch));
  // Platform and version go in along with the digest, so the signature is judged for this release
  // on this platform and not for the bytes alone.
  return crypto::verify_signature(crypto::launcher_update_label(),
                                  {update.platform, update.version}, digest, update.signature);
}

// The error_code overload reports failure without throwing, and a missing file is no error, so
// this can be called whether or not the file exists.
void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

}  // namespace

std::string user_agent() { return std::string(user_agents::kUpdater); }

bool update_in_progress() { return busy.load(); }

base::Result<std::optional<LauncherUpdateInfo>> judge_manifest(std::string_view body,
                                                               std::string_view running_version) {
  auto manifest = base::json::read<LauncherVersionManifest>(body);
  if (!manifest) return base::fail(std::string(kReadManifestError), manifest.error());
  const std::string published = strip_lower_v(manifest->version);
  // An equal version is not older, so running "1.4.0" against a published "v1.4.0" yields no
  // update. This comes before the entry checks, so an incomplete entry for a version that is not
  // newer raises no error.
  if (!content::version_is_older(running_version, published))
    return std::optional<LauncherUpdateInfo>();
  const auto& entry = manifest->linux_x86_64;
  // Ties the manifest member read above to the platform key that is copied into the update and
  // later used in the signature check; changing one without the other stops the build.
  static_assert(std::string_view(platform::keys::kLauncherUpdate) == "linux_x86_64");
  if (!entry) return std::optional<LauncherUpdateInfo>();
  if (!entry->sha256 || !entry->signature)
    return base::fail(
        "A versão " + published +
        " publicada não possui assinatura digital; atualização ignorada por segurança");
  if (!entry->url.starts_with("https://")) return base::fail(std::string(kInsecureUrlError));
  return std::optional<LauncherUpdateInfo>(
      LauncherUpdateInfo{published, entry->url, platform::keys::kLauncherUpdate, *entry->sha256,
                         *entry->signature, entry->size});
}

base::Result<std::optional<LauncherUpdateInfo>> fetch_manifest(const UpdateSource& source) {
  if (run_profile::active()) return std::optional<LauncherUpdateInfo>();
  auto client =
      make_client(source, std::chrono::duration_cast<std::chrono::milliseconds>(kManifestTimeout));
  auto response = client.get(source.base_url + std::string(kManifestPath));
  // Transport errors are passed on unchanged; the cases below add their own text because a
  // response did arrive.
  if (!response) return std::unexpected(response.error());
  if (response->status == 404) return std::optional<LauncherUpdateInfo>();
  if (!response->success())
    return base::fail("Servidor de atualização retornou status " +
                      std::to_string(response->status));
  if (!response->body) return base::fail(std::string(kReadManifestError), response->body.error());
  return judge_manifest(*response->body, kVersion);
}

namespace {

// The file an update replaces and the two files beside it.
struct UpdatePaths {
  fs::path target;    // the executable replaced
  fs::path new_path;  // "<target>.new": the download
  fs::path old_path;  // "<target>.old": the previous executable once swapped
};

// The package as it lies on disk.
struct Package {
  std::uint64_t size = 0;
  crypto::Digest digest{};
};

// An explicit target in the source wins, otherwise the launcher's own path is used. Both side
// files derive from that target, so they follow it wherever it lies.
base::Result<UpdatePaths> update_paths(const UpdateSource& source) {
  fs::path target;
  if (source.target) {
    target = *source.target;
  } else if (auto exe = platform::executable::launcher()) {
    target = *exe;
  } else {
    return base::fail(std::string(kExecutablePathError), exe.error());
  }
  return UpdatePaths{target, with_suffix(target, ".new"), with_suffix(target, ".old")};
}

// Streams the package into `file`: done, stopped through `control`, or failed. On any ending
// but done the caller discards the file.
job::JobOutcome download(http::Client& client, const LauncherUpdateInfo& update,
                         const ProgressCallback& progress, const job::JobControl& control,
                         platform::atomic_file::ExclusiveFile& file) {
  std::uint64_t received = 0;
  std::optional<std::uint64_t> announced;
  // The sink can only answer true or false, so the reason for a failed write is kept here until
  // the transfer has ended.
  std::optional<base::Error> write_error;
  job::Throttle throttle(std::chrono::milliseconds(40));
  http::Request request;
  request.url = update.url;
  // The package streams to disk, so its size is not bounded by memory; the manifest, held in
  // memory, keeps the client's limit.
  request.max_body_bytes = 1ull << 40;
  request.progress = [&](const http::Progress& p) {
    // Overwritten only when a size is given, so a progress call without one keeps the size
    // announced earlier.
    if (p.expected) announced = p.expected;
    return !control.stop_requested();
  };
  request.sink = [&](std::string_view chunk) {
    if (control.stop_requested()) return false;
    auto bytes = crypto::as_bytes(chunk);
    if (auto ok = file.write(bytes); !ok) {
      write_error = ok.error();
      return false;
    }
    received += chunk.size();
    // The size announced by the server takes precedence over the published one. With a total of
    // 1000 and chunks of 600 and 400, the second chunk makes received >= total true, which marks
    // the final report for the throttle. If neither size is known, total is 0 and nothing is
    // reported.
    const std::uint64_t total = announced.value_or(update.size);
    if (total != 0 && progress && throttle.due(received >= total))
      progress(job::JobProgress{job::JobPhase::downloading, received, total, {}});
    return true;
  };

  auto response = client.send(std::move(request));
  // Checked before the response, because a stop makes the callbacks abort the transfer and the
  // result would otherwise be reported as a download failure.
  if (control.stop_requested()) return job::JobOutcome::stopped(control);
  if (!response)
    return job::JobOutcome::failed(base::Error(std::string(kDownloadError), response.error()));
  if (!response->success())
    return job::JobOutcome::failed(base::Error("Erro HTTP " + std::to_string(response->status) +
                                               " ao baixar atualização do launcher"));
  // Looked at before the body error, so a full disk or similar is reported with its own cause and
  // not as a problem receiving data.
  if (write_error) return job::JobOutcome::failed(*write_error);
  if (!response->body)
    return job::JobOutcome::failed(base::Error(std::string(kReceiveError), response->body.error()));
  return job::JobOutcome::done();
}

// Flushes the file, gives it the target's mode, and hashes exactly what is on disk.
base::Result<Package> seal(platform::atomic_file::ExclusiveFile& file, const fs::path& target) {
  // Read from the target while it is still in place, so sealing has to come before the swap.
  auto mode = platform::atomic_file::file_mode(target);
  base::Status prepared = file.sync();
  // The file was created with 0600, which cannot be executed; 0755 stands in when the target's
  // mode cannot be read.
  if (prepared) prepared = file.set_mode(mode ? *mode : 0755);
  crypto::Sha256 sha;
  std::uint64_t on_disk = 0;
  // Size and digest both come from reading the file back, not from counting chunks on arrival, so
  // verification covers what was really written. Each step runs only if the previous one
  // succeeded.
  if (prepared)
    prepared = file.read_back([&](std::span<const std::uint8_t> bytes) {
      sha.update(bytes);
      on_disk += bytes.size();
    });
  if (!prepared) return base::fail(std::string(kCreateTempError), prepared.error());
  return Package{on_disk, sha.finish()};
}

// Moves the target to ".old" and the new file in its place; when the second move fails the
// target goes back.
base::Status swap_in(const UpdatePaths& paths) {
  remove_quietly(paths.old_path);
  std::error_code ec;
  // Between this rename and the next there is no file at the target path. A failure here leaves
  // the target where it was.
  fs::rename(paths.target, paths.old_path, ec);
  if (ec)
    return base::fail("Falha ao mover executável atual (" + paths.target.string() + ") para " +
                          paths.old_path.string(),
                      ec.message());
  fs::rename(paths.new_path, paths.target, ec);
  if (ec) {
    // A separate code receives the result of moving back, so ec still holds the cause of the
    // failed activation for the message.
    std::error_code ignored;
    fs::rename(paths.old_path, paths.target, ignored);
    return base::fail(std::string(kActivateError) + ec.message());
  }
  return {};
}

// Starts the new launcher; if it cannot start, the previous one goes back in place.
base::Status restart(const UpdatePaths& paths, std::span<const std::string> extra_args) {
  std::vector<std::string> args{"--updated"};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  if (auto started = platform::executable::start_detached(paths.target, args); !started) {
    std::error_code restore;
    // Renaming over the target replaces the new executable that did not start. If this fails too,
    // it is only logged and the caller still gets the start error.
    fs::rename(paths.old_path, paths.target, restore);
    if (restore)
      kLog.error("Could not restore the previous launcher", {{"error", restore.message()}});
    return base::fail(std::string(kRestartError), started.error());
  }
  return {};
}

}  // namespace

job::JobOutcome download_and_apply(const LauncherUpdateInfo& update,
                                   const ProgressCallback& progress,
                                   std::span<const std::string> extra_args,
                                   const UpdateSource& source, const job::JobControl& control) {
  // Taken before any path is worked out or file removed, so a refused second call cannot delete
  // the ".new" file the first one is writing.
  BusyGuard guard;
  if (!guard.owned()) return job::JobOutcome::failed(base::Error(std::string(kBusyError)));
  auto paths = update_paths(source);
  if (!paths) return job::JobOutcome::failed(paths.error());

  // The request, and the new file created by us alone (a leftover of an earlier run goes).
  auto client = make_client(source, std::nullopt);
  remove_quietly(paths->new_path);
  auto file = platform::atomic_file::ExclusiveFile::create(paths->new_path, 0600);
  if (!file)
    return job::JobOutcome::failed(base::Error(std::string(kCreateTempError), file.error()));

  job::JobOutcome downloaded = download(client, update, progress, control, *file);
  if (!downloaded) {
    // From here until the swap, each failing or stopped exit removes the ".new" file, so no
    // unverified package stays beside the target.
    file->close();
    remove_quietly(paths->new_path);
    return downloaded;
  }
  // The handle stays open through sealing because flush, mode and read-back all work on it; it is
  // closed before the file is verified, moved and started.
  auto package = seal(*file, paths->target);
  file->close();
  if (!package) {
    remove_quietly(paths->new_path);
    return job::JobOutcome::failed(package.error());
  }

  if (auto ok = verify_package(update, package->size, package->digest); !ok) {
    remove_quietly(paths->new_path);
    kLog.error("Launcher update rejected: " + ok.error().chain(), {{"version", update.version}});
    return job::JobOutcome::failed(base::Error(std::string(kRejectedError) + ok.error().chain()));
  }
  kLog.info("Launcher update signature verified.", {{"version", update.version}});

  // A stop up to here changes nothing on disk.
  if (control.stop_requested()) {
    remove_quietly(paths->new_path);
    return job::JobOutcome::stopped(control);
  }
  if (auto swapped = swap_in(*paths); !swapped) return job::JobOutcome::failed(swapped.error());

  // Stopped after the swap: the new executable stays for the next start, nothing restarts.
  if (control.stop_requested()) {
    kLog.info("Launcher update installed; restart left to the next start",
              {{"version", update.version}});
    return job::JobOutcome::stopped(control);
  }
  return job::JobOutcome::of(restart(*paths, extra_args));
}

void remove_previous_executable() {
  // The file an update replaced: the AppImage when this process runs from one, as in
  // download_and_apply.
  auto exe = platform::executable::launcher();
  if (!exe) return;
  remove_quietly(with_suffix(*exe, ".old"));
}

}  // namespace halvolauncher::core::self_update
