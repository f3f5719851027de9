// Local cloud-save files: rules to folders, the scan, save keys to paths, destinations, state.
#include "core/cloud_sync/local.h"

#include <filesystem>

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/child.h"
#include "support/file_kinds.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"

namespace cs = halvolauncher::core::cloud_sync;
namespace fs = std::filesystem;
using halvotest::ScopedEnv;
using halvotest::write_file;

namespace {

// The SHA-256 of zero bytes, written out so that the check on the empty file does not lean on
// cs::sha256_hex.
constexpr const char* kEmptySha =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// HOME and the XDG folders in a temporary folder.
struct Folders {
  // Every test builds its own Folders first, since the home folder that the rules resolve to comes
  // from this member.
  halvotest::TempHome tmp;
  fs::path home_dir() const { return tmp.home(); }
  fs::path game() const { return tmp.root() / "game"; }
  Folders() { fs::create_directories(game()); }
};

// Sets only os, root and path; pattern and recursive keep CloudRule's defaults, and a test that
// needs others changes the returned rule. The default "linux" is a platform whose rules apply
// here, unlike "windows".
cs::CloudRule rule(std::string root, std::string path, std::string os = "linux") {
  cs::CloudRule r;
  r.os = std::move(os);
  r.root = std::move(root);
  r.path = std::move(path);
  return r;
}

TEST(CloudLocal, RootKeywords) {
  Folders f;
  const fs::path game = f.game();
  EXPECT_EQ(cs::resolve_rule_root("home", game), f.home_dir());
  EXPECT_EQ(cs::resolve_rule_root("documents", game), f.home_dir() / "Documents");
  // Keywords are matched with their case: "documents" resolves and "Documents" is as unknown as
  // "windir".
  EXPECT_EQ(cs::resolve_rule_root("Documents", game), std::nullopt);
  EXPECT_EQ(cs::resolve_rule_root("appdata", game), f.home_dir() / ".config");
  EXPECT_EQ(cs::resolve_rule_root("xdg_config", game), f.home_dir() / ".config");
  EXPECT_EQ(cs::resolve_rule_root("xdg_data", game), f.home_dir() / ".local/share");
  EXPECT_EQ(cs::resolve_rule_root("localappdata", game), f.home_dir() / ".local/share");
  EXPECT_EQ(cs::resolve_rule_root("gamedir", game), game);
  EXPECT_EQ(cs::resolve_rule_root("windir", game), std::nullopt);
  // Written after "documents" has already resolved to the default folder, so the next check also
  // requires the file to be read on each call and not remembered from the first.
  write_file(f.home_dir() / ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
  EXPECT_EQ(cs::resolve_rule_root("documents", game), f.home_dir() / "Docs");
}

TEST(CloudLocal, RuleFolders) {
  Folders f;
  // The two sides of the length limit on a rule's path: 400 bytes pass and 401 do not.
  const std::string p400(400, 'a'), p401(401, 'a');
  struct Case {
    const char* name;
    cs::CloudRule rule;
    std::optional<fs::path> expected;
  };
  // A "." or an empty part inside the path is dropped, so "saves//slot/./x" becomes saves/slot/x,
  // but a path that starts with "./" is refused outright. A refusal is nullopt, never a fallback
  // to the root folder.
  const std::vector<Case> cases = {
      {"empty path is the root", rule("gamedir", ""), f.game()},
      {"plain path", rule("gamedir", "saves/slot"), f.game() / "saves/slot"},
      {"doubled slash counts once", rule("gamedir", "saves//slot/./x"), f.game() / "saves/slot/x"},
      {"400 bytes accepted", rule("gamedir", p400), f.game() / p400},
      {"401 bytes refused", rule("gamedir", p401), std::nullopt},
      {"dot-dot refused", rule("gamedir", "saves/../../etc"), std::nullopt},
      {"root refused", rule("gamedir", "/etc"), std::nullopt},
      {"drive refused", rule("gamedir", "C:/saves"), std::nullopt},
      {"backslash refused", rule("gamedir", "a\\b"), std::nullopt},
      {"leading dot refused", rule("gamedir", "./saves"), std::nullopt},
      {"other platform", rule("gamedir", "saves", "windows"), std::nullopt},
      {"all platforms", rule("gamedir", "saves", "all"), f.game() / "saves"},
      {"unknown root", rule("nowhere", "saves"), std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cs::rule_base_dir({c.rule}, 0, f.game()), c.expected) << c.name;
  // Index 1 in a list of one rule: an index past the end gives nullopt and is not used to reach
  // into the list.
  EXPECT_EQ(cs::rule_base_dir({rule("gamedir", "")}, 1, f.game()), std::nullopt);
}

TEST(CloudLocal, KeysToPaths) {
  Folders f;
  auto flat = rule("gamedir", "saves");
  flat.recursive = false;
  auto sav = rule("gamedir", "deep");
  sav.pattern = "*.sav";
  // The position in this list is the number a key starts with: 0 is "saves" with its subfolders, 1
  // is the same folder without them, 2 is "deep" limited to *.sav.
  const std::vector<cs::CloudRule> rules = {rule("gamedir", "saves"), flat, sav};
  std::string deep16, deep17;
  // Fifteen folders and the file name make 16 parts, the deepest key accepted. One more folder
  // makes 17, which is refused.
  for (int i = 0; i < 15; ++i) deep16 += "d/";
  deep17 = deep16 + "d/";
  struct Case {
    std::string key;
    std::optional<fs::path> expected;
  };
  // A key is a rule number, a slash and a path below that rule's folder. 18446744073709551616 is 2
  // to the 64th, one more than 64 bits hold; wrapped to 0 it would wrongly land in the first rule.
  // "x.SAV" fits the pattern whatever its case, and the path keeps the key's spelling.
  const std::vector<Case> cases = {
      {"0/a.dat", f.game() / "saves/a.dat"},
      {"+0/sub/a.dat", f.game() / "saves/sub/a.dat"},
      {"-0/a.dat", std::nullopt},
      {"x/a.dat", std::nullopt},
      {"0/", std::nullopt},
      {"0/a\\b", std::nullopt},
      {"0", std::nullopt},
      {"0/../a", std::nullopt},
      {"9/a.dat", std::nullopt},
      {"18446744073709551616/a", std::nullopt},
      {"1/a.dat", f.game() / "saves/a.dat"},
      {"1/sub/a.dat", std::nullopt},  // not where a non-recursive rule looks
      {"2/x.SAV", f.game() / "deep/x.SAV"},
      {"2/x.sav.bak", std::nullopt},  // outside the rule's pattern
      {"0/" + deep16 + "f", f.game() / "saves" / (deep16 + "f")},
      {"0/" + deep17 + "f", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cs::local_path_for_key(rules, c.key, f.game()), c.expected) << c.key;
}

TEST(CloudLocal, Patterns) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // The pattern has to cover the whole name, so "*.sav" does not match "a.sav.bak". "*" may stand
  // for nothing, while "?" takes exactly one character, not one byte: "ç" is two bytes and
  // matches. Case is ignored beyond ASCII as well, as "É" and "é" show.
  const std::vector<Case> cases = {
      {"*", "anything", true},
      {"*", "", true},
      {"", "a", false},
      {"*.sav", "GAME.SAV", true},
      {"*.sav", ".sav", true},
      {"*.sav", "a.sav.bak", false},
      {"slot?.dat", "slot1.dat", true},
      {"slot?.dat", "slot12.dat", false},
      {"SAVE*", "save_01", true},
      {"ÉCRAN*", "écran1", true},
      {"a*b*c", "axxbyyc", true},
      {"a*b*c", "axxbyy", false},
      {"?", "ç", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cs::pattern_matches(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}

TEST(CloudLocal, ScanIndexesFilesByRule) {
  Folders f;
  write_file(f.game() / "saves/top.dat", "top");
  write_file(f.game() / "saves/sub/inner.dat", "inner");
  write_file(f.game() / "saves/empty.dat", "");
  write_file(f.game() / "other/x.sav", "x");
  write_file(f.game() / "other/x.txt", "no");
  auto flat = rule("gamedir", "saves");
  flat.recursive = false;
  auto sav = rule("gamedir", "other");
  sav.pattern = "*.SAV";
  auto none = rule("gamedir", "other");
  none.pattern = "";
  // Positions matter below: 0 is flat, 1 is for another platform, 2 takes *.SAV, 3 is recursive,
  // and 4 has an empty pattern.
  const std::vector<cs::CloudRule> rules = {flat, rule("gamedir", "saves", "windows"), sav,
                                            rule("gamedir", "saves"), none};
  auto index = cs::scan_local_files(rules, f.game());
  std::vector<std::string> keys;
  for (const auto& [k, v] : index.files) keys.push_back(k);
  // A file that two rules reach is listed once under each, as 0/top.dat and 3/top.dat, while
  // sub/inner.dat appears only under the recursive rule 3. The keys are compared before the
  // lookups below, because operator[] would add an entry for a missing one.
  EXPECT_EQ(keys, (std::vector<std::string>{"0/empty.dat", "0/top.dat", "2/x.sav", "3/empty.dat",
                                            "3/sub/inner.dat", "3/top.dat"}));
  EXPECT_EQ(index.files["0/empty.dat"].sha256, kEmptySha);
  EXPECT_EQ(index.files["0/empty.dat"].size, 0u);
  EXPECT_EQ(index.files["0/top.dat"].sha256, cs::sha256_hex("top"));
  EXPECT_EQ(index.files["3/sub/inner.dat"].path, f.game() / "saves/sub/inner.dat");
  // Rule 4 counts as walked although nothing matched its pattern; rule 1 was skipped for its
  // platform. "Looked and found nothing" stays apart from "did not look".
  EXPECT_EQ(index.walked_rules, (std::set<std::uint64_t>{0, 2, 3, 4}));
  // The modification time is the file's, in UTC.
  auto now = cs::UtcTime::now().unix_seconds;
  // A minute of slack covers a slow run, yet a time taken as local in a zone an hour from UTC
  // would be 3600 seconds out and fail.
  EXPECT_LE(std::abs(index.files["0/top.dat"].modified.unix_seconds - now), 60);
}

TEST(CloudLocal, ScanDepthLimitAndLinks) {
  Folders f;
  // d16 ends as "s" with 15 folders below it, so f16 is the 16th part under the rule's folder and
  // f17 the 17th. This is the same limit that keys have.
  fs::path d16 = f.game() / "s", d17;
  for (int i = 0; i < 15; ++i) d16 /= "d";
  d17 = d16 / "d";
  write_file(d16 / "f16", "a");
  write_file(d17 / "f17", "b");
  write_file(f.tmp.root() / "outside/secret", "s");
  // Both links lead out of the game folder. If either were followed, "secret" would be listed and
  // the count below would not be 1.
  fs::create_symlink(f.tmp.root() / "outside/secret", f.game() / "s/link");
  fs::create_directory_symlink(f.tmp.root() / "outside", f.game() / "s/linkdir");
  auto index = cs::scan_local_files({rule("gamedir", "s")}, f.game());
  // Stops the test when the index is empty, since the next line dereferences begin().
  ASSERT_EQ(index.files.size(), 1u);
  EXPECT_TRUE(index.files.begin()->first.ends_with("/f16"));
  // A rule folder reached through a link below its root is not walked at all.
  auto via_link = cs::scan_local_files({rule("gamedir", "s/linkdir")}, f.game());
  EXPECT_TRUE(via_link.files.empty());
  EXPECT_TRUE(via_link.walked_rules.empty());
}

// The scan of a folder holding a file its reader may not open, then (`closed_folder`) also a
// folder it may not open. 0 when the scan behaves, otherwise the number of the first check that
// failed (the checks run in a child process when the test runs as root).
int unreadable_scan_checks(const fs::path& game, bool closed_folder) {
  // Each failure returns its own number, because an exit status is all that comes back from the
  // child process.
  const auto r = rule("gamedir", "s");
  auto index = cs::scan_local_files({r}, game);
  if (closed_folder) return index.walked_rules.empty() ? 0 : 5;  // the rule is incomplete
  if (index.files.size() != 1u || !index.files.contains("0/open.dat")) return 1;
  // The locked file is missing from `files` but is named in `unreadable` under the same kind of
  // key, which lets the next check tell it from a deleted file.
  if (index.unreadable != std::set<std::string>{"0/locked.dat"}) return 2;
  if (cs::locally_absent(index, {r}, "0/locked.dat", game)) return 3;
  if (!cs::locally_absent(index, {r}, "0/gone.dat", game)) return 4;
  return 0;
}

// Root reads every file, so as root the checks run in a child that has dropped to another user
// ("nobody"), for whom the modes still hold.
TEST(CloudLocal, UnreadableFileIsKeptApart) {
  Folders f;
  write_file(f.game() / "s/locked.dat", "x");
  write_file(f.game() / "s/open.dat", "y");
  // Readable by everyone, since the user the child switches to does not own the file.
  fs::permissions(f.game() / "s/open.dat",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(f.game() / "s/locked.dat", fs::perms::none);
  const bool root = ::geteuid() == 0;
  if (root) {
    // The folders from the temporary root down to the files are made passable for "nobody".
    const auto open_to_all = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec;
    // Climbs from the scanned folder to the temporary root, the root included, and stops there.
    // `add` leaves the bits that are already set in place.
    for (auto dir = f.game() / "s";; dir = dir.parent_path()) {
      fs::permissions(dir, open_to_all, fs::perm_options::add);
      if (dir == f.tmp.root()) break;
    }
  }
  auto checks = [&](bool closed_folder) {
    if (!root) return unreadable_scan_checks(f.game(), closed_folder);
    auto child = halvotest::fork_child([&] {
      // The group goes first: once the user id is given up, the process may no longer change its
      // group. 100 and 101 lie outside the scan's 1 to 5, so a failed switch is not mistaken for a
      // failed check.
      if (::setgid(halvotest::kOtherUid) != 0 || ::setuid(halvotest::kOtherUid) != 0) return 100;
      if (::geteuid() == 0) return 101;
      return unreadable_scan_checks(f.game(), closed_folder);
    });
    return halvotest::wait_exit(child, std::chrono::seconds(30));
  };
  EXPECT_EQ(checks(false), 0);
  // Made only after the first round, because a folder that cannot be opened leaves the whole rule
  // unwalked and the checks on single files would not hold.
  fs::create_directories(f.game() / "s/closed");
  fs::permissions(f.game() / "s/closed", fs::perms::none);
  EXPECT_EQ(checks(true), 0);
  // With no permission bits even its owner cannot list the folder, so the mode is given back
  // before the tree is cleaned up.
  fs::permissions(f.game() / "s/closed", fs::perms::owner_all);
}

TEST(CloudLocal, AbsentMeansNothingThere) {
  Folders f;
  auto r = rule("gamedir", "s");
  r.pattern = "*.sav";
  write_file(f.game() / "s/kept.txt", "not a save any more");
  auto index = cs::scan_local_files({r}, f.game());
  EXPECT_TRUE(index.files.empty());
  // The pattern changed: the file is still there, so it is not a deletion.
  EXPECT_FALSE(cs::locally_absent(index, {r}, "0/kept.txt", f.game()));
  EXPECT_TRUE(cs::locally_absent(index, {r}, "0/gone.sav", f.game()));
  // No rule has number 5, so nothing is known about that key, and it is not reported as absent.
  EXPECT_FALSE(cs::locally_absent(index, {r}, "5/gone.sav", f.game()));
}

TEST(CloudLocal, RefusedDestinations) {
  Folders f;
  auto folders = cs::known_folders();
  // Rules 0 and 1 overlap: "0/.config/autostart/x" and "1/autostart/evil.dat" both lead into the
  // autostart folder. The refusal has to follow the resulting place, not the rule the key came
  // through.
  const std::vector<cs::CloudRule> rules = {rule("home", ""), rule("xdg_config", ""),
                                            rule("gamedir", "")};
  write_file(f.game() / "run.bin", "#!/bin/sh\n");
  // Nothing in the name run.bin marks it as a program, so its refusal rests on the mode set here.
  fs::permissions(f.game() / "run.bin", fs::perms::owner_all);
  write_file(f.tmp.root() / "elsewhere/x.dat", "");
  fs::create_directory_symlink(f.tmp.root() / "elsewhere", f.game() / "lnk");
  struct Case {
    std::string key;
    bool refused;
  };
  // Shell start-up files are refused directly in the home folder, while "0/saves/.profile" is
  // accepted. Libraries are recognised with a version after ".so" too, and ".EXE" in capitals.
  const std::vector<Case> cases = {
      {"2/saves/slot.dat", false},
      {"1/autostart/evil.desktop", true},
      {"1/autostart/evil.dat", true},
      {"1/systemd/user/evil.dat", true},
      {"0/.config/autostart/x", true},
      {"0/.bashrc", true},
      {"0/.profile", true},
      {"0/saves/.profile", false},
      {"0/.local/bin/tool", true},
      {"0/bin/tool", true},
      {"2/libgame.so", true},
      {"2/libgame.so.1", true},
      {"2/Game.EXE", true},
      {"2/run.bin", true},  // an existing executable
      {"2/lnk/x.dat", true},
  };
  for (const auto& c : cases) {
    auto place = cs::key_place(rules, c.key, f.game(), folders);
    // Every key must first resolve to a place, so that a refusal below comes from
    // refused_destination and not from a key that failed to read.
    ASSERT_TRUE(place.has_value()) << c.key;
    EXPECT_EQ(cs::refused_destination(*place, folders).has_value(), c.refused) << c.key;
  }
}

TEST(CloudLocal, StateFile) {
  Folders f;
  // The space, the dot and the "ç" are dropped, not replaced, so different ids can give the same
  // name: "u 1." and "u1" both become "u1".
  EXPECT_EQ(cs::safe_name("u 1.2_x-ç"), "u12_x-");
  auto p = cs::state_path("u-12", "chess-2");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(*p,
            f.home_dir() / ".local/share/halvolauncher/halvolauncher/data/cloud/u-12/chess-2.json");
  EXPECT_EQ(*cs::state_path("u 1.", "g"), p->parent_path().parent_path() / "u1" / "g.json");
  EXPECT_TRUE(cs::load_state("u-12", "chess-2").empty());
  cs::CloudState state = {{"0/a", "h1"}, {"1/b/c", "h2"}};
  ASSERT_TRUE(cs::save_state("u-12", "chess-2", state).has_value());
  // The exact bytes are compared: compact JSON, with the keys in order.
  EXPECT_EQ(halvotest::read_file(*p), R"({"0/a":"h1","1/b/c":"h2"})");
  EXPECT_FALSE(fs::exists(p->string() + ".tmp"));
  EXPECT_EQ(cs::load_state("u-12", "chess-2"), state);
  // One value of the wrong type empties the whole state; no entry is kept from a file that does
  // not read in full.
  for (const char* bad : {"[1,2]", "not json", R"({"a":1})", ""}) {
    write_file(*p, bad);
    EXPECT_TRUE(cs::load_state("u-12", "chess-2").empty()) << bad;
  }
  // Anything but a regular file of at most the bound reads as an empty state, and never blocks.
  for (const auto& kind : halvotest::file_kinds()) {
    SCOPED_TRACE(kind.name);
    // The user's folder is rebuilt for each kind, since what the last round planted at the path
    // may not be a plain file that can be overwritten.
    fs::remove_all(p->parent_path());
    fs::create_directories(p->parent_path());
    ASSERT_EQ(halvotest::plant(kind.kind, *p, R"({"0/a":"h1"})"), "");
    if (kind.kind == halvotest::FileKind::refused) {
      EXPECT_EQ(
          halvotest::run_refused([&] { return cs::load_state("u-12", "chess-2").empty() ? 0 : 1; }),
          0);
    } else {
      EXPECT_TRUE(cs::load_state("u-12", "chess-2").empty());
    }
  }
  fs::remove_all(p->parent_path());
  fs::create_directories(p->parent_path());
  // The 12 bytes of JSON are valid and trailing spaces are allowed after them, so the size alone,
  // 12 bytes over the bound, makes this read as empty. The same text without the padding is read
  // back below.
  write_file(*p, R"({"0/a":"h1"})" + std::string(cs::kStateMaxBytes, ' '));
  EXPECT_TRUE(cs::load_state("u-12", "chess-2").empty()) << "above the bound";
  write_file(*p, R"({"0/a":"h1"})");
  EXPECT_EQ(cs::load_state("u-12", "chess-2"), (cs::CloudState{{"0/a", "h1"}}));
  // The slash in "g/x" is dropped like other unsafe characters, so an id cannot add a folder level
  // to the path.
  EXPECT_EQ(cs::backup_dir("u 1", "g/x"),
            f.home_dir() / ".local/share/halvolauncher/halvolauncher/data/cloud-backups/u1/gx");
}

}  // namespace
