// Links planted where the real launcher binary writes, driven through its main window against
// the local backend: a dangling link under a staging file's temporary name stops the install
// ("Download interrompido", the link named) with nothing written outside and the game not
// marked installed; once it is gone the install resumes and finishes. A game folder whose "data"
// is a link out fails its verification (the link named, never up to date, nothing outside
// touched) and never offers JOGAR; a move onto a destination whose "data" is a link out, or
// that is itself a link, is refused with its reason, writes nothing outside and is not recorded.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>

#include "support/child.h"
#include "support/game_server.h"
#include "support/temp_dir.h"
#include "support/window_driver.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kGame = "links-run";

std::string noise_text(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, ' ');
  for (auto& c : s) c = static_cast<char>('a' + rng() % 26);
  return s;
}

class LauncherLinks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new halvotest::GameServer({{kGame, "Links Run", false, std::nullopt, {}}}, {"alice"});
    server_->pack(
        kGame, "1.0.0",
        {{"galaxy.pak", noise_text(200'000, 1)}, {"data/sectors.dat", noise_text(900, 2)}});
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      EXPECT_EQ(halvotest::wait_exit(pid_, 30s), 0) << halvotest::read_file(tmp / "out.txt");
    }
  }

  void start() {
    fs::create_directories(library);
    fs::create_directories(library2);
    // The library lists this game alone, selected.
    const nlohmann::json config =
        server_->signed_in_config(kGame, {{library, "Biblioteca"}, {library2, "Disco B"}});
    std::ofstream(tmp / "config.json") << config.dump(2);
    std::vector<std::string> env = halvotest::launcher_env(tmp.path(), logs);
    env.push_back("HALVOLAUNCHER_TEST_ENV=1");
    env.push_back("SPDLOG_LEVEL=debug");
    for (auto& e : driver.env()) env.push_back(e);
    pid_ = halvotest::start_program(fs::path(HALVO_BIN_DIR) / "halvolauncher", {}, env,
                                    tmp / "out.txt");
    ASSERT_TRUE(driver.wait_shown("library_tab")) << log_text();
    ASSERT_TRUE(driver.click("library_tab")) << driver.last_error();
  }
  std::string log_text() const {
    return halvotest::launcher_log_text(logs) + halvotest::read_file(tmp / "out.txt");
  }
  std::string describe() {
    std::string d = "focus: " + driver.focus();
    for (const char* item : {"library_status_title", "library_status_line", "library_action_label",
                             "library_row_0/library_row_title"})
      d += std::string("\n") + item + ": " + driver.text(item).value_or("(not shown)");
    return d + "\nlast driver error: " + driver.last_error() + "\n" + log_text();
  }
  bool wait_text(const std::string& item, const std::function<bool(const std::string&)>& ok,
                 std::chrono::milliseconds limit = 60s) {
    return halvotest::wait_until([&] { return ok(driver.text(item).value_or("")); }, limit);
  }
  // A normal install of the game into the first library folder, through the play button.
  void install() {
    ASSERT_TRUE(wait_text("library_row_0/library_row_title", [](const std::string& t) {
      return t == "Links Run";
    })) << describe();
    ASSERT_TRUE(wait_text("library_action_label", [](const std::string& t) {
      return t.starts_with("INSTALAR") || t.starts_with("BAIXAR");
    })) << describe();
    press("library_action_button");
    ASSERT_TRUE(wait_text("library_status_title", [](const std::string& t) {
      return t == "Jogo atualizado com sucesso!";
    })) << describe();
  }
  // Waits until the status line names `link` (the refusal), failing early when the check says
  // the files are up to date.
  void expect_refusal_naming(const fs::path& link) {
    bool up_to_date = false;
    ASSERT_TRUE(halvotest::wait_until(
        [&] {
          up_to_date = driver.text("library_status_title") == "Todos os arquivos atualizados!";
          auto line = driver.text("library_status_line").value_or("");
          return up_to_date || line.find(link.string()) != std::string::npos;
        },
        60s))
        << describe();
    EXPECT_FALSE(up_to_date) << describe();
    EXPECT_NE(driver.text("library_action_label").value_or(""), "JOGAR") << describe();
  }
  // How many times the launcher's log holds `line`.
  std::size_t count_log(const std::string& line) const {
    const std::string log = halvotest::launcher_log_text(logs);
    std::size_t n = 0;
    for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
    return n;
  }
  nlohmann::json saved_config() {
    return nlohmann::json::parse(halvotest::read_file(tmp / "config.json"), nullptr, false);
  }
  void press(const std::string& item) {
    ASSERT_TRUE(driver.wait_shown(item)) << item << "\n" << describe();
    ASSERT_TRUE(driver.scroll_to(item)) << driver.last_error();
    ASSERT_TRUE(driver.click(item)) << driver.last_error();
  }

  static halvotest::GameServer* server_;
  halvotest::TempDir tmp;
  fs::path logs = tmp / "logs";
  fs::path library = tmp / "Biblioteca";
  fs::path library2 = tmp / "Disco B";
  fs::path outside = tmp / "outside";
  halvotest::WindowDriver driver{tmp / "driver"};
  pid_t pid_ = 0;
};
halvotest::GameServer* LauncherLinks::server_ = nullptr;

}  // namespace

TEST_F(LauncherLinks, TheInstallRefusesALinkInStagingAndWritesNothingOutside) {
  const fs::path game = library / kGame;
  const fs::path staged_part = library / "downloading" / kGame / "galaxy.pak.part";
  fs::create_directories(outside / "dir");
  halvotest::write_file(outside / "victim", "theirs");
  fs::create_directories(staged_part.parent_path());
  fs::create_symlink(outside / "not-yet", staged_part);
  const auto before = halvotest::tree_snapshot(outside);

  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(wait_text("library_row_0/library_row_title", [](const std::string& t) {
    return t == "Links Run";
  })) << describe();
  // The staging folder holds an entry already (the link): the download is offered as a resume.
  ASSERT_TRUE(wait_text("library_action_label", [](const std::string& t) {
    return t.starts_with("RETOMAR");
  })) << describe();

  // The install: refused at the link, which the status line names.
  press("library_action_button");
  ASSERT_TRUE(wait_text("library_status_title", [](const std::string& t) {
    return t == "Download interrompido";
  })) << describe();
  EXPECT_EQ(driver.text("library_status_line").value_or(""),
            "Link simbólico recusado: " + staged_part.string())
      << describe();
  EXPECT_EQ(halvotest::tree_snapshot(outside), before);
  EXPECT_FALSE(fs::exists(fs::symlink_status(game / ".halvolauncher_installed.json")));

  // Without the link the install resumes and finishes.
  fs::remove(staged_part);
  press("library_action_button");
  ASSERT_TRUE(wait_text("library_status_title", [](const std::string& t) {
    return t == "Jogo atualizado com sucesso!";
  })) << describe();
  EXPECT_TRUE(fs::exists(game / ".halvolauncher_installed.json"));
}

TEST_F(LauncherLinks, VerifyingADataFolderThatLinksOutFailsAndTouchesNothingOutside) {
  const fs::path game = library / kGame;
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(install());

  // "data" becomes a link to an outside folder holding a copy of its file: first an intact
  // copy, then a corrupted one. Either way the check refuses the link.
  const std::string sectors = halvotest::read_file(game / "data/sectors.dat");
  fs::create_directories(outside / "copy");
  halvotest::write_file(outside / "copy/sectors.dat", sectors);
  halvotest::write_file(outside / "victim", "theirs");
  fs::remove_all(game / "data");
  fs::create_directory_symlink(outside / "copy", game / "data");

  for (const std::string& content : {sectors, std::string("corrupted") + sectors.substr(9)}) {
    SCOPED_TRACE(content == sectors ? "intact copy" : "corrupted copy");
    halvotest::write_file(outside / "copy/sectors.dat", content);
    const auto before = halvotest::tree_snapshot(outside);
    // Each refused check logs its refusal: a new line is this check's outcome (a check that
    // passes shows "Todos os arquivos atualizados!", which the refusal check below reports).
    const std::size_t refusals = count_log("Local file verification refused");
    press("library_action_verify");
    ASSERT_TRUE(halvotest::wait_until(
        [&] {
          return count_log("Local file verification refused") > refusals ||
                 driver.text("library_status_title") == "Todos os arquivos atualizados!";
        },
        60s))
        << describe();
    ASSERT_NO_FATAL_FAILURE(expect_refusal_naming(game / "data"));
    EXPECT_EQ(halvotest::tree_snapshot(outside), before);
    EXPECT_TRUE(fs::is_symlink(game / "data"));
  }
}

TEST_F(LauncherLinks, AGameFolderHoldingOnlyALinkOutIsNeverReadyToPlay) {
  const fs::path game = library / kGame;
  fs::create_directories(outside / "copy");
  halvotest::write_file(outside / "copy/sectors.dat", noise_text(900, 2));
  fs::create_directories(game);
  fs::create_directory_symlink(outside / "copy", game / "data");
  const auto before = halvotest::tree_snapshot(outside);

  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(wait_text("library_row_0/library_row_title", [](const std::string& t) {
    return t == "Links Run";
  })) << describe();
  ASSERT_NO_FATAL_FAILURE(expect_refusal_naming(game / "data"));
  EXPECT_EQ(halvotest::tree_snapshot(outside), before);
  EXPECT_FALSE(fs::exists(fs::symlink_status(game / ".halvolauncher_installed.json")));
}

TEST_F(LauncherLinks, AMoveOntoADestinationThatLinksOutIsRefused) {
  const fs::path game = library / kGame;
  const fs::path target = library2 / kGame;
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(install());
  const auto installed = halvotest::tree_snapshot(game);

  // Planted once the game is installed in the first folder (the first folder holding a game's
  // folder is where the launcher looks for it).
  struct Case {
    const char* name;
    std::function<void()> plant;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"data a link to a folder with a left-over file",
       [&] {
         fs::create_directories(outside / "dir");
         halvotest::write_file(outside / "dir/sectors.dat", "left over");
         fs::create_directories(target);
         fs::create_directory_symlink(outside / "dir", target / "data");
       },
       "A pasta de destino já existe e não está vazia: " + target.string()},
      {"the game folder a link to an empty folder",
       [&] {
         fs::create_directories(outside / "empty");
         fs::create_directory_symlink(outside / "empty", target);
       },
       "Link simbólico recusado: " + target.string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(target);
    fs::remove_all(outside);
    c.plant();
    const auto before = halvotest::tree_snapshot(outside);
    const std::size_t failures = count_log("Failed to move a game");

    press("library_action_move");
    ASSERT_TRUE(driver.wait_shown("move_dialog_frame")) << describe();
    // The first folder holds the game and is not offered: the second row is the destination.
    ASSERT_TRUE(wait_text("move_destination_row_1/move_destination_path",
                          [&](const std::string& t) { return t == library2.string(); }))
        << describe();
    press("move_destination_row_1");

    ASSERT_TRUE(
        halvotest::wait_until([&] { return count_log("Failed to move a game") > failures; }, 60s))
        << describe();
    ASSERT_TRUE(wait_text("notice_title", [](const std::string& t) {
      return t == "Falha ao Mover Jogo";
    })) << describe();
    EXPECT_TRUE(wait_text("notice_message", [&](const std::string& t) { return t == c.reason; }))
        << driver.text("notice_message").value_or("(not shown)");
    EXPECT_EQ(halvotest::tree_snapshot(outside), before);
    EXPECT_EQ(halvotest::tree_snapshot(game), installed);
    const auto config = saved_config();
    ASSERT_FALSE(config.is_discarded());
    const auto locations = config.value("game_locations", nlohmann::json::object());
    EXPECT_FALSE(locations.contains(kGame) &&
                 fs::path(locations[kGame].get<std::string>()) == library2)
        << config.dump(2);
    ASSERT_TRUE(driver.wait_hidden("move_dialog_frame")) << describe();
  }
}
