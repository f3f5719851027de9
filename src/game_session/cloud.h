#pragma once

// The session's two cloud-save steps: the download before play and the upload after it, with
// their log lines and notices. Both take their turn in the host's SyncGate. A game's upload is
// owed (core/cloud_sync/pending.h) from the start of its process until its commit, so that an
// upload that fails, or that a crash or a quit never let start, is made before that account's
// next launch of the game or at its next sign-in (the next start's included), under the same
// rules as any upload, and the user is told. Blocking.

#include <filesystem>
#include <optional>
#include <string>

#include "core/cloud_sync/gate.h"
#include "core/cloud_sync/pending.h"
#include "game_session/types.h"

namespace halvolauncher::game_session {

inline constexpr std::string_view kCloudNoticeTitle = "SAVES NA NUVEM";
inline constexpr std::string_view kCloudSyncingTitle = "Sincronizando saves na nuvem...";
inline constexpr std::string_view kConflictMessage =
    "Saves alterados em dois computadores: ficou a versão mais recente.";
inline constexpr std::string_view kConflictDetailPrefix = "A outra cópia foi guardada em ";
inline constexpr std::string_view kDownloadFailedMessage =
    "Não foi possível baixar seus saves da nuvem.";
inline constexpr std::string_view kDownloadFailedDetail =
    "O jogo vai abrir com os saves deste computador.";
inline constexpr std::string_view kUploadFailedMessage =
    "Não foi possível enviar seus saves para a nuvem.";
inline constexpr std::string_view kUploadFailedDetail =
    "Eles continuam neste computador e serão enviados na próxima sessão.";
inline constexpr std::string_view kPendingSentMessage =
    "Os saves que estavam pendentes foram enviados para a nuvem.";
inline constexpr std::string_view kPendingSentKeptDetail =
    "Foram enviados os saves guardados no fim da última partida desta conta.";
inline constexpr std::string_view kNotProtectedMessage =
    "Não foi possível proteger os saves deste jogo.";
inline constexpr std::string_view kNotProtectedDetail =
    "Se o envio para a nuvem não acontecer agora, os saves desta partida podem se perder.";

// Posts a cloud notice (kind "system", icon "☁") through the host.
void post_cloud_notice(const SessionHost& host, std::string_view title, std::string_view message,
                       std::string_view detail);

// Waits for earlier syncs of the game, then makes the account's pending upload of it, if any,
// then downloads; never fails the launch.
void download_cloud_saves(const Host& host, const SessionAccount& account,
                          const core::GameId& game_id, const std::filesystem::path& install_dir);

// Runs in `place` (reserved when the game ended): waits for its turn, keeps the files the game's
// cloud rules name as they are now for the owed upload (kNotProtectedMessage when it cannot),
// then uploads them (the game's start recorded it as owed). A failure keeps it owed and shows
// kUploadFailedMessage; a success clears it, with kPendingSentMessage when it was owed before this
// session (`owed_before`).
void upload_cloud_saves(const Host& host, const SessionAccount& account,
                        const core::GameId& game_id, const std::filesystem::path& install_dir,
                        core::cloud_sync::SyncGate::Place place, bool owed_before = false);

// After the account signed in: each game it owes an upload of, one after the other, in its
// game's turn; a game that runs now (this launcher's, or one an earlier launcher left running:
// its record names its process, which still runs) is left to its own upload after play. A
// record whose process has ended without a launcher seeing it has its saves kept first, as at
// a game's end.
void upload_pending_saves(const Host& host, const SessionAccount& account);

// Whether the process an owed record names still runs (the same pid with the same start token).
bool owed_process_runs(const core::cloud_sync::OwedProcess& process);

// The end of a game that an earlier launcher left running, once its process has ended: in
// `place`, its saves kept as they are now and its record left naming no process, as at any
// game's end; then uploaded under `account` when given (the owing account is the one signed in
// now), else at that account's next sign-in.
void end_left_running(const Host& host, const std::string& user_id, const core::GameId& game_id,
                      const std::filesystem::path& install_dir,
                      core::cloud_sync::SyncGate::Place place,
                      const std::optional<SessionAccount>& account);

}  // namespace halvolauncher::game_session
