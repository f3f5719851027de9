#pragma once

// The install job of one game: the planned files are staged and fetched into the staging folder
// (from the signed content API or the manifest's base URL, decrypted with the content key when
// the manifest is encrypted), then committed into the game folder, the files the manifest no
// longer lists are pruned and the installed marker is written. Pause keeps the staging folder
// for the next attempt; cancel deletes it. Blocking: runs on a thread of its own, never on the UI
// thread; progress is reported on the job's threads.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/content/records.h"
#include "core/downloader/plan.h"
#include "core/http.h"
#include "core/ids.h"
#include "core/installer/staging.h"
#include "core/job.h"
#include "core/logging/logging.h"
#include "core/runtime.h"

namespace halvolauncher::core::installer {

// What one install works on. The plan and the manifest are shared, never changed: the status
// check that made them, the owner's state and the job hold the same ones.
struct InstallRequest {
  GameId game_id;
  std::filesystem::path game_dir;
  std::filesystem::path staging_dir;
  std::shared_ptr<const std::vector<downloader::PlannedFile>> plan =
      std::make_shared<const std::vector<downloader::PlannedFile>>();
  std::shared_ptr<const content::GameManifest> manifest =
      std::make_shared<const content::GameManifest>();
  // The files come from the content API's signed URLs, else from the manifest's base URL.
  bool from_content_api = false;
  std::string api_url;
  std::string token;
  http::ClientOptions http;
};

// The refusal of a download that needs the backend while signed out.
inline constexpr std::string_view kSignInToDownload = "Faça login para baixar este jogo";

// Takes the staging folder's lock (kStagingLockName in it) before anything else touches the
// folder and holds it to the end, commit included: another process's job on the same folder
// ends failed with kStagingBusyText at once, having changed nothing there (a link at the lock's
// name fails it too, with the link's refusal). Ends done after the commit, prune and marker; paused
// (staging kept) or cancelled (staging deleted, after the fetch stopped writing; a cancel wins over
// a pause or a failure here) by `control`; failed with why: "Faça login para baixar este jogo"
// without a token for the content API or an encrypted manifest, the content key's failure, the
// engine's or the commit's error. `log` names the owner's log target.
job::JobOutcome run_install(runtime::Runtime& runtime, const InstallRequest& request,
                            const job::JobControl& control, const job::ProgressFn& progress,
                            const logging::Logger& log);

}  // namespace halvolauncher::core::installer
