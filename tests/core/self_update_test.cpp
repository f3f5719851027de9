// The launcher's self-update against the local backend over TLS: the manifest rules, then the
// download, verification and swap for every fault switch and for success (the swapped-in file
// is a tiny program that records how it was started).
#include "core/self_update.h"

#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/content_crypto/signature.h"
#include "support/child.h"
#include "support/devserver.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
namespace updater = halvolauncher::core::self_update;
using halvotest::ScopedEnv;
using namespace std::chrono_literals;

namespace {

TEST(UpdateManifest, Judging) {
  const std::string entry =
      R"({"url": "https://h/p", "size": 5, "sha256": "AB", "signature": "c2ln"})";
  struct Case {
    std::string body;
    std::optional<std::string> version;  // found update's version; none = no update
    std::string error;                   // expected outer message when it fails
  };
  const Case cases[] = {
      {R"({"version": "v0.3.20", "linux_x86_64": )" + entry + "}", "0.3.20", ""},
      {R"({"version": "vv0.3.20", "linux_x86_64": )" + entry + "}", "0.3.20", ""},
      {R"({"version": "V0.3.20", "linux_x86_64": )" + entry + "}", "V0.3.20", ""},
      {R"({"version": "0.3.20-beta", "linux_x86_64": )" + entry + ", \"other\": [1, {}]}",
       "0.3.20-beta", ""},
      {R"(["0.3.20", null, )" + entry + "]", "0.3.20", ""},  // array form
      {R"({"version": "0.3.19", "linux_x86_64": {"url": "http://h/p"}})", std::nullopt, ""},
      {R"({"version": "0.3.19.1", "linux_x86_64": )" + entry + "}", std::nullopt, ""},
      {R"({"version": "0.3.18", "linux_x86_64": )" + entry + "}", std::nullopt, ""},
      {R"({"version": "garbage", "linux_x86_64": )" + entry + "}", std::nullopt, ""},
      {R"({"version": "0.3.20", "windows_x86_64": )" + entry + R"(, "macos_arm64": )" + entry + "}",
       std::nullopt, ""},
      {R"({"version": "0.3.20", "linux_x86_64": {"url": "https://h/p", "sha256": "ab", "signature": null}})",
       std::nullopt,
       "A versão 0.3.20 publicada não possui assinatura digital; atualização ignorada por "
       "segurança"},
      {R"({"version": "0.3.20", "linux_x86_64": {"url": "http://h/p"}})", std::nullopt,
       "A versão 0.3.20 publicada não possui assinatura digital; atualização ignorada por "
       "segurança"},
      {R"({"version": "0.3.20", "linux_x86_64": {"url": "HTTPS://h/p", "sha256": "ab", "signature": "s"}})",
       std::nullopt, std::string(updater::kInsecureUrlError)},
      {R"({"version": "0.3.20", "linux_x86_64": {"url": "http://h/p", "sha256": "ab", "signature": "s"}})",
       std::nullopt, std::string(updater::kInsecureUrlError)},
      {R"({"version": "0.3.20", "linux_x86_64": {"url": "https://h", "size": null, "sha256": "a", "signature": "s"}})",
       std::nullopt, std::string(updater::kReadManifestError)},
      {R"({"version": "0.3.20", "version": "0.3.21"})", std::nullopt,
       std::string(updater::kReadManifestError)},
      {R"([])", std::nullopt, std::string(updater::kReadManifestError)},
      {R"({"linux_x86_64": null})", std::nullopt, std::string(updater::kReadManifestError)},
      {R"({"version": "0.3.20"} x)", std::nullopt, std::string(updater::kReadManifestError)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto r = updater::judge_manifest(c.body, "0.3.19");
    if (!c.error.empty()) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().message(), c.error);
      continue;
    }
    ASSERT_TRUE(r) << r.error().chain();
    ASSERT_EQ(r->has_value(), c.version.has_value());
    if (c.version) {
      EXPECT_EQ((*r)->version, *c.version);
      EXPECT_EQ((*r)->platform, "linux_x86_64");
      EXPECT_EQ((*r)->url, "https://h/p");
      EXPECT_EQ((*r)->size, 5u);
    }
  }
  auto empty = updater::judge_manifest("[]", "0.3.19");
  EXPECT_NE(empty.error().chain().find("struct LauncherVersionManifest with 4 elements"),
            std::string::npos)
      << empty.error().chain();
}

class Update : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<halvotest::DevServer>(halvotest::DevServerOptions{
        .data_dir = halvotest::demo_data_dir(), .tls = true, .extra_args = {}});
    source_.base_url = server_->base_url();
    source_.ca_file = server_->ca_file();
    source_.loopback = true;
    source_.stall_time = 1s;
    source_.target = target_;
    halvotest::write_file(target_, "#!/bin/sh\necho previous launcher\n");
    fs::permissions(target_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  }

  void publish(const std::string& version, const std::string& fault, const fs::path& package = {}) {
    nlohmann::json body{{"version", version},
                        {"package_file", (package.empty() ? stub_ : package).string()},
                        {"fault", fault}};
    auto r = server_->call("POST", "/__devserver/launcher-release", body.dump());
    ASSERT_EQ(r.status, 204) << r.body;
  }

  updater::LauncherUpdateInfo found() {
    auto r = updater::fetch_manifest(source_);
    EXPECT_TRUE(r) << r.error().chain();
    EXPECT_TRUE(r && r->has_value());
    return r && *r ? **r : updater::LauncherUpdateInfo{};
  }

  halvolauncher::base::Status apply(const updater::LauncherUpdateInfo& info,
                                    std::vector<std::string> extra = {}) {
    return updater::download_and_apply(
               info,
               [&](const halvolauncher::core::job::JobProgress& p) {
                 EXPECT_EQ(p.phase, halvolauncher::core::job::JobPhase::downloading);
                 progress_.emplace_back(p.done, p.total);
               },
               extra, source_)
        .status();
  }

  // The target untouched and nothing left beside it.
  void expect_untouched() {
    EXPECT_EQ(halvotest::read_file(target_), "#!/bin/sh\necho previous launcher\n");
    EXPECT_FALSE(fs::exists(tmp_ / "halvolauncher.new"));
    EXPECT_FALSE(fs::exists(tmp_ / "halvolauncher.old"));
  }

  halvotest::TempDir tmp_;
  const fs::path target_ = tmp_ / "halvolauncher";
  const fs::path stub_ = fs::path(HALVO_BIN_DIR) / "update_stub";
  const fs::path stub_out_ = tmp_ / "stub-runs.txt";
  ScopedEnv stub_env_{"HALVO_UPDATE_STUB_OUT", stub_out_.c_str()};
  ScopedEnv profile_{"HALVOLAUNCHER_PROFILE", nullptr};
  std::unique_ptr<halvotest::DevServer> server_;
  updater::UpdateSource source_;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> progress_;
};

TEST_F(Update, SuccessSwapsRunsTheNewLauncherAndKeepsTheOldAside) {
  publish("0.3.20", "none");
  const std::string package = halvotest::read_file(stub_);
  auto info = found();
  EXPECT_EQ(info.version, "0.3.20");
  EXPECT_EQ(info.platform, "linux_x86_64");
  EXPECT_EQ(info.size, package.size());
  EXPECT_TRUE(info.url.starts_with("https://127.0.0.1:"));

  halvotest::write_file(tmp_ / "halvolauncher.old", "left from an earlier update");
  halvotest::write_file(tmp_ / "halvolauncher.new", "left from an interrupted download");
  halvotest::LogCapture log;
  auto ok = apply(info, {"--silent"});
  ASSERT_TRUE(ok) << ok.error().chain();

  EXPECT_EQ(halvotest::read_file(target_), package);
  EXPECT_EQ(halvotest::read_file(tmp_ / "halvolauncher.old"),
            "#!/bin/sh\necho previous launcher\n");
  EXPECT_FALSE(fs::exists(tmp_ / "halvolauncher.new"));
  struct stat st {};
  stat(target_.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0750u);  // the mode of the executable it replaced
  EXPECT_TRUE(halvotest::wait_until([&] { return !halvotest::read_file(stub_out_).empty(); }, 5s));
  EXPECT_EQ(halvotest::read_file(stub_out_), "--updated --silent\n");

  ASSERT_FALSE(progress_.empty());
  EXPECT_EQ(progress_.back(),
            std::make_pair(std::uint64_t(package.size()), std::uint64_t(package.size())));
  EXPECT_EQ(
      log.count(
          "halvolauncher::core::updater: Launcher update signature verified. version=\"0.3.20\""),
      1);

  // The requests carried the launcher's user agent.
  for (const auto& r : server_->requests())
    EXPECT_EQ(r["headers"].value("user-agent", ""), "Halvolauncher/0.3.19") << r.dump();
}

TEST_F(Update, ChecksRefuseBadPackagesAndLeaveTheLauncherAlone) {
  struct Case {
    const char* fault;
    std::string error;
  };
  const std::string size = std::to_string(fs::file_size(stub_));
  const Case cases[] = {
      {"bad_size", std::string(updater::kRejectedError) + "tamanho inesperado (" + size +
                       " bytes, esperado " + std::to_string(std::stoull(size) + 1) + ")"},
      {"bad_hash", std::string(updater::kRejectedError) + std::string(updater::kHashMismatch)},
      {"bad_signature", std::string(updater::kRejectedError) +
                            std::string(halvolauncher::core::content_crypto::kBadSignature)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    publish("0.3.20", c.fault);
    halvotest::LogCapture log;
    auto r = apply(found());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), c.error);
    expect_untouched();
    EXPECT_EQ(log.count("halvolauncher::core::updater: Launcher update rejected: "), 1);
  }
  EXPECT_TRUE(halvotest::read_file(stub_out_).empty());  // nothing was started
}

// The package arrives with a Content-Length one byte longer than the manifest's size (the
// server appends a byte): refused, the launcher left alone.
TEST_F(Update, AnAnnouncedLengthOtherThanThePublishedSizeIsRefused) {
  publish("0.3.20", "none");
  const auto size = fs::file_size(stub_);
  server_->add_fault({{"path", "/launcher/packages/*"}, {"trailing", "x"}});
  auto r = apply(found());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), std::string(updater::kRejectedError) + "tamanho inesperado (" +
                                     std::to_string(size + 1) + " bytes, esperado " +
                                     std::to_string(size) + ")");
  expect_untouched();
  ASSERT_FALSE(progress_.empty());
  EXPECT_EQ(progress_.back().second, size + 1);  // the announced length, not the published one
  EXPECT_TRUE(halvotest::read_file(stub_out_).empty());
}

// The new file's name is unlinked while it downloads (the open file still receives and hashes
// the package), so moving it into place fails for real, as root too: the previous executable
// goes back to the target's name.
TEST_F(Update, AFailedMoveIntoPlaceRestoresThePreviousExecutable) {
  publish("0.3.20", "none");
  auto info = found();
  bool unlinked = false;
  auto r = updater::download_and_apply(
               info,
               [&](const halvolauncher::core::job::JobProgress&) {
                 if (!unlinked) unlinked = fs::remove(tmp_ / "halvolauncher.new");
               },
               {}, source_)
               .status();
  ASSERT_TRUE(unlinked);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message().starts_with(updater::kActivateError)) << r.error().message();
  expect_untouched();
  EXPECT_TRUE(halvotest::read_file(stub_out_).empty());
}

TEST_F(Update, ManifestFaults) {
  auto none = updater::fetch_manifest(source_);  // nothing published: 404
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
  publish("0.3.20", "missing");
  EXPECT_FALSE(updater::fetch_manifest(source_).value().has_value());
  publish("0.3.19", "none");  // not newer
  EXPECT_FALSE(updater::fetch_manifest(source_).value().has_value());

  publish("0.3.20", "unsigned");
  auto unsigned_release = updater::fetch_manifest(source_);
  ASSERT_FALSE(unsigned_release);
  EXPECT_EQ(unsigned_release.error().message(),
            "A versão 0.3.20 publicada não possui assinatura digital; atualização ignorada por "
            "segurança");
  publish("0.3.20", "http_url");
  auto plain = updater::fetch_manifest(source_);
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error().message(), updater::kInsecureUrlError);

  server_->add_fault({{"path", "/launcher/version.json"}, {"status", 403}, {"times", 1}});
  auto forbidden = updater::fetch_manifest(source_);
  ASSERT_FALSE(forbidden);
  EXPECT_EQ(forbidden.error().message(), "Servidor de atualização retornou status 403");
  server_->add_fault(
      {{"path", "/launcher/version.json"}, {"body", "{\"version\": 1}"}, {"times", 1}});
  EXPECT_EQ(updater::fetch_manifest(source_).error().message(), updater::kReadManifestError);
}

TEST_F(Update, MissingPackageAndStalledBody) {
  publish("0.3.20", "none");
  auto info = found();
  server_->call("DELETE", "/__devserver/launcher-release");
  auto missing = apply(info);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "Erro HTTP 404 ao baixar atualização do launcher");
  expect_untouched();

  publish("0.3.20", "stall");
  info = found();
  std::optional<halvolauncher::base::Status> first;
  std::thread worker([&] { first = apply(info); });
  ASSERT_TRUE(halvotest::wait_until([] { return updater::update_in_progress(); }, 5s));
  // One update at a time: a second start while the first runs is refused at once.
  auto second = updater::download_and_apply(info, {}, {}, source_).status();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message(), updater::kBusyError);
  worker.join();  // the stall time-out ends the first one
  ASSERT_TRUE(first && !*first);
  EXPECT_EQ(first->error().message(), updater::kReceiveError);
  expect_untouched();
  EXPECT_FALSE(updater::update_in_progress());
}

TEST_F(Update, StopDuringTheDownloadEndsWithItsEndingAndLeavesTheTarget) {
  namespace job = halvolauncher::core::job;
  publish("0.3.20", "stall");
  auto info = found();
  source_.stall_time = 60s;  // only the stop can end the transfer
  struct Case {
    bool pause;
    job::JobEnd end;
    std::string_view text;
  };
  for (const auto& c : {Case{true, job::JobEnd::paused, job::kPausedText},
                        Case{false, job::JobEnd::cancelled, job::kCancelledText}}) {
    job::JobControl control;
    std::optional<job::JobOutcome> outcome;
    std::thread worker(
        [&] { outcome = updater::download_and_apply(info, {}, {}, source_, control); });
    ASSERT_TRUE(halvotest::wait_until([] { return updater::update_in_progress(); }, 5s));
    if (c.pause)
      control.pause();
    else
      control.cancel();
    worker.join();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->end, c.end);
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->message(), c.text);
    expect_untouched();
    EXPECT_FALSE(updater::update_in_progress());
  }
}

// A stop that arrives with the last bytes, when the package is whole on disk, still ends as a
// stop: the ".new" file goes, the target stays and nothing starts.
TEST_F(Update, StopWithTheLastBytesChangesNothing) {
  namespace job = halvolauncher::core::job;
  publish("0.3.20", "none");
  auto info = found();
  job::JobControl control;
  auto outcome = updater::download_and_apply(
      info,
      [&](const job::JobProgress& p) {
        if (p.done == p.total) control.cancel();
      },
      {}, source_, control);
  EXPECT_EQ(outcome.end, job::JobEnd::cancelled);
  expect_untouched();
  EXPECT_TRUE(halvotest::read_file(stub_out_).empty());
}

TEST_F(Update, ANewLauncherThatCannotStartIsReplacedByThePreviousOne) {
  auto not_a_program = tmp_ / "not-a-program";
  halvotest::write_file(not_a_program, "this is not an executable format");
  publish("0.3.20", "none", not_a_program);
  auto r = apply(found());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), updater::kRestartError);
  expect_untouched();
}

// The next start removes the ".old" file of the file the update replaced: the running
// executable's, or the AppImage's when the process runs from one.
TEST(PreviousExecutable, TheReplacedFilesOldCopyGoes) {
  halvotest::TempDir tmp;
  const auto image = tmp / "HalvoLauncher.AppImage";
  halvotest::write_file(image, "image");
  halvotest::write_file(tmp / "HalvoLauncher.AppImage.old", "previous image");
  ScopedEnv appimage("APPIMAGE", image.c_str());
  ScopedEnv appdir("APPDIR", fs::read_symlink("/proc/self/exe").parent_path().c_str());
  updater::remove_previous_executable();
  EXPECT_FALSE(fs::exists(tmp / "HalvoLauncher.AppImage.old"));
  EXPECT_TRUE(fs::exists(image));
}

}  // namespace

namespace {

// With a side-by-side profile nothing is fetched. The profile is decided once per process, so
// the check runs in a fresh process of this test program (the child part below).
TEST(UpdateProfile, NothingIsFetchedWithAProfile) {
  auto self = fs::read_symlink("/proc/self/exe");
  auto r = halvotest::run_program(self, {"--gtest_filter=UpdateProfileChild.*"},
                                  {"HALVOLAUNCHER_PROFILE=perfil2", "HALVO_PROFILE_CHILD=1"}, 20s);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("[  PASSED  ] 1 test"), std::string::npos) << r.output;
}

TEST(UpdateProfileChild, ReturnsNoUpdateWithoutARequest) {
  if (!std::getenv("HALVO_PROFILE_CHILD"))
    GTEST_SKIP() << "runs only as the child of UpdateProfile";
  updater::UpdateSource nowhere;
  nowhere.base_url = "http://127.0.0.1:1";  // would fail if anything were fetched
  auto r = updater::fetch_manifest(nowhere);
  ASSERT_TRUE(r) << r.error().chain();
  EXPECT_FALSE(r->has_value());
}

}  // namespace
