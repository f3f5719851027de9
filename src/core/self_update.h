#pragma once

// The launcher's self-update: the signed version manifest "launcher/version.json", the check
// that judges it, and the download, verification and swap of the new executable.
//
// A check changes nothing on disk. An update downloads "<target>.new" (created exclusively,
// hashed as it streams, flushed and given the target's mode), checks the size, the SHA-256 and
// the Ed25519 signature of that very file, moves the target to "<target>.old", moves the new
// file in and starts it with "--updated"; the next start deletes the ".old" file. If the new
// launcher cannot be started the previous executable is moved back.
//
// Threads: every call blocks (network, disk); run them on the blocking pool. One update at a
// time per process: a second download_and_apply while one runs fails at once.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "core/job.h"

namespace halvolauncher::core::self_update {

// The publisher's update endpoint (a deployment value, on the content storage host).
inline constexpr std::string_view kUpdateBase = "https://content.halvo.games";
inline constexpr std::string_view kManifestPath = "/launcher/version.json";
inline constexpr std::chrono::seconds kManifestTimeout{10};
// User agent of the manifest request and the package download: "Halvolauncher/<version>".
std::string user_agent();

// Error texts (outer messages).
inline constexpr std::string_view kReadManifestError = "Falha ao ler version.json do launcher";
inline constexpr std::string_view kInsecureUrlError = "URL de atualização insegura (não HTTPS)";
inline constexpr std::string_view kExecutablePathError =
    "Não foi possível identificar o caminho do executável atual";
inline constexpr std::string_view kDownloadError = "Erro ao baixar atualização do launcher";
inline constexpr std::string_view kCreateTempError =
    "Falha ao criar arquivo temporário da atualização";
inline constexpr std::string_view kReceiveError = "Erro ao receber dados da atualização";
inline constexpr std::string_view kRejectedError =
    "Atualização rejeitada por falha de verificação de segurança: ";
inline constexpr std::string_view kHashMismatch = "hash SHA-256 não confere";
inline constexpr std::string_view kActivateError = "Falha ao ativar novo executável do launcher: ";
inline constexpr std::string_view kRestartError = "Falha ao reiniciar o launcher atualizado";
inline constexpr std::string_view kBusyError = "Uma atualização do launcher já está em andamento";

// One platform's package in the manifest.
struct LauncherPlatformUpdate {
  std::string url;
  std::uint64_t size = 0;  // 0 = not given
  std::optional<std::string> sha256;
  std::optional<std::string> signature;
  bool operator==(const LauncherPlatformUpdate&) const = default;
  static constexpr auto json_record() {
    using S = LauncherPlatformUpdate;
    namespace j = base::json;
    return j::record<S>("LauncherPlatformUpdate", j::field("url", &S::url),
                        j::field("size", &S::size).defaulted(), j::field("sha256", &S::sha256),
                        j::field("signature", &S::signature))
        .array_min(1);
  }
};

struct LauncherVersionManifest {
  std::string version;
  std::optional<LauncherPlatformUpdate> windows_x86_64;
  std::optional<LauncherPlatformUpdate> linux_x86_64;
  std::optional<LauncherPlatformUpdate> macos_arm64;
  bool operator==(const LauncherVersionManifest&) const = default;
  static constexpr auto json_record() {
    using S = LauncherVersionManifest;
    namespace j = base::json;
    return j::record<S>("LauncherVersionManifest", j::field("version", &S::version),
                        j::field("windows_x86_64", &S::windows_x86_64),
                        j::field("linux_x86_64", &S::linux_x86_64),
                        j::field("macos_arm64", &S::macos_arm64))
        .array_min(1);
  }
};

// A found update (a plain value, copied freely).
struct LauncherUpdateInfo {
  std::string version;   // published version, leading lower-case "v"s removed
  std::string url;       // begins with "https://"
  std::string platform;  // "linux_x86_64"
  std::string sha256;
  std::string signature;
  std::uint64_t size = 0;
  bool operator==(const LauncherUpdateInfo&) const = default;
};

// Where updates come from. The default is the publisher's; tests point it at the local backend.
struct UpdateSource {
  std::string base_url = std::string(kUpdateBase);
  std::optional<std::filesystem::path> ca_file;  // trusted CAs instead of the system's
  bool loopback = false;
  // A package download that moves less than 1 byte/s for this long fails.
  std::chrono::seconds stall_time{30};
  // The file to replace; none = the launcher's own executable (or the AppImage it runs from).
  std::optional<std::filesystem::path> target;
};

// Judges a manifest text for the running version: an update, none (not newer, no entry for
// this platform), or an error (unreadable, unsigned, not https).
base::Result<std::optional<LauncherUpdateInfo>> judge_manifest(std::string_view body,
                                                               std::string_view running_version);

// Fetches and judges the manifest. Nothing is fetched with a side-by-side profile active;
// 404 is "no update".
base::Result<std::optional<LauncherUpdateInfo>> fetch_manifest(const UpdateSource& source = {});

// "downloading" records (done: bytes received, total: the announced or published size); called
// from the downloading thread at most every 40 ms and once at the end, never when the total is
// unknown.
using ProgressCallback = job::ProgressFn;

// Downloads, verifies and installs the update, then starts the new launcher with "--updated"
// and `extra_args`. It does not end this process: on success the caller shuts down. A stop
// through `control` during the download or before the swap ends it paused or cancelled
// ("Download pausado pelo usuário", "Download cancelado pelo usuário"), removes the ".new" file
// and leaves the target untouched; a stop after the swap ends it the same way but keeps the new
// executable in place for the next start and starts nothing.
job::JobOutcome download_and_apply(const LauncherUpdateInfo& update,
                                   const ProgressCallback& progress,
                                   std::span<const std::string> extra_args,
                                   const UpdateSource& source = {},
                                   const job::JobControl& control = {});

// Whether a download_and_apply is running in this process (windows use it to refuse a second
// start before they begin).
bool update_in_progress();

// Deletes "<launcher executable>.old" left by a self-update (the AppImage's when this process
// runs from one, as the update replaced that file); every failure is ignored.
void remove_previous_executable();

}  // namespace halvolauncher::core::self_update
