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

std::atomic<bool> busy{false};

class BusyGuard {
 public:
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

std::string strip_lower_v(std::string_view version) {
  while (version.starts_with('v')) version.remove_prefix(1);
  return std::string(version);
}

fs::path with_suffix(const fs::path& p, const char* suffix) {
  fs::path out = p;
  out += suffix;
  return out;
}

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
  if (update.size != 0 && received != update.size)
    return base::fail("tamanho inesperado (" + std::to_string(received) + " bytes, esperado " +
                      std::to_string(update.size) + ")");
  if (!crypto::digest_text_equal(base::encoding::to_hex(digest), base::text::trim(update.sha256)))
    return base::fail(std::string(kHashMismatch));
  return crypto::verify_signature(crypto::launcher_update_label(),
                                  {update.platform, update.version}, digest, update.signature);
}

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
  if (!content::version_is_older(running_version, published))
    return std::optional<LauncherUpdateInfo>();
  const auto& entry = manifest->linux_x86_64;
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
  if (!response) return std::unexpected(response.error());
  if (response->status == 404) return std::optional<LauncherUpdateInfo>();
  if (!response->success())
    return base::fail("Servidor de atualização retornou status " +
                      std::to_string(response->status));
  if (!response->body) return base::fail(std::string(kReadManifestError), response->body.error());
  return judge_manifest(*response->body, kVersion);
}

namespace {

base::Status download_and_apply_status(const LauncherUpdateInfo& update,
                                       const ProgressCallback& progress,
                                       std::span<const std::string> extra_args,
                                       const UpdateSource& source, const job::JobControl& control,
                                       bool& stopped) {
  BusyGuard guard;
  if (!guard.owned()) return base::fail(std::string(kBusyError));

  // Paths.
  fs::path target;
  if (source.target) {
    target = *source.target;
  } else if (auto exe = platform::executable::launcher()) {
    target = *exe;
  } else {
    return base::fail(std::string(kExecutablePathError), exe.error());
  }
  const fs::path new_path = with_suffix(target, ".new");
  const fs::path old_path = with_suffix(target, ".old");

  // The request, and the new file created by us alone (a leftover of an earlier run goes).
  auto client = make_client(source, std::nullopt);
  remove_quietly(new_path);
  auto file = platform::atomic_file::ExclusiveFile::create(new_path, 0600);
  if (!file) return base::fail(std::string(kCreateTempError), file.error());

  std::uint64_t received = 0;
  std::optional<std::uint64_t> announced;
  std::optional<base::Error> write_error;
  job::Throttle throttle(std::chrono::milliseconds(40));
  http::Request request;
  request.url = update.url;
  // The package streams to disk, so its size is not bounded by memory; the manifest, held in
  // memory, keeps the client's limit.
  request.max_body_bytes = 1ull << 40;
  request.progress = [&](const http::Progress& p) {
    if (p.expected) announced = p.expected;
    return !control.stop_requested();
  };
  request.sink = [&](std::string_view chunk) {
    if (control.stop_requested()) return false;
    auto bytes = crypto::as_bytes(chunk);
    if (auto ok = file->write(bytes); !ok) {
      write_error = ok.error();
      return false;
    }
    received += chunk.size();
    const std::uint64_t total = announced.value_or(update.size);
    if (total != 0 && progress && throttle.due(received >= total))
      progress(job::JobProgress{job::JobPhase::downloading, received, total, {}});
    return true;
  };

  auto discard = [&] {
    file->close();
    remove_quietly(new_path);
  };
  auto response = client.send(std::move(request));
  if (control.stop_requested()) {
    discard();
    stopped = true;
    return {};
  }
  if (!response) {
    discard();
    return base::fail(std::string(kDownloadError), response.error());
  }
  if (!response->success()) {
    discard();
    return base::fail("Erro HTTP " + std::to_string(response->status) +
                      " ao baixar atualização do launcher");
  }
  if (write_error) {
    discard();
    return base::fail(*write_error);
  }
  if (!response->body) {
    discard();
    return base::fail(std::string(kReceiveError), response->body.error());
  }

  // Flush, give it the target's mode, and hash exactly what is on disk.
  auto mode = platform::atomic_file::file_mode(target);
  base::Status prepared = file->sync();
  if (prepared) prepared = file->set_mode(mode ? *mode : 0755);
  crypto::Sha256 sha;
  std::uint64_t on_disk = 0;
  if (prepared)
    prepared = file->read_back([&](std::span<const std::uint8_t> bytes) {
      sha.update(bytes);
      on_disk += bytes.size();
    });
  file->close();
  if (!prepared) {
    remove_quietly(new_path);
    return base::fail(std::string(kCreateTempError), prepared.error());
  }

  // Checks.
  if (auto ok = verify_package(update, on_disk, sha.finish()); !ok) {
    remove_quietly(new_path);
    kLog.error("Launcher update rejected: " + ok.error().chain(), {{"version", update.version}});
    return base::fail(std::string(kRejectedError) + ok.error().chain());
  }
  kLog.info("Launcher update signature verified.", {{"version", update.version}});

  // A stop up to here changes nothing on disk.
  if (control.stop_requested()) {
    remove_quietly(new_path);
    stopped = true;
    return {};
  }

  // Swap.
  remove_quietly(old_path);
  std::error_code ec;
  fs::rename(target, old_path, ec);
  if (ec)
    return base::fail(
        "Falha ao mover executável atual (" + target.string() + ") para " + old_path.string(),
        ec.message());
  fs::rename(new_path, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::rename(old_path, target, ignored);
    return base::fail(std::string(kActivateError) + ec.message());
  }

  // Stopped after the swap: the new executable stays for the next start, nothing restarts.
  if (control.stop_requested()) {
    kLog.info("Launcher update installed; restart left to the next start",
              {{"version", update.version}});
    stopped = true;
    return {};
  }

  // Start the new launcher; if it cannot start, the previous one goes back in place.
  std::vector<std::string> args{"--updated"};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  if (auto started = platform::executable::start_detached(target, args); !started) {
    std::error_code restore;
    fs::rename(old_path, target, restore);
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
  bool stopped = false;
  auto s = download_and_apply_status(update, progress, extra_args, source, control, stopped);
  if (stopped) return job::JobOutcome::stopped(control);
  return job::JobOutcome::of(std::move(s));
}

void remove_previous_executable() {
  // The file an update replaced: the AppImage when this process runs from one, as in
  // download_and_apply.
  auto exe = platform::executable::launcher();
  if (!exe) return;
  remove_quietly(with_suffix(*exe, ".old"));
}

}  // namespace halvolauncher::core::self_update
