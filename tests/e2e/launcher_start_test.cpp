// Starting the real launcher binary: it writes today's log file with the first line and the
// start line, and a SIGTERM ends it cleanly with status 0, also while a call of its background
// work still waits on the backend past the shut-down limit, and when what lies at its files'
// names is no file it may read.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>

#include "core/content/marker.h"
#include "core/content/records.h"
#include "core/library/library.h"
#include "platform/keys.h"
#include "support/child.h"
#include "support/devserver.h"
#include "support/file_kinds.h"
#include "support/temp_dir.h"
#include "support/window_driver.h"

namespace fs = std::filesystem;
namespace core = halvolauncher::core;
namespace platform = halvolauncher::platform;
using namespace std::chrono_literals;

namespace {

TEST(LauncherStart, WritesTodaysLogAndQuitsCleanlyOnSigterm) {
  halvotest::TempDir tmp;
  const fs::path logs = tmp / "logs";
  const fs::path binary = fs::path(HALVO_BIN_DIR) / "halvolauncher";
  ASSERT_TRUE(fs::exists(binary)) << binary;

  halvotest::ScopedEnv logs_env("HALVOLAUNCHER_LOGS_DIR", logs.c_str());
  halvotest::ScopedEnv qpa("QT_QPA_PLATFORM", "offscreen");
  halvotest::ScopedEnv home("HOME", (tmp / "home").c_str());
  halvotest::ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  // Without a runtime folder the launcher keeps its instance lock and its SDK socket below the
  // temporary folder: the test's own, never one other processes share.
  halvotest::ScopedEnv temp("TMPDIR", tmp.path().c_str());
  halvotest::ScopedEnv filter("SPDLOG_LEVEL", nullptr);

  const fs::path out = tmp / "stdout.txt";
  pid_t pid = halvotest::start_program(binary, {}, {}, out);
  ASSERT_GT(pid, 0);

  const bool started = halvotest::wait_until(
      [&] {
        return halvotest::launcher_log_text(logs).find("Starting HalvoLauncher v0.3.19") !=
               std::string::npos;
      },
      30s);
  // The launcher catches SIGTERM before it writes the start line.
  kill(pid, SIGTERM);
  const int status = halvotest::wait_exit(pid, 30s);
  ASSERT_TRUE(started) << halvotest::launcher_log_text(logs) << halvotest::read_file(out);
  ASSERT_EQ(status, 0) << "the launcher did not end cleanly after SIGTERM";

  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(logs)) files.push_back(e.path());
  ASSERT_FALSE(files.empty());
  const std::string name = files.front().filename().string();
  EXPECT_TRUE(name.starts_with("halvolauncher.log.")) << name;
  EXPECT_EQ(name.size(), std::string("halvolauncher.log.YYYY-MM-DD").size()) << name;

  const std::string text = halvotest::launcher_log_text(logs);
  const std::string first = text.substr(0, text.find('\n'));
  EXPECT_NE(first.find("HalvoLauncher logging initialized successfully"), std::string::npos)
      << first;
  EXPECT_NE(first.find("version=\"0.3.19\""), std::string::npos) << first;
  EXPECT_NE(first.find("log_dir=\"" + logs.string() + "\""), std::string::npos) << first;
  EXPECT_LT(text.find("HalvoLauncher logging initialized successfully"),
            text.find("Starting HalvoLauncher v0.3.19"));
  // Shut-down flushed the writer: the last line made it to the file.
  EXPECT_NE(text.find("Event loop stopped; shutting down HalvoLauncher"), std::string::npos)
      << text;
}

// The store catalog's call is still waiting on the backend when the launcher is told to quit:
// the shut-down gives up on it at its limit and the process ends there, with status 0, rather
// than tearing down the state that call's thread still uses.
TEST(LauncherStart, QuitsWithStatusZeroWhileACallStillWaitsOnTheBackend) {
  halvotest::DevServer server;
  server.add_fault({{"path", "/api/store/catalog"}, {"latency_ms", 120000}});
  halvotest::TempDir tmp;
  const fs::path logs = tmp / "logs";
  std::ofstream(tmp / "config.json")
      << nlohmann::json{{"api_url", server.base_url()}, {"setup_completed", true}}.dump();
  const std::vector<std::string> env = halvotest::launcher_env(tmp.path(), tmp / "logs");
  const pid_t pid =
      halvotest::start_program(fs::path(HALVO_BIN_DIR) / "halvolauncher", {}, env, tmp / "out.txt");
  ASSERT_GT(pid, 0);
  const bool waiting = halvotest::wait_until(
      [&] {
        for (const auto& r : server.requests())
          if (r.value("path", "") == "/api/store/catalog") return true;
        return false;
      },
      30s);
  kill(pid, SIGTERM);
  const int status = halvotest::wait_exit(pid, 30s);
  const std::string text = halvotest::launcher_log_text(logs);
  ASSERT_TRUE(waiting) << text << halvotest::read_file(tmp / "out.txt");
  EXPECT_EQ(status, 0) << text << halvotest::read_file(tmp / "out.txt");
  EXPECT_NE(text.find("Background work still running at the shutdown limit; exiting without "
                      "teardown blocking="),
            std::string::npos)
      << text;
}

// The launcher's own start-up reads the catalog kept beside "config.json" by an earlier run: with
// the backend refusing connections, the account's installed game, which the built-in catalog does
// not list, is still the library's and is checked against its kept manifest.
TEST(LauncherStart, TheKeptCatalogStandsWhileTheBackendCannotBeReached) {
  halvotest::TempDir tmp;
  const fs::path logs = tmp / "logs";
  const fs::path library = tmp / "library";
  fs::create_directories(library / "alpha/bin");
  std::ofstream(library / "alpha/bin/game", std::ios::binary) << "binary";
  core::content::write_installed_marker(library / "alpha", "1.0");
  core::content::GameEntry alpha;
  alpha.id = "alpha";
  alpha.name = "Alpha";
  alpha.platforms[platform::keys::kContent].manifest = "alpha/default/manifest.json";
  ASSERT_TRUE(core::library::keep_catalog(tmp.path(), core::content::GameCatalog{{alpha}}));
  core::content::GameManifest manifest;
  manifest.game_name = "Alpha";
  manifest.version = "1.0";
  manifest.base_url = "http://127.0.0.1:1/content/alpha/default";
  manifest.exec_linux = "bin/game";
  core::content::ManifestFile game;
  game.path = "bin/game";
  game.size = 6;
  game.sha256 = "9a3a45d01531a20e89ac6ae10b0b0beb0492acd7216a368aa062d1a5fecaf9cd";
  manifest.files.push_back(game);
  ASSERT_TRUE(core::library::keep_manifest(tmp.path(), core::GameId("alpha"), manifest));
  const std::string dead = "http://127.0.0.1:1";
  std::ofstream(tmp / "config.json") << nlohmann::json{
      {"api_url", dead},
      {"server_url", dead},
      {"setup_completed", true},
      {"auth_token", "token-of-alice"},
      {"auth_user",
       {{"id", "u-alice"},
        {"username", "alice"},
        {"email", "a@b.c"},
        {"owned_game_ids", {"alpha"}}}},
      {"install_dir", library.string()},
      {"selected_game_id", "alpha"}}.dump();

  const std::vector<std::string> env = halvotest::launcher_env(tmp.path(), logs);
  const pid_t pid =
      halvotest::start_program(fs::path(HALVO_BIN_DIR) / "halvolauncher", {}, env, tmp / "out.txt");
  ASSERT_GT(pid, 0);
  const bool checked = halvotest::wait_until(
      [&] {
        return halvotest::launcher_log_text(logs).find(
                   "Checking the game folder against its kept manifest") != std::string::npos;
      },
      60s);
  kill(pid, SIGTERM);
  EXPECT_EQ(halvotest::wait_exit(pid, 30s), 0);
  const std::string text = halvotest::launcher_log_text(logs);
  ASSERT_TRUE(checked) << text << halvotest::read_file(tmp / "out.txt");
  const auto line = text.substr(text.find("Checking the game folder against its kept manifest"));
  EXPECT_NE(line.substr(0, line.find('\n')).find("alpha"), std::string::npos) << line;
}

// A configured update server is the one the start-up check asks: the demo and the tests point it
// at the local backend, so a start reaches no outside host.
TEST(LauncherStart, TheStartUpUpdateCheckAsksTheConfiguredServer) {
  halvotest::DevServer server;
  halvotest::TempDir tmp;
  const fs::path logs = tmp / "logs";
  std::ofstream(tmp / "config.json") << nlohmann::json{
      {"api_url", server.base_url()},
      {"update_url", server.base_url() + "/"},
      {"setup_completed", true}}.dump();
  const std::vector<std::string> env = halvotest::launcher_env(tmp.path(), tmp / "logs");
  const pid_t pid =
      halvotest::start_program(fs::path(HALVO_BIN_DIR) / "halvolauncher", {}, env, tmp / "out.txt");
  ASSERT_GT(pid, 0);
  const bool asked = halvotest::wait_until(
      [&] {
        for (const auto& r : server.requests())
          if (r.value("path", "") == "/launcher/version.json") return true;
        return false;
      },
      30s);
  kill(pid, SIGTERM);
  EXPECT_EQ(halvotest::wait_exit(pid, 30s), 0);
  EXPECT_TRUE(asked) << halvotest::launcher_log_text(logs);
}

// An update server over TLS whose certificate a configured CA file vouches for (the demo's
// shape: the API on one local backend, the updates on a TLS one): the start-up check finds the
// published release; without the CA file the same server is not trusted and the check fails.
// The launcher runs from a copy, so that an update it might apply replaces only that copy.
TEST(LauncherStart, TheStartUpCheckTrustsTheConfiguredUpdateCa) {
  halvotest::DevServer api;
  halvotest::DevServer updates(halvotest::DevServerOptions{
      .data_dir = halvotest::demo_data_dir(), .tls = true, .extra_args = {}});
  halvotest::TempDir published;
  halvotest::write_file(published / "package", "#!/bin/sh\n");
  const nlohmann::json release{{"version", "0.3.20"},
                               {"package_file", (published / "package").string()}};
  ASSERT_EQ(updates.call("POST", "/__devserver/launcher-release", release.dump()).status, 204);
  const struct {
    bool with_ca;
    const char* expected;  // in the log once the check ended
    const char* absent;
  } cases[] = {
      {true, "Background check found a launcher update version=\"0.3.20\"",
       "Background launcher update check failed"},
      {false, "Background launcher update check failed", "Background check found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.with_ca ? "with the CA file" : "without it");
    halvotest::TempDir tmp;
    const fs::path logs = tmp / "logs";
    const fs::path launcher = tmp / "bin/halvolauncher";
    fs::create_directories(launcher.parent_path());
    fs::copy_file(fs::path(HALVO_BIN_DIR) / "halvolauncher", launcher);
    nlohmann::json config{
        {"api_url", api.base_url()}, {"update_url", updates.base_url()}, {"setup_completed", true}};
    if (c.with_ca) config["update_ca_file"] = updates.ca_file().string();
    std::ofstream(tmp / "config.json") << config.dump();
    const std::vector<std::string> env = halvotest::launcher_env(tmp.path(), logs);
    const pid_t pid = halvotest::start_program(launcher, {}, env, tmp / "out.txt");
    ASSERT_GT(pid, 0);
    const bool ended = halvotest::wait_until(
        [&] { return halvotest::launcher_log_text(logs).find(c.expected) != std::string::npos; },
        30s);
    kill(pid, SIGTERM);
    EXPECT_EQ(halvotest::wait_exit(pid, 30s), 0);
    const std::string text = halvotest::launcher_log_text(logs);
    EXPECT_TRUE(ended) << text << halvotest::read_file(tmp / "out.txt");
    EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
  }
}

// A folder, a FIFO or a refused file at the configuration's name, or at the kept catalog's: the
// launcher says so in its log, keeps running on its defaults and leaves the thing where it is.
TEST(LauncherStart, WhatIsNoReadableFileAtItsFilesNamesLeavesItRunning) {
  using halvotest::FileKind;
  const fs::path binary = fs::path(HALVO_BIN_DIR) / "halvolauncher";
  struct Case {
    FileKind kind;
    const char* name;  // the file's name in the configuration's folder
    const char* logged;
  };
  const Case cases[] = {
      {FileKind::folder, "config.json", "Config file could not be read; leaving it in place"},
      {FileKind::fifo, "config.json", "Config file could not be read; leaving it in place"},
      {FileKind::refused_to_all, "config.json",
       "Config file could not be read; leaving it in place"},
      {FileKind::folder, "catalog.json", "Ignoring the kept copy"},
      {FileKind::fifo, "catalog.json", "Ignoring the kept copy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " is " +
                 halvotest::file_kinds()[static_cast<std::size_t>(c.kind)].name);
    halvotest::TempDir tmp;
    const fs::path logs = tmp / "logs";
    if (std::string(c.name) != "config.json")
      std::ofstream(tmp / "config.json") << R"({"setup_completed": true})";
    ASSERT_EQ(halvotest::plant(c.kind, tmp / c.name), "");
    const auto before = fs::symlink_status(tmp / c.name).type();
    const fs::path out = tmp / "stdout.txt";
    const pid_t pid =
        halvotest::start_program(binary, {}, halvotest::launcher_env(tmp.path(), logs), out);
    ASSERT_GT(pid, 0);
    // The catalog is read after the windows are made: by then the launcher is up.
    const bool said = halvotest::wait_until(
        [&] {
          const std::string text = halvotest::launcher_log_text(logs);
          return text.find(c.logged) != std::string::npos &&
                 text.find("Starting HalvoLauncher") != std::string::npos;
        },
        30s);
    kill(pid, SIGTERM);
    const int status = halvotest::wait_exit(pid, 30s);
    EXPECT_TRUE(said) << halvotest::launcher_log_text(logs) << halvotest::read_file(out);
    EXPECT_EQ(status, 0) << halvotest::read_file(out);
    EXPECT_EQ(fs::symlink_status(tmp / c.name).type(), before) << "left where it is";
  }
}

// A configuration it may not read is named in a notice with its reason, beside the setup of a
// configuration started afresh, and nothing takes its place.
TEST(LauncherStart, AConfigurationItCannotReadIsNamedInANotice) {
  halvotest::TempDir tmp;
  const fs::path logs = tmp / "logs";
  ASSERT_EQ(halvotest::plant(halvotest::FileKind::folder, tmp / "config.json"), "");
  halvotest::WindowDriver driver(tmp / "driver");
  auto env = halvotest::launcher_env(tmp.path(), logs);
  for (auto& e : driver.env()) env.push_back(e);
  const fs::path out = tmp / "stdout.txt";
  const pid_t pid =
      halvotest::start_program(fs::path(HALVO_BIN_DIR) / "halvolauncher", {}, env, out);
  ASSERT_GT(pid, 0);
  const bool shown = halvotest::wait_until(
      [&] { return driver.text("toast_title") == "CONFIGURAÇÃO NÃO LIDA"; }, 30s);
  const std::string detail = driver.text("toast_detail").value_or("(not shown)");
  const std::vector<std::string> windows = driver.windows();
  kill(pid, SIGTERM);
  EXPECT_EQ(halvotest::wait_exit(pid, 30s), 0) << halvotest::read_file(out);
  ASSERT_TRUE(shown) << driver.last_error() << halvotest::launcher_log_text(logs);
  EXPECT_EQ(detail, "Não é um arquivo comum (uma pasta): " + (tmp / "config.json").string());
  // The setup of a configuration started afresh is offered beside it.
  EXPECT_NE(std::find(windows.begin(), windows.end(), "Instalação do HalvoLauncher"),
            windows.end());
  EXPECT_TRUE(fs::is_directory(tmp / "config.json"));
  EXPECT_TRUE(fs::is_empty(tmp / "config.json"));
  for (const auto& e : fs::directory_iterator(tmp.path()))
    EXPECT_FALSE(e.path().filename().string().starts_with("config.json.bad-")) << e.path();
}

}  // namespace
