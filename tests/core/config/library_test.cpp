// Library folders on a real temporary tree: the effective list, the default, where a game is,
// its staging folder, and adding, removing and choosing the default with their refusals.
#include "core/config/library.h"

#include <functional>
#include <mutex>

#include <gtest/gtest.h>

#include "core/config/store.h"
#include "core/secrets.h"
#include "platform/vault.h"
#include "support/temp_dir.h"

namespace config = halvolauncher::core::config;
using config::LauncherConfig;
using config::LibraryFolder;
using halvotest::ScopedEnv;
using halvotest::write_file;
namespace fs = std::filesystem;
using base_status = halvolauncher::base::Status;

namespace {

// Builds a temporary tree with folders L1, L2 and L3 and a configuration that lists only the first
// two, then runs the library functions against them. Lookups are judged by the paths they return;
// edits by the changed list, by the untouched one after a refusal, and by the files on disk. Edits
// made through store_ land in saved.json, and saved() consumes that file, so each check sees only
// the write of the call before it. The configuration and the tree carry over between steps of one
// test, so the order of table cases matters unless SetUp() is run again. The last test leaves the
// store out and edits a mutex-guarded shared configuration through copies.
class LibraryTest : public ::testing::Test {
 protected:
  // L3 exists on disk but is left out of the list, which gives the tests a real folder that is not
  // a library. The default is the second entry, so a result of L1 can only come from list order
  // and a result of L2 from the flag or install_dir. RemoveFolder calls this again for each case;
  // create_directories accepts folders that are already there.
  void SetUp() override {
    for (const char* d : {"L1", "L2", "L3"}) fs::create_directories(root() / d);
    c_ = config::default_config();
    c_.own_save_path = save_file();
    c_.install_dir = root() / "L2";
    c_.library_folders = {LibraryFolder{root() / "L1", "Um", false},
                          LibraryFolder{root() / "L2", "Dois", true}};
  }
  // Saves go to the own save path, with no vault.
  config::Store store_{std::make_shared<halvolauncher::core::secrets::Secrets>(
      halvolauncher::platform::make_unavailable_vault())};

  // The tree sits one level below the temporary directory, so RemoveFolder can delete all of it
  // without touching saved.json, and a test can place a folder beside it that is truly outside
  // every library.
  fs::path root() const { return tree_.path() / "tree"; }
  fs::path save_file() const { return tree_.path() / "saved.json"; }
  // Whether the configuration was saved since the last call (and forgets the file).
  bool saved() {
    // The answer has to be taken before the remove. Removing a file that is not there is no error,
    // so this can also be called after a refused edit.
    bool was = fs::exists(save_file());
    fs::remove(save_file());
    return was;
  }
  // Leaves the marker file that makes a folder count as an installed game even when game_locations
  // has no record of it.
  void install(const fs::path& game_folder) {
    write_file(game_folder / ".halvolauncher_installed.json", "{\n  \"version\": \"1\"\n}");
  }

  halvotest::TempDir tree_;
  ScopedEnv test_env_{"HALVOLAUNCHER_TEST_ENV", nullptr};
  LauncherConfig c_;
};

// Three steps down: the flagged entry wins; with no flag the first entry does, giving L1 even
// though install_dir is still L2; with no entries at all a single default entry is made up from
// install_dir.
TEST_F(LibraryTest, EffectiveListAndDefault) {
  EXPECT_EQ(config::library_folders(c_), c_.library_folders);
  EXPECT_EQ(config::default_library_path(c_), root() / "L2");
  c_.library_folders[1].is_default = false;
  EXPECT_EQ(config::default_library_path(c_), root() / "L1");
  c_.library_folders.clear();
  EXPECT_EQ(config::library_folders(c_),
            (std::vector<LibraryFolder>{{root() / "L2", "Biblioteca Padrão", true}}));
  EXPECT_EQ(config::default_library_path(c_), root() / "L2");
}

// The order of the lookup: the recorded library if the game's folder is really there, then the
// listed folders in list order, then the default library for a game found nowhere.
TEST_F(LibraryTest, WhereAGameIs) {
  fs::create_directories(root() / "L3/recorded");
  fs::create_directories(root() / "L1/moved-away");  // recorded in L3, but only L1 has it
  fs::create_directories(root() / "L1/both");
  fs::create_directories(root() / "L2/both");
  fs::create_directories(root() / "L2/in-default");
  // L3 is not in library_folders, yet "recorded" must still be found there: a record counts
  // without its library being listed.
  c_.game_locations = {{"recorded", root() / "L3"}, {"moved-away", root() / "L3"}};
  struct Case {
    std::string id;
    fs::path game_dir, library, staging;
  };
  // "both" exists in L1 and L2 and resolves to L1, so list order beats the default flag.
  // "not-installed" has no folder anywhere and still gets a path, the place in L2 where it would
  // go. Staging follows the library that was found: "moved-away" is recorded in L3 but found in
  // L1, so it stages in L1/downloading/moved-away.
  const std::vector<Case> cases = {
      {"recorded", root() / "L3/recorded", root() / "L3", root() / "L3/downloading/recorded"},
      {"moved-away", root() / "L1/moved-away", root() / "L1", root() / "L1/downloading/moved-away"},
      {"both", root() / "L1/both", root() / "L1", root() / "L1/downloading/both"},
      {"in-default", root() / "L2/in-default", root() / "L2", root() / "L2/downloading/in-default"},
      {"not-installed", root() / "L2/not-installed", root() / "L2",
       root() / "L2/downloading/not-installed"},
      {"Game_1.2-x", root() / "L2/Game_1.2-x", root() / "L2", root() / "L2/downloading/Game_1.2-x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(config::game_dir(c_, c.id).value(), c.game_dir);
    EXPECT_EQ(config::library_folder_of_game(c_, c.id).value(), c.library);
    EXPECT_EQ(config::staging_dir(c_, c.id).value(), c.staging);
  }
  // An empty list stands for install_dir.
  c_.library_folders.clear();
  c_.game_locations.clear();
  EXPECT_EQ(config::game_dir(c_, "x").value(), root() / "L2/x");
  EXPECT_EQ(config::staging_dir(c_, "x").value(), root() / "L2/downloading/x");
}

TEST_F(LibraryTest, LibraryFolderIsReturnedAsStored) {
  // fs::path compares by components, and a trailing slash adds an empty last one, so "L1/" and
  // "L1" are unequal. The comparison below therefore fails if the stored path is tidied on its way
  // out.
  c_.library_folders[0].path = (root() / "L1").string() + "/";
  fs::create_directories(root() / "L1/g");
  EXPECT_EQ(config::library_folder_of_game(c_, "g").value(), c_.library_folders[0].path);
}

// Only ASCII letters, digits, ".", "_" and "-", up to 128 bytes, name a folder; everything else
// is refused by every path built from a game id.
TEST_F(LibraryTest, OnlyStrictGameIdsBecomeFolders) {
  // 128 and 129 characters sit on each side of the length limit. "." and ".." consist of allowed
  // characters and are refused by themselves, while "a..b" and ".hidden" pass because dots are
  // only a problem when they are the whole name. The last id is built with an explicit length of 5
  // to keep its NUL byte; as a plain literal it would end at "nul", which is a valid id.
  const struct {
    std::string id;
    bool safe;
  } cases[] = {
      {"demo", true},
      {"Game_1.2-x", true},
      {"the-mirehold", true},
      {".hidden", true},
      {"a..b", true},
      {std::string(128, 'a'), true},
      {std::string(129, 'a'), false},
      {"", false},
      {".", false},
      {"..", false},
      {"a b", false},
      {" a ", false},
      {"a?b", false},
      {"a#b", false},
      {"a%b", false},
      {"a/b", false},
      {"../L1", false},
      {"/etc", false},
      {"a\\b", false},
      {"a:b", false},
      {"ção", false},
      {"jogo ação", false},
      {"tab\there", false},
      {"del\x7f", false},
      {"c1\xc2\x85", false},
      {"bad\xff", false},
      {std::string("nul\0x", 5), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(config::is_safe_game_id(c.id), c.safe);
    // All three path functions must refuse with the same text, so no caller can get a path by
    // asking a different one. Valid ids need no folder on disk to get a value, since the lookup
    // falls back to the default library.
    for (auto result : {config::game_dir(c_, c.id), config::library_folder_of_game(c_, c.id),
                        config::staging_dir(c_, c.id)}) {
      if (c.safe) {
        EXPECT_TRUE(result.has_value());
      } else {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message(), config::kInvalidGameIdText);
      }
    }
  }
}

TEST_F(LibraryTest, PathsThatLeadOutOfTheLibraryAreRefused) {
  fs::create_directories(tree_.path() / "outside/game");
  // The link itself lies in L1 but its target does not, so the check has to follow links. The
  // lookup does not skip such an entry and fall back to L2; it reports the refusal.
  fs::create_symlink(tree_.path() / "outside/game", root() / "L1/escape");
  auto dir = config::game_dir(c_, "escape");
  ASSERT_FALSE(dir.has_value());
  EXPECT_EQ(dir.error().message(), config::kOutsideLibraryText);

  // Here the link is a parent of the requested path and "fresh" does not exist yet, so the
  // existing part of a path has to be resolved even when its end is missing.
  fs::create_symlink(tree_.path() / "outside", root() / "L2/downloading");
  auto staging = config::staging_dir(c_, "fresh");
  ASSERT_FALSE(staging.has_value());
  EXPECT_EQ(staging.error().message(), config::kOutsideLibraryText);

  // Inside means strictly below: the library itself does not count. ".." is worked out before
  // comparing, so L1/../L2/x is seen as L2/x. The L10 case rules out a plain string prefix test,
  // because "L10/x" begins with "L1".
  EXPECT_TRUE(config::check_inside(root() / "L1", root() / "L1/a/b"));
  EXPECT_FALSE(config::check_inside(root() / "L1", root() / "L1"));
  EXPECT_FALSE(config::check_inside(root() / "L1", root() / "L1/../L2/x"));
  EXPECT_FALSE(config::check_inside(root() / "L1", root() / "L10/x"));
}

TEST_F(LibraryTest, AddFolder) {
  fs::create_directories(root() / "real");
  fs::create_symlink(root() / "real", root() / "link");
  write_file(root() / "a-file", "x");
  struct Case {
    const char* name;
    fs::path folder;
    std::optional<std::string> label;
    std::string error;  // empty: added
    // Called only for cases with an empty error, which must therefore set it; calling an empty
    // std::function throws.
    std::function<void(const LibraryFolder&)> check;
  };
  // The cases share one list and build on each other: the second is refused only because the first
  // added new/lib, and the fourth only because the third stored the target of the link. The label
  // "Biblioteca 5" also depends on the order: two folders from SetUp() and two added before it
  // make four, so the nameless root folder becomes number 5. A successful case inserted above it
  // changes that number.
  const std::vector<Case> cases = {
      {"missing folder is created and stored unchanged", root() / "new/lib", std::nullopt, "",
       [&](const LibraryFolder& f) {
         EXPECT_EQ(f.path, root() / "new/lib");
         EXPECT_EQ(f.label, "lib");
         EXPECT_FALSE(f.is_default);
         EXPECT_TRUE(fs::is_directory(root() / "new/lib"));
       }},
      {"same folder again with a trailing separator", (root() / "new/lib").string() + "/",
       std::nullopt, std::string(config::kFolderAlreadyAddedText), nullptr},
      {"existing folder is stored resolved", root() / "link", "Minha", "",
       [&](const LibraryFolder& f) {
         // The expected path goes through canonical() too, since the temporary directory may
         // itself be reached through a link.
         EXPECT_EQ(f.path, fs::canonical(root() / "real"));
         EXPECT_EQ(f.label, "Minha");
       }},
      {"the resolved folder again", root() / "real", std::nullopt,
       std::string(config::kFolderAlreadyAddedText), nullptr},
      {"a root folder has no name of its own", "/", std::nullopt, "",
       [&](const LibraryFolder& f) { EXPECT_EQ(f.label, "Biblioteca 5"); }},
      {"name that is not text", root() / "bad\xff", std::nullopt,
       std::string(config::kInvalidPathText), nullptr},
      {"cannot be created", root() / "a-file/sub", std::nullopt, "Não foi possível criar a pasta",
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, so that a refused add can be shown to have left every entry as it was.
    auto before = c_.library_folders;
    auto added = config::add_library_folder(store_, c_, c.folder, c.label);
    if (c.error.empty()) {
      ASSERT_TRUE(added.has_value()) << added.error().chain();
      // An ASSERT rather than an EXPECT, because the next line takes back() of this list.
      ASSERT_EQ(c_.library_folders.size(), before.size() + 1);
      c.check(c_.library_folders.back());
      EXPECT_TRUE(saved());
    } else {
      ASSERT_FALSE(added.has_value());
      // rfind with position 0 matches only at the start, so this is a prefix test: the message of
      // a failed creation may go on after the expected words.
      EXPECT_EQ(added.error().message().rfind(c.error, 0), 0u) << added.error().message();
      EXPECT_EQ(c_.library_folders, before);
      EXPECT_FALSE(saved());
    }
  }
  // The refusal has to come before the folder is created, or the unusable name would be left on
  // disk.
  EXPECT_FALSE(fs::exists(root() / "bad\xff"));
}

// Some entry has to carry the flag once the list is no longer empty, so the first one gets it
// without being asked for.
TEST_F(LibraryTest, FirstFolderOfAnEmptyListBecomesTheDefault) {
  c_.library_folders.clear();
  ASSERT_TRUE(config::add_library_folder(store_, c_, root() / "L3"));
  EXPECT_TRUE(c_.library_folders.at(0).is_default);
  EXPECT_EQ(c_.install_dir, root() / "L2") << "install_dir is not changed by an add";
}

TEST_F(LibraryTest, RemoveFolder) {
  struct Case {
    const char* name;
    std::function<void(LauncherConfig&)> setup;
    fs::path folder;
    std::string error;  // empty: removed
    std::function<void(const LauncherConfig&)> check;
  };
  // A removal is refused for the last folder and for a folder that still holds games. A game
  // counts through its record, through a folder named like a game recorded elsewhere, or through
  // the marker file, and the texts tell "installed here" from "located here".
  const std::vector<Case> cases = {
      {"the only folder", [&](LauncherConfig& c) { c.library_folders.resize(1); }, root() / "L1",
       std::string(config::kOnlyFolderText), nullptr},
      {"a recorded game is installed there",
       [&](LauncherConfig& c) {
         c.game_locations["rec"] = root() / "L1";
         fs::create_directories(root() / "L1/rec");
       },
       root() / "L1", config::game_installed_here_text("rec"), nullptr},
      {"a subfolder is named like a game recorded elsewhere",
       [&](LauncherConfig& c) {
         // The record points to L3, where no such folder exists, while L1 has one with that name.
         // The lookup would find the game in L1, so dropping L1 would lose it.
         c.game_locations["elsewhere"] = root() / "L3";
         fs::create_directories(root() / "L1/elsewhere");
       },
       root() / "L1", config::game_located_here_text("elsewhere"), nullptr},
      {"a game installed by a download (marker, no record)",
       [&](LauncherConfig&) { install(root() / "L1/downloaded"); }, root() / "L1",
       config::game_installed_here_text("downloaded"), nullptr},
      {"links and plain folders do not hold games",
       [&](LauncherConfig& c) {
         // Two things that must not block a removal: a link named like a recorded game whose real
         // folder is in L3, and a folder with neither a record nor a marker.
         c.game_locations["linked"] = root() / "L3";
         fs::create_directories(root() / "L3/linked");
         fs::create_symlink(root() / "L3/linked", root() / "L1/linked");
         fs::create_directories(root() / "L1/leftover");
       },
       root() / "L1", "",
       [&](const LauncherConfig& c) {
         EXPECT_EQ(c.library_folders, (std::vector<LibraryFolder>{{root() / "L2", "Dois", true}}));
       }},
      {"the default of three: the first left takes over",
       [&](LauncherConfig& c) {
         // After L2 is removed the list is L1, L3. L1 takes the flag and install_dir moves with
         // it, keeping the two in step.
         c.library_folders.push_back({root() / "L3", "Três", false});
       },
       root() / "L2", "",
       [&](const LauncherConfig& c) {
         ASSERT_EQ(c.library_folders.size(), 2u);
         EXPECT_TRUE(c.library_folders[0].is_default);
         EXPECT_FALSE(c.library_folders[1].is_default);
         EXPECT_EQ(c.install_dir, root() / "L1");
       }},
      {"the default written another way",
       [&](LauncherConfig&) { fs::create_symlink(root() / "L2", root() / "L2-link"); },
       root() / "L2-link", "",
       [&](const LauncherConfig& c) {
         ASSERT_EQ(c.library_folders.size(), 1u);
         EXPECT_TRUE(c.library_folders[0].is_default);
         EXPECT_EQ(c.install_dir, root() / "L1");
       }},
      {"a folder that is not in the list", [](LauncherConfig&) {}, root() / "L3", "",
       [&](const LauncherConfig& c) { EXPECT_EQ(c.library_folders.size(), 2u); }},
      {"two missing folders are not the same folder",
       [&](LauncherConfig& c) {
         // Neither path exists, so the file system cannot tell them apart and the comparison must
         // fall back on the paths themselves. Treating two missing folders as equal would remove B
         // along with A.
         c.library_folders = {{"/missing-drive-a/games", "A", true},
                              {"/missing-drive-b/games", "B", false}};
       },
       "/missing-drive-a/games", "",
       [&](const LauncherConfig& c) {
         EXPECT_EQ(c.library_folders,
                   (std::vector<LibraryFolder>{{"/missing-drive-b/games", "B", true}}));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case from the same list and tree, as the previous one edited the configuration
    // and deleted the tree. For the first case it merely repeats what the framework has already
    // run.
    SetUp();
    c.setup(c_);
    // Taken after setup, so the comparison on refusal covers the whole configuration, including
    // the records the case has just added.
    LauncherConfig before = c_;
    auto removed = config::remove_library_folder(store_, c_, c.folder);
    if (c.error.empty()) {
      ASSERT_TRUE(removed.has_value()) << removed.error().chain();
      c.check(c_);
      EXPECT_TRUE(saved());
    } else {
      ASSERT_FALSE(removed.has_value());
      EXPECT_EQ(removed.error().message(), c.error);
      EXPECT_EQ(c_, before);
      EXPECT_FALSE(saved());
    }
    // Clears the links and game folders of this case; otherwise a leftover such as L1/rec would
    // still be there for the cases that follow.
    fs::remove_all(root());
  }
}

TEST_F(LibraryTest, GamesOfARemovedFolderAreLookedUpInTheOthers) {
  // With neither a record nor a marker, this folder does not stop L1 from being removed.
  // Afterwards L1 is no longer searched and the same id resolves to L2.
  fs::create_directories(root() / "L1/g");  // never moved, no marker
  ASSERT_TRUE(config::remove_library_folder(store_, c_, root() / "L1"));
  fs::create_directories(root() / "L2/g");
  EXPECT_EQ(config::game_dir(c_, "g").value(), root() / "L2/g");
}

TEST_F(LibraryTest, SetDefault) {
  // L3 exists on disk, but only a listed folder can become the default. The refusal must not write
  // anything.
  auto refused = config::set_default_library_folder(store_, c_, root() / "L3");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), config::kFolderNotFoundText);
  EXPECT_FALSE(saved());

  // The trailing slash must still match the stored L1. The flag moves rather than being added, so
  // exactly one entry has it, and install_dir follows.
  ASSERT_TRUE(config::set_default_library_folder(store_, c_, (root() / "L1").string() + "/"));
  EXPECT_TRUE(c_.library_folders[0].is_default);
  EXPECT_FALSE(c_.library_folders[1].is_default);
  EXPECT_EQ(c_.install_dir, root() / "L1");
  EXPECT_TRUE(saved());

  // Folders on a drive that is not present can still be chosen, and two missing ones are told
  // apart by their paths.
  c_.library_folders = {{"/missing-a", "A", false}, {"/missing-b", "B", true}};
  ASSERT_TRUE(config::set_default_library_folder(store_, c_, "/missing-a"));
  EXPECT_TRUE(c_.library_folders[0].is_default);
  EXPECT_FALSE(c_.library_folders[1].is_default);

  // The entry made up from install_dir for an empty list is not a stored one, so even L2, which
  // library_folders() would report here, is not found.
  c_.library_folders.clear();
  EXPECT_EQ(config::set_default_library_folder(store_, c_, root() / "L2").error().message(),
            config::kFolderNotFoundText);
}

TEST_F(LibraryTest, FolderPathsMustBeText) {
  EXPECT_TRUE(config::check_folder_path(root() / "Jogos ação"));
  // The byte c3 opens a two-byte UTF-8 sequence that never ends, so the name is not valid text.
  // Folder paths do allow accented letters, unlike game ids.
  auto refused = config::check_folder_path(root() / "bad\xc3");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), config::kInvalidPathText);
}

// The volume of a folder: the folder itself, a missing path judged on its nearest existing
// ancestor, a relative path, and nothing for a path with no existing ancestor.
TEST_F(LibraryTest, DiskSpaceOfTheNearestExistingAncestor) {
  // Only the capacity is compared exactly with this value. Free space can change between two calls
  // because of other programs, so it is merely bounded by the total.
  const auto expected = fs::space(root());
  struct Case {
    const char* name;
    fs::path path;
  };
  for (const Case& c :
       {Case{"existing", root() / "L1"}, Case{"missing", root() / "L1" / "no" / "such" / "folder"},
        Case{"file", root() / "L1" / "file.bin"}}) {
    SCOPED_TRACE(c.name);
    write_file(root() / "L1" / "file.bin", "x");
    auto space = config::disk_space(c.path);
    ASSERT_TRUE(space.has_value());
    EXPECT_EQ(space->total, expected.capacity);
    EXPECT_GT(space->total, 0u);
    EXPECT_LE(space->free, space->total);
  }
  EXPECT_TRUE(config::disk_space("relative/missing/folder").has_value());
}

// Installed games: a directory named after the id holding at least one entry, in the order of
// the ids given; empty folders, files, missing folders and unsafe ids do not count.
TEST_F(LibraryTest, InstalledGamesInAFolder) {
  const fs::path lib = root() / "L1";
  write_file(lib / "beta" / "game.bin", "x");
  // An empty subfolder is enough of an entry for alpha to count; no file is needed.
  fs::create_directories(lib / "alpha" / "sub");
  fs::create_directories(lib / "empty");
  write_file(lib / "file-game", "x");
  // Makes "../outside" lead from L1 to a real folder with something in it, so only the refusal of
  // the id can keep it out of the result.
  write_file(root() / "outside" / "x", "x");
  EXPECT_EQ(config::installed_games_in_folder(
                lib, {"alpha", "missing", "empty", "file-game", "../outside", "beta"}),
            (std::vector<std::string>{"alpha", "beta"}));
  // A library folder that does not exist gives an empty list, not an error.
  EXPECT_TRUE(config::installed_games_in_folder(root() / "nowhere", {"alpha"}).empty());
  EXPECT_TRUE(config::installed_games_in_folder(lib, {}).empty());
}

// A change of the shared record's folders: the edit runs on a copy, and what changed in the
// shared record between the copy and the commit (another action's folder, a game recorded into
// the folder) is kept and judged on, by running the edit again on a fresh copy.
TEST_F(LibraryTest, SharedFolderEditsKeepWhatChangedMeanwhile) {
  // A game folder without its marker: only its recorded location says it is installed.
  write_file(root() / "L1" / "late" / "data.bin", "dados");
  struct Case {
    const char* name;
    std::function<base_status(LauncherConfig&)> edit;
    std::function<void(LauncherConfig&)> meanwhile;  // between the first copy and its commit
    std::string refusal;                             // empty: the edit succeeds
    std::vector<fs::path> folders;                   // the shared list afterwards
    // How often the edit ran: 1 when the first commit finds the shared record unchanged, 2 when it
    // had to start again on a fresh copy.
    int runs;
  };
  const fs::path l1 = root() / "L1", l2 = root() / "L2", l3 = root() / "L3", l4 = root() / "L4";
  // In the second case the first run turns its copy into L1, L2, L3 while the shared list has
  // become L1, L2, L4. Committing that copy would lose L4; the second run adds L3 to the fresh
  // list and gives L1, L2, L4, L3. In the third case the first run sees no record and may remove
  // L1, but the second sees "late" recorded there and is refused, so the list stays at L1, L2.
  const Case cases[] = {
      {"nothing meanwhile",
       [&](LauncherConfig& c) { return config::add_library_folder_to(c, l3); },
       nullptr,
       "",
       {l1, l2, l3},
       1},
      {"another folder added meanwhile",
       [&](LauncherConfig& c) { return config::add_library_folder_to(c, l3); },
       [&](LauncherConfig& c) {
         c.library_folders.push_back(LibraryFolder{l4, "Quatro", false});
       },
       "",
       {l1, l2, l4, l3},
       2},
      {"a game recorded into the folder meanwhile",
       [&](LauncherConfig& c) { return config::remove_library_folder_from(c, l1); },
       [&](LauncherConfig& c) { c.game_locations["late"] = l1; },
       config::game_installed_here_text("late"),
       {l1, l2},
       2},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    LauncherConfig shared = c_;
    shared.game_locations.clear();
    std::mutex mutex;
    int calls = 0;
    // Stands in for the owner of the shared record: each call runs fn on it under the lock. The
    // function under test calls it once to copy and again to commit, and the edit runs between
    // those calls.
    const config::WithSharedConfig with = [&](const auto& fn) {
      std::lock_guard lock(mutex);
      fn(shared);
      // Another thread's change lands right after the first copy.
      if (++calls == 1 && t.meanwhile) t.meanwhile(shared);
    };
    int runs = 0;
    base_status outcome;
    const LauncherConfig after = config::edit_shared_library_folders(with, [&](LauncherConfig& c) {
      ++runs;
      // Overwritten on each run, so what remains is the verdict of the last one. That matters for
      // the recorded game, where a first success is replaced by a refusal.
      outcome = t.edit(c);
    });
    EXPECT_EQ(runs, t.runs);
    if (t.refusal.empty()) {
      EXPECT_TRUE(outcome);
    } else {
      ASSERT_FALSE(outcome);
      EXPECT_EQ(outcome.error().message(), t.refusal);
    }
    std::vector<fs::path> folders;
    for (const auto& f : shared.library_folders) folders.push_back(f.path);
    EXPECT_EQ(folders, t.folders);
    // The returned configuration must be the state that was committed, including what the other
    // action changed, not the copy of an abandoned run.
    EXPECT_EQ(after, shared);
    EXPECT_EQ(shared.install_dir, config::default_library_path(shared));
    // The edit itself writes nothing: saving is the caller's.
    EXPECT_FALSE(saved());
  }
}

}  // namespace
