// "config.json": reading rules, the exact written form, the writer's file handling and token
// placement (against the real keyring), and the store's load, repairs and account operations.
#include "core/config/store.h"

#include <cstdlib>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/config/file.h"
#include "core/content/catalog.h"
#include "core/secrets.h"
#include "platform/vault.h"
#include "support/child.h"
#include "support/file_kinds.h"
#include "support/keyring.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace config = halvolauncher::core::config;
namespace content = halvolauncher::core::content;
namespace secrets = halvolauncher::core::secrets;
namespace json = halvolauncher::base::json;
using config::GameLaunchSettings;
using config::LauncherConfig;
using config::LibraryFolder;
using config::SavedAccount;
using halvolauncher::core::auth::AuthUserInfo;
using halvotest::read_file;
using halvotest::ScopedEnv;
using halvotest::write_file;
namespace fs = std::filesystem;

namespace {

AuthUserInfo user(std::string id, std::string name = "") {
  AuthUserInfo u;
  u.id = id;
  u.username = name.empty() ? "user-" + id : name;
  u.email = u.username + "@example.com";
  return u;
}

// Gives the permission bits together with set-id and sticky bits, so a comparison with 0600u also
// fails when an unexpected extra bit is set. A path that cannot be examined gives 0, which matches
// none of the modes expected below.
unsigned mode_of(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// A private home with XDG folders, no environment overrides, and the unavailable vault unless a
// test chooses another.
class ConfigTest : public ::testing::Test {
 protected:
  // With the unavailable vault, tokens stay in the file, so tests on this fixture can compare a
  // record with its file directly. The derived fixtures replace this set-up without calling it and
  // must call use_vault themselves.
  void SetUp() override { use_vault(halvolauncher::platform::make_unavailable_vault()); }
  void TearDown() override {}
  // The store's secrets over `vault` from now on (fresh probe and index).
  void use_vault(std::shared_ptr<halvolauncher::platform::Vault> vault, bool switched_off = false) {
    // A new Secrets object forgets which accounts the previous one had seen, while the vault
    // behind it may be the same shared object. Tests rely on this to act like a new run of the
    // launcher over existing entries.
    store_.secrets = std::make_shared<secrets::Secrets>(std::move(vault), switched_off);
  }

  // The config file of the per-user folders of this home.
  fs::path user_config_file() const {
    // Spelled out by hand instead of asking config_path(), so that the path tests have an
    // independent value to compare with.
    return home_.path() / ".config/halvolauncher/halvolauncher/config/config.json";
  }
  // Fixes the install folder and the library folder to constant paths. The defaults contain the
  // temporary home's path, which differs from run to run, and would make an exact comparison of
  // the written text impossible.
  LauncherConfig sample() const {
    LauncherConfig c = config::default_config();
    c.install_dir = "/srv/games";
    c.library_folders = {LibraryFolder{"/srv/games", "Biblioteca Padrão", true}};
    return c;
  }

  // Must stay the first member: the environment members below take their values from its path
  // while they are constructed. Members are destroyed in reverse order, so the environment objects
  // go before the folder they point into.
  halvotest::TempDir home_;
  ScopedEnv home_env_{"HOME", home_.path().c_str()};
  // The path built here is a temporary that dies when this initializer ends, so the pointer may
  // only be used during ScopedEnv's constructor. The same holds for the next two members.
  ScopedEnv xdg_config_{"XDG_CONFIG_HOME", (home_.path() / ".config").c_str()};
  ScopedEnv xdg_data_{"XDG_DATA_HOME", (home_.path() / ".local/share").c_str()};
  ScopedEnv xdg_cache_{"XDG_CACHE_HOME", (home_.path() / ".cache").c_str()};
  // A null value stands for a variable that is not set, which differs from an empty one: an empty
  // HALVOLAUNCHER_TEST_ENV already switches the test mode on, as TestEnvWritesNothing shows.
  ScopedEnv config_path_{"HALVOLAUNCHER_CONFIG_PATH", nullptr};
  ScopedEnv test_env_{"HALVOLAUNCHER_TEST_ENV", nullptr};
  ScopedEnv disable_{"HALVOLAUNCHER_DISABLE_VAULT", nullptr};
  config::Store store_;
};

// ---- Reading ------------------------------------------------------------------------------

TEST_F(ConfigTest, DefaultsAreTheReadingOfAnEmptyRecord) {
  // The defaults depend on the environment, since the install folder lies under the XDG data
  // folder. They must therefore be taken while the fixture's variables are in place.
  auto defaults = config::default_config();
  EXPECT_EQ(defaults.install_dir,
            home_.path() / ".local/share/halvolauncher/halvolauncher/data/games");
  ASSERT_EQ(defaults.library_folders.size(), 1u);
  EXPECT_EQ(defaults.library_folders[0],
            (LibraryFolder{defaults.install_dir, "Biblioteca Padrão", true}));
  // Each field has a default, so an empty object is a complete record. The next check uses the
  // positional form: an array with no elements also leaves all fields at their defaults, and white
  // space around and inside it is accepted.
  EXPECT_EQ(config::read_config("{}").value(), defaults);
  EXPECT_EQ(config::read_config(" [ ]\r\n\t").value(), defaults);
}

TEST_F(ConfigTest, ReadingRules) {
  const std::string user_obj = R"({"id":"u1","username":"ana","email":"a@x"})";
  // One reading: a text and either a check of the resulting record or, with a null check, a demand
  // that the reading fails. error_mentions then names a piece of the error chain, usually the key
  // or type at fault.
  struct Case {
    const char* name;
    std::string text;
    std::function<void(const LauncherConfig&)> check;  // null: the reading must fail
    const char* error_mentions = "";
  };
  const std::vector<Case> cases = {
      {"manifest_url is read as server_url", R"({"manifest_url":"https://m/"})",
       [](const LauncherConfig& c) { EXPECT_EQ(c.server_url, "https://m/"); }},
      {"server_url and its alias together", R"({"server_url":"a","manifest_url":"b"})", nullptr,
       "server_url"},
      {"repeated key", R"({"language":"pt-BR","language":"pt-BR"})", nullptr, "language"},
      {"null in a defaulted field", R"({"selected_game_id":null})", nullptr},
      {"null server_url", R"({"server_url":null})", nullptr},
      {"null branch", R"({"game_settings":{"g":{"branch":null}}})", nullptr},
      {"null session", R"({"auth_token":null,"auth_user":null})",
       [](const LauncherConfig& c) {
         // Null is a valid value for the two session fields because they are optional. The cases
         // above show the contrast: null in a field with a plain default is an error and does not
         // fall back to that default.
         EXPECT_EQ(c.auth_token, std::nullopt);
         EXPECT_EQ(c.auth_user, std::nullopt);
       }},
      {"saved account without user", R"({"saved_accounts":[{"token":"t"}]})", nullptr, "user"},
      {"user without email", R"({"saved_accounts":[{"user":{"id":"1","username":"a"}}]})", nullptr,
       "email"},
      {"saved account defaults", R"({"saved_accounts":[{"user":)" + user_obj + "}]}",
       [](const LauncherConfig& c) {
         // An ASSERT inside a lambda leaves only the lambda, so the loop goes on with the next
         // case. It is needed here to keep the indexing below from running on an empty list.
         ASSERT_EQ(c.saved_accounts.size(), 1u);
         EXPECT_EQ(c.saved_accounts[0].token, "");
         EXPECT_EQ(c.saved_accounts[0].last_used, 0u);
       }},
      {"saved account as array", R"({"saved_accounts":[["tok",)" + user_obj + "]]}",
       [](const LauncherConfig& c) { EXPECT_EQ(c.saved_accounts.at(0).token, "tok"); }},
      {"saved account array too short", R"({"saved_accounts":[["tok"]]})", nullptr},
      {"library folder without label", R"({"library_folders":[{"path":"/g"}]})", nullptr, "label"},
      {"library folder without is_default", R"({"library_folders":[{"path":"/g","label":"G"}]})",
       [](const LauncherConfig& c) { EXPECT_FALSE(c.library_folders.at(0).is_default); }},
      {"playtime -1", R"({"playtime_seconds":{"g":-1}})", nullptr},
      {"playtime 1.5", R"({"playtime_seconds":{"g":1.5}})", nullptr},
      {"playtime 1e3", R"({"playtime_seconds":{"g":1e3}})", nullptr},
      {"playtime max", R"({"playtime_seconds":{"g":18446744073709551615}})",
       [](const LauncherConfig& c) {
         // This is 2^64 - 1, the largest value the field can hold. A reader that went through a
         // signed integer or a double would not give it back exactly; the cases above refuse -1,
         // 1.5 and even 1e3, although that is a whole number.
         EXPECT_EQ(c.playtime_seconds.at("g"), 18446744073709551615ull);
       }},
      {"map member repeated: last wins", R"({"playtime_seconds":{"g":1,"g":2}})",
       [](const LauncherConfig& c) { EXPECT_EQ(c.playtime_seconds.at("g"), 2u); }},
      {"byte-order mark", "\xEF\xBB\xBF{}", nullptr},
      {"second value", "{} {}", nullptr},
      {"string in place of the record", R"("config")", nullptr, "struct LauncherConfig"},
      {"string in place of a folder", R"({"library_folders":["x"]})", nullptr,
       "struct LibraryFolder"},
      {"number as text", R"({"language":5})", nullptr},
      {"whole record as an array",
       R"(["s","a",[],null,null,"/i",[],{},"g","pt",true,false,true,true,[],"away",{},{},true])",
       [](const LauncherConfig& c) {
         // The array form assigns values by position, in the order in which the fields are
         // written: "/i" is the sixth element and so the install folder. The neighbouring true and
         // false for setup_completed and start_with_system would expose a shift by one. There are
         // nineteen places; the next case adds a twentieth value and must fail.
         EXPECT_EQ(c.server_url, "s");
         EXPECT_EQ(c.install_dir, "/i");
         EXPECT_TRUE(c.library_folders.empty());
         EXPECT_TRUE(c.setup_completed);
         EXPECT_FALSE(c.start_with_system);
         EXPECT_TRUE(c.offline_mode);
       }},
      {"array longer than the table",
       R"(["s","a",[],null,null,"/i",[],{},"g","pt",true,false,true,true,[],"away",{},{},true,0])",
       nullptr},
      {"deep nesting", R"({"x":)" + std::string(130, '[') + std::string(130, ']') + "}", nullptr},
      {"unknown keys anywhere are skipped",
       R"({"extra":[{"a":1}],"saved_accounts":[{"user":)" + user_obj +
           R"(,"x":1}],"library_folders":[{"path":"/g","label":"G","y":[]}],)"
           R"("game_settings":{"g":{"z":{},"show_console":true}}})",
       [](const LauncherConfig& c) {
         // Unknown keys are planted on four levels: the record, a saved account, a library folder
         // and a game's settings. In the last one the unknown key comes first, so show_console
         // also proves that reading goes on correctly after a skipped value.
         EXPECT_EQ(c.saved_accounts.size(), 1u);
         EXPECT_EQ(c.library_folders.at(0).label, "G");
         EXPECT_TRUE(c.game_settings.at("g").show_console);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = config::read_config(c.text);
    // The presence of a check decides which outcome is expected. A case that should fail but is
    // given a check by mistake would stop the whole test at the ASSERT below.
    if (c.check) {
      ASSERT_TRUE(read.has_value()) << read.error().chain();
      c.check(*read);
    } else {
      ASSERT_FALSE(read.has_value());
      // An empty error_mentions is found in every string, so cases without one only require that
      // the reading fails, whatever the message says.
      EXPECT_NE(read.error().chain().find(c.error_mentions), std::string::npos)
          << read.error().chain();
    }
  }
}

// ---- Written form ---------------------------------------------------------------------------

TEST_F(ConfigTest, ExactWrittenForm) {
  AuthUserInfo full = user("u1", "ana");
  // Covers the escaping rules in one string: quote, backslash and tab must be written as escapes,
  // while the accented letters must appear as plain UTF-8.
  full.display_name = "Ana \"A\" \\ Souza\tçé";
  // Set to false on purpose: the optional flag must be written as false and not as null, which is
  // kept for a flag without a value such as is_banned.
  full.is_admin = false;
  // The smallest 32-bit signed value, written as a subtraction because the literal 2147483648 does
  // not fit an int, so negating it would not be an int expression.
  full.account_id = -2147483647 - 1;
  full.wallet_balance_cents = 1250;
  full.owned_game_ids = std::vector<std::string>{"stonewake"};
  LauncherConfig one_game = sample();
  // The branch is set and the branch code is empty, so the expected text below has a "branch" line
  // and no "branch_code_fallback" line: empty texts of these two fields are left out.
  one_game.game_settings["g"] = GameLaunchSettings{"-w", true, "beta", ""};
  one_game.playtime_seconds["g"] = 42;
  one_game.game_locations["g"] = "/mnt/lib";

  struct Case {
    const char* name;
    // A callable instead of a finished text, so the writing happens inside the loop under the
    // case's trace. The lambdas refer to the local records above, which must therefore outlive the
    // table.
    std::function<halvolauncher::base::Result<std::string>()> write;
    std::string expected;
  };
  // The expected texts are compared byte for byte: two-space indentation, this key order, and no
  // line break after the closing brace. Reindenting the raw strings to match the surrounding code
  // would change what is tested.
  const std::vector<Case> cases = {
      {"defaults", [&] { return config::config_text(sample()); },
       R"({
  "server_url": "https://content.halvo.games/",
  "api_url": "https://api.halvo.games",
  "saved_accounts": [],
  "auth_token": null,
  "auth_user": null,
  "install_dir": "/srv/games",
  "library_folders": [
    {
      "path": "/srv/games",
      "label": "Biblioteca Padrão",
      "is_default": true
    }
  ],
  "game_locations": {},
  "selected_game_id": "the-mirehold",
  "language": "pt-BR",
  "setup_completed": false,
  "start_with_system": true,
  "auto_update": true,
  "menu_shortcut": true,
  "extra_args": [],
  "persona_status": "online",
  "game_settings": {},
  "playtime_seconds": {},
  "offline_mode": false
})"},
      {"maps with one entry", [&] { return config::config_text(one_game); },
       R"({
  "server_url": "https://content.halvo.games/",
  "api_url": "https://api.halvo.games",
  "saved_accounts": [],
  "auth_token": null,
  "auth_user": null,
  "install_dir": "/srv/games",
  "library_folders": [
    {
      "path": "/srv/games",
      "label": "Biblioteca Padrão",
      "is_default": true
    }
  ],
  "game_locations": {
    "g": "/mnt/lib"
  },
  "selected_game_id": "the-mirehold",
  "language": "pt-BR",
  "setup_completed": false,
  "start_with_system": true,
  "auto_update": true,
  "menu_shortcut": true,
  "extra_args": [],
  "persona_status": "online",
  "game_settings": {
    "g": {
      "launch_options": "-w",
      "show_console": true,
      "branch": "beta"
    }
  },
  "playtime_seconds": {
    "g": 42
  },
  "offline_mode": false
})"},
      {"launch settings without branch", [] { return json::write_pretty(GameLaunchSettings{}); },
       "{\n  \"launch_options\": \"\",\n  \"show_console\": false\n}"},
      {"launch settings with both texts",
       [] {
         // The counterpart of the case before it: both optional texts have a value, so both are
         // written, after the two fields that are always there.
         return json::write_pretty(GameLaunchSettings{"", false, "b", "c"});
       },
       "{\n  \"launch_options\": \"\",\n  \"show_console\": false,\n  \"branch\": \"b\",\n"
       "  \"branch_code_fallback\": \"c\"\n}"},
      {"saved account with a minimal user",
       [] {
         // In a user, fields without a value are written as null. This differs from the launch
         // settings above, where an empty branch is left out entirely.
         return json::write_pretty(SavedAccount{"", user("7", "bo"), 9});
       },
       R"({
  "token": "",
  "user": {
    "id": "7",
    "username": "bo",
    "email": "bo@example.com",
    "display_name": null,
    "avatar_url": null,
    "is_admin": null,
    "is_banned": null,
    "account_id": null,
    "wallet_balance_cents": null,
    "owned_game_ids": null,
    "bio": null,
    "country": null
  },
  "last_used": 9
})"},
      {"full user, escapes and accents", [&] { return json::write_pretty(full); },
       R"({
  "id": "u1",
  "username": "ana",
  "email": "ana@example.com",
  "display_name": "Ana \"A\" \\ Souza\tçé",
  "avatar_url": null,
  "is_admin": false,
  "is_banned": null,
  "account_id": -2147483648,
  "wallet_balance_cents": 1250,
  "owned_game_ids": [
    "stonewake"
  ],
  "bio": null,
  "country": null
})"},
  };
  // The writer reports failure as a result, so it is checked first: dereferencing a failed result
  // for the comparison would not be valid.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto text = c.write();
    ASSERT_TRUE(text.has_value()) << text.error().chain();
    EXPECT_EQ(*text, c.expected);
  }
}

TEST_F(ConfigTest, RoundTripThroughTheFile) {
  // The second record for the round trip: it fills the lists, the maps and the optional addresses
  // with values that differ from the defaults, so that a field forgotten by the reader or the
  // writer makes the comparison fail.
  LauncherConfig full = sample();
  full.server_url = "https://cdn.example/";
  full.saved_accounts = {SavedAccount{"tok-a", user("a"), 5}, SavedAccount{"tok-b", user("b"), 6}};
  full.auth_token = "tok-a";
  full.auth_user = user("a");
  full.game_locations = {{"g1", "/lib/one"}, {"g2", "/lib/two"}};
  full.library_folders.push_back(LibraryFolder{"/lib/one", "Um", false});
  full.extra_args = {"-x", "--fast"};
  // The empty branch is left out of the file and the code is written. Reading has to turn the
  // absent key back into an empty text, or the records would differ.
  full.game_settings["g1"] = GameLaunchSettings{"%command% -v", true, "", "code"};
  // The second value is the largest unsigned 64-bit number, which must survive both the writing
  // and the reading without rounding.
  full.playtime_seconds = {{"g1", 3600}, {"g2", 18446744073709551615ull}};
  full.persona_status = "away";
  full.offline_mode = true;
  full.trailer_watch_url = "https://videos.halvo.test/assistir?v=";
  full.trailer_still_url = "https://stills.halvo.test";
  full.update_url = "http://127.0.0.1:4100";
  full.update_ca_file = "/demo/tls/ca.pem";
  full.web_shop_url = "https://127.0.0.1:4101";
  full.public_site_url = "http://127.0.0.1:4100";
  // Both records go to the same path, so the first save creates the folder and the file, and the
  // second one replaces an existing file.
  for (const LauncherConfig& record : {config::default_config(), full}) {
    fs::path file = home_.path() / "rt/config.json";
    // The comparison below includes the tokens, which works only because the fixture's vault is
    // unavailable. With a working vault the file would hold blank tokens, and the record read from
    // it would differ from the one saved.
    ASSERT_TRUE(config::save_to(*store_.secrets, record, file).has_value());
    auto back = config::read_config(read_file(file));
    ASSERT_TRUE(back.has_value()) << back.error().chain();
    EXPECT_EQ(*back, record);
  }
}

// The trailer addresses: the defaults without a setting (nothing written), the setting when set
// (written back), a value of another type refused.
TEST_F(ConfigTest, TrailerAddressesAreWrittenOnlyWhenSet) {
  // address is the function that turns a record into the address in use, and fallback is its
  // result when the key is absent. set and read_back differ only in the last case, where two
  // trailing slashes are cut.
  const struct {
    const char* key;
    std::string (*address)(const LauncherConfig&);
    const char* fallback;
    const char* set;
    const char* read_back;
  } cases[] = {
      {"trailer_watch_url", config::trailer_watch_url, "https://www.youtube.com/watch?v=",
       "https://videos.halvo.test/v?id=", "https://videos.halvo.test/v?id="},
      {"trailer_still_url", config::trailer_still_url, "https://i.ytimg.com",
       "http://127.0.0.1:4100", "http://127.0.0.1:4100"},
      {"trailer_still_url", config::trailer_still_url, "https://i.ytimg.com",
       "https://stills.halvo.test//", "https://stills.halvo.test"},
  };
  const LauncherConfig defaults = config::default_config();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    EXPECT_EQ(c.address(defaults), c.fallback);
    // A default record must not write the key at all. The fallback comes from the function, so the
    // file does not freeze today's default as if the user had chosen it.
    EXPECT_EQ(config::config_text(defaults).value().find(c.key), std::string::npos);
    const std::string field = std::string("\"") + c.key + "\":\"" + c.set + "\"";
    auto read = config::read_config("{" + field + "}");
    ASSERT_TRUE(read) << read.error().chain();
    EXPECT_EQ(c.address(*read), c.read_back);
    // The file keeps the setting exactly as given, including trailing slashes; only the function's
    // result is trimmed. The search text has a space after the colon because the writer puts one
    // there, unlike the input above.
    EXPECT_NE(config::config_text(*read).value().find(std::string("\"") + c.key + "\": \"" + c.set +
                                                      "\""),
              std::string::npos);
    // A number is refused with an error, so a setting of the wrong type cannot silently turn into
    // the fallback.
    EXPECT_FALSE(config::read_config(std::string("{\"") + c.key + "\":7}"));
  }
}

// The web shop's and the public site's origins: the outside sites without a setting (nothing
// written), the setting when set (written back as given, read without trailing "/"), a value of
// another type refused.
TEST_F(ConfigTest, WebOriginsAreWrittenOnlyWhenSet) {
  // The same scheme as the trailer table, for origins. Each key is tried once with a value that
  // needs no trimming and once with trailing slashes; the IPv6 case shows that the brackets and
  // the port survive the trimming.
  const struct {
    const char* key;
    std::string (*origin)(const LauncherConfig&);
    const char* fallback;
    const char* set;
    const char* read_back;
  } cases[] = {
      {"web_shop_url", config::web_shop_url, "https://loja.halvo.games", "https://127.0.0.1:4101",
       "https://127.0.0.1:4101"},
      {"web_shop_url", config::web_shop_url, "https://loja.halvo.games", "https://shop.test//",
       "https://shop.test"},
      {"public_site_url", config::public_site_url, "https://halvo.games", "http://127.0.0.1:4100",
       "http://127.0.0.1:4100"},
      {"public_site_url", config::public_site_url, "https://halvo.games", "http://[::1]:9/",
       "http://[::1]:9"},
  };
  const LauncherConfig defaults = config::default_config();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    EXPECT_EQ(c.origin(defaults), c.fallback);
    EXPECT_EQ(config::config_text(defaults).value().find(c.key), std::string::npos);
    auto read = config::read_config(std::string("{\"") + c.key + "\":\"" + c.set + "\"}");
    ASSERT_TRUE(read) << read.error().chain();
    // The origin is read without trailing slashes, while the check of the written text below looks
    // for the value as it was set. Trimming during reading would satisfy the first check and break
    // the second.
    EXPECT_EQ(c.origin(*read), c.read_back);
    const std::string text = config::config_text(*read).value();
    EXPECT_NE(text.find(std::string("\"") + c.key + "\": \"" + c.set + "\""), std::string::npos)
        << text;
    EXPECT_FALSE(config::read_config(std::string("{\"") + c.key + "\":7}"));
  }
}

// The update server's address and its CA file: absent from a default record's file, read and
// written back when set, a value of another type refused.
TEST_F(ConfigTest, UpdateServerKeysAreWrittenOnlyWhenSet) {
  // holds compares the field that belongs to the key. It is a function per case because the two
  // fields have different types: one compares as text, the other as a path. The lambdas capture
  // nothing, so they convert to plain function pointers.
  const struct {
    const char* key;
    const char* value;
    bool (*holds)(const LauncherConfig&, const char*);
  } cases[] = {
      {"update_url", "https://127.0.0.1:4101",
       [](const LauncherConfig& c, const char* v) { return c.update_url == v; }},
      {"update_ca_file", "/demo/tls/ca.pem",
       [](const LauncherConfig& c, const char* v) { return c.update_ca_file == fs::path(v); }},
  };
  const LauncherConfig defaults = config::default_config();
  // Here absence is visible in the record itself: both fields are empty optionals, with no
  // fallback taking their place as for the trailer and shop addresses.
  EXPECT_FALSE(defaults.update_url);
  EXPECT_FALSE(defaults.update_ca_file);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(config::config_text(defaults).value().find(c.key), std::string::npos);
    auto read = config::read_config(std::string("{\"") + c.key + "\":\"" + c.value + "\"}");
    ASSERT_TRUE(read) << read.error().chain();
    EXPECT_TRUE(c.holds(*read, c.value));
    const std::string text = config::config_text(*read).value();
    EXPECT_NE(text.find(std::string("\"") + c.key + "\": \"" + c.value + "\""), std::string::npos)
        << text;
    // Reads the text just written and compares whole records, which also shows that writing the
    // key did not disturb any other field.
    auto back = config::read_config(text);
    ASSERT_TRUE(back) << back.error().chain();
    EXPECT_EQ(*back, *read);
    EXPECT_FALSE(config::read_config(std::string("{\"") + c.key + "\":7}"));
  }
}

TEST_F(ConfigTest, ManifestUrlIsRewrittenAsServerUrl) {
  auto read = config::read_config(R"({"manifest_url":"https://old/"})");
  ASSERT_TRUE(read);
  auto text = config::config_text(*read).value();
  EXPECT_NE(text.find("\"server_url\": \"https://old/\""), std::string::npos);
  // The old key has to disappear and not just be joined by the new one: a file holding both names
  // is refused by the reader, so writing both would make the next start reject its own file.
  EXPECT_EQ(text.find("manifest_url"), std::string::npos);
}

// ---- The writer's file handling ---------------------------------------------------------------

TEST_F(ConfigTest, TemporaryFileNames) {
  // The last extension is replaced by ".json.tmp": "x.y.txt" becomes "x.y.json.tmp". A name
  // without an extension gets it appended, and the leading dot of ".hidden" does not count as the
  // start of an extension. The folder stays the same in each case, so the final rename does not
  // have to cross file systems.
  const std::vector<std::pair<fs::path, fs::path>> cases = {
      {"/a/config.json", "/a/config.json.tmp"},
      {"/a/launcher_config.json", "/a/launcher_config.json.tmp"},
      {"/a/settings", "/a/settings.json.tmp"},
      {"/a/x.y.txt", "/a/x.y.json.tmp"},
      {"/a/.hidden", "/a/.hidden.json.tmp"},
      {"config.json", "config.json.tmp"},
  };
  for (const auto& [target, temp] : cases) EXPECT_EQ(config::temp_path_for(target), temp) << target;
}

TEST_F(ConfigTest, SaveCreatesTheFolderAndLeavesOnlyTheFile) {
  fs::path folder = home_.path() / "new/deeper";
  // Neither "new" nor "deeper" exists yet, so the save has to create both levels.
  ASSERT_TRUE(config::save_to(*store_.secrets, sample(), folder / "config.json").has_value());
  std::vector<std::string> names;
  // Lists everything in the folder instead of testing for one name, so a temporary file left
  // behind under any name would be noticed.
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"config.json"});
  EXPECT_EQ(read_file(folder / "config.json"), config::config_text(sample()).value());
}

TEST_F(ConfigTest, PathThatIsNotTextFailsBeforeTouchingTheFile) {
  // The existing content lets the test see whether a failed save truncated or replaced the file.
  fs::path file = home_.path() / "config.json";
  write_file(file, "previous");
  for (int where = 0; where < 3; ++where) {
    SCOPED_TRACE(where);
    LauncherConfig c = sample();
    // These bytes are not valid UTF-8. Linux accepts them in a file name, but they cannot be
    // written as JSON text, so the save must fail instead of storing a changed path.
    fs::path bad = "/games/\xff\xfe";
    // One place per round: the install folder, a library folder or a game's location. The other
    // two stay valid, so each of the three conversions is proved to report its own failure.
    if (where == 0) c.install_dir = bad;
    if (where == 1) c.library_folders.push_back(LibraryFolder{bad, "x", false});
    if (where == 2) c.game_locations["g"] = bad;
    auto saved = config::save_to(*store_.secrets, c, file);
    ASSERT_FALSE(saved.has_value());
    // The outermost message is the general one shown to the user, the same for all three places.
    EXPECT_EQ(saved.error().message(), "Não foi possível salvar a configuração");
    EXPECT_EQ(read_file(file), "previous");
    EXPECT_FALSE(fs::exists(config::temp_path_for(file)));
  }
}

TEST_F(ConfigTest, FileIsPrivateAndSoIsItsFolderWhileTokensStayInIt) {
  fs::path folder = user_config_file().parent_path();
  // The folder is made in advance and given its mode explicitly, because the mode of a newly
  // created folder depends on the process's umask. Starting from 0755 makes a later tightening
  // visible.
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms(0755));
  LauncherConfig c = sample();
  ASSERT_TRUE(config::save_to(*store_.secrets, c, folder / "config.json").has_value());
  // The file gets mode 0600 even when it holds no token, so only the folder's treatment depends on
  // the content.
  EXPECT_EQ(mode_of(folder / "config.json"), 0600u);
  EXPECT_EQ(mode_of(folder), 0755u) << "no secret in the file: the folder is left as it is";

  c.auth_token = "plain-token";  // no vault: the token stays in the file
  c.auth_user = user("p");
  ASSERT_TRUE(config::save_to(*store_.secrets, c, folder / "config.json").has_value());
  EXPECT_NE(read_file(folder / "config.json").find("plain-token"), std::string::npos);
  EXPECT_EQ(mode_of(folder / "config.json"), 0600u);
  // The same folder was 0755 after the first save. The plain token in the file is what makes this
  // save take away access for group and others.
  EXPECT_EQ(mode_of(folder), 0700u);

  // A beta code kept in the file counts too.
  fs::path other = folder / "profiles" / "p2";
  // A profile's folder lies below the per-user configuration folder and is treated as the
  // launcher's own, so it is tightened too. It starts at 0755 to show that its own mode changes,
  // not only that of its parent.
  fs::create_directories(other);
  fs::permissions(other, fs::perms(0755));
  LauncherConfig beta = sample();
  // The record has no session and no saved account, so the branch code alone has to trigger the
  // tightening.
  beta.game_settings["g"].branch_code_fallback = "SECRET";
  ASSERT_TRUE(config::save_to(*store_.secrets, beta, other / "config.json").has_value());
  EXPECT_EQ(mode_of(other), 0700u);

  // A file the user placed elsewhere (here straight in the home folder) is private by its own
  // mode; the user's folder keeps its permissions.
  fs::permissions(home_.path(), fs::perms(0755));
  // The record still carries the plain token, so the file does contain a secret. The only
  // difference from the earlier save is the place, which isolates the rule that a folder outside
  // the launcher's own is left alone.
  ASSERT_TRUE(config::save_to(*store_.secrets, c, home_.path() / "launcher.json").has_value());
  EXPECT_EQ(mode_of(home_.path() / "launcher.json"), 0600u);
  EXPECT_EQ(mode_of(home_.path()), 0755u);
}

TEST_F(ConfigTest, TemporaryFileThatIsALinkIsNotFollowed) {
  fs::path folder = home_.path() / "cfg";
  fs::create_directories(folder);
  // The link's target has known content, so writing through the link would show up as a change in
  // a file that has nothing to do with the configuration.
  write_file(home_.path() / "elsewhere", "untouched");
  fs::create_symlink(home_.path() / "elsewhere", folder / "config.json.tmp");
  // The whole save has to fail, not just skip the temporary file. Falling back to a direct write
  // would give up the protection that the rename offers, which is why the target must not exist
  // afterwards either.
  EXPECT_FALSE(config::save_to(*store_.secrets, sample(), folder / "config.json").has_value());
  EXPECT_EQ(read_file(home_.path() / "elsewhere"), "untouched");
  EXPECT_FALSE(fs::exists(folder / "config.json"));
}

TEST_F(ConfigTest, CrashBeforeTheRenameLeavesTheOldFile) {
  // The child is a plain fork, so it writes to this test's folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  // The old text is put in place first, then the child process saves a changed record and aborts
  // at the last moment. Afterwards the parent inspects what is left on the disk.
  fs::path file = home_.path() / "config.json";
  const std::string old_text = config::config_text(sample()).value();
  write_file(file, old_text);
  LauncherConfig changed = sample();
  changed.language = "en-US";
  // The hook is set inside the child, so it does not exist in this process and the recovery save
  // below can run to its end. The expected signal proves that the hook was reached and the child
  // did not finish the save normally.
  EXPECT_EXIT(
      {
        config::testing::set_before_rename_hook([] { std::abort(); });
        (void)config::save_to(*store_.secrets, changed, file);
      },
      ::testing::KilledBySignal(SIGABRT), "");
  EXPECT_EQ(read_file(file), old_text);
  // The temporary file was complete: only the rename was missing.
  EXPECT_EQ(read_file(config::temp_path_for(file)), config::config_text(changed).value());
  // The next save recovers.
  ASSERT_TRUE(config::save_to(*store_.secrets, changed, file).has_value());
  // The stale temporary file was in the way of this save and had to be replaced. A leftover
  // regular file is thus no obstacle, in contrast to the link in the previous test.
  EXPECT_EQ(read_file(file), config::config_text(changed).value());
  EXPECT_FALSE(fs::exists(config::temp_path_for(file)));
}

// ---- Token placement, against the real keyring ------------------------------------------------

using halvotest::VaultKind;

// Runs each test once per vault kind. The kind changes only where the tokens are expected: in the
// keyring under the account's id, or in the file as given. raw_ looks at the vault directly, and
// store_ goes through the Secrets object under test.
class TokenPlacement : public ConfigTest, public ::testing::WithParamInterface<VaultKind> {
 protected:
  void SetUp() override {
    // Comes before anything touches the vault. If the requirement ends the set-up here, raw_ is
    // still null, and the tear-down does not use it because used_ is still empty.
    if (GetParam() == VaultKind::secret_service) HALVO_REQUIRE_KEYRING();
    raw_ = halvotest::make_vault(GetParam());
    use_vault(raw_);
    // A name of its own for each test keeps its entries apart from real accounts and from other
    // tests that use the same keyring.
    prefix_ = halvotest::unique_name("acct");
  }
  void TearDown() override {
    // Failures are ignored because many of these accounts have no entry: a blank token stores
    // none, a removed account has lost its own, and an unavailable vault holds nothing.
    for (const auto& id : used_) (void)raw_->remove("session:" + id);
    ConfigTest::TearDown();
  }
  bool works() const { return GetParam() == VaultKind::secret_service; }
  // Makes an account id and remembers it for the tear-down. Ids that may reach the vault must come
  // from here, or their entries would stay in the keyring. Asking twice for the same name gives
  // the same id, and the second removal does no harm.
  std::string id(const std::string& s) {
    used_.push_back(prefix_ + "-" + s);
    return used_.back();
  }
  // Takes the full id and treats a failed read like a missing entry. With the unavailable vault
  // the result is therefore empty, so one expectation can cover both kinds.
  std::optional<std::string> in_vault(const std::string& account) {
    auto r = raw_->read("session:" + account);
    return r ? *r : std::nullopt;
  }
  // Saves the record and parses the file with the plain JSON library instead of read_config, so
  // the tests see exactly what was written.
  nlohmann::json saved_file(const LauncherConfig& c) {
    fs::path file = home_.path() / "config.json";
    auto saved = config::save_to(*store_.secrets, c, file);
    // EXPECT is used because ASSERT only works in functions that return nothing. After a failed
    // save the lines below would read whatever the file held before, or nothing.
    EXPECT_TRUE(saved.has_value());
    return nlohmann::json::parse(read_file(file));
  }

  std::shared_ptr<halvolauncher::platform::Vault> raw_;
  std::string prefix_;
  std::vector<std::string> used_;
};

TEST_P(TokenPlacement, WhereEachTokenGoes) {
  // The expected values apply to a working vault only; without one the expectation is derived from
  // the record itself. An empty optional in vault_holds means that the account must have no entry.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> saved;  // account, token
    std::optional<std::string> session_user;
    std::optional<std::string> session_token;
    // With a working vault: the file's saved tokens, the file's auth_token, what the vault holds.
    std::vector<std::string> file_saved_with_vault;
    // A JSON value because both outcomes have to be expressible: null when the token went into the
    // vault, and a text when it stayed in the file.
    nlohmann::json file_session_with_vault;
    std::vector<std::pair<std::string, std::optional<std::string>>> vault_holds;
  };
  // The rule behind the cases is that a token can move into the vault only if a user id exists to
  // file it under. Then the file keeps "" for a saved account and null for the session. A session
  // token without a user has no such id and stays in the file.
  const std::vector<Case> cases = {
      {"two saved accounts and a third signed-in user",
       {{"a", "tok-a"}, {"b", "tok-b"}},
       "c",
       "tok-c",
       {"", ""},
       nullptr,
       {{"a", "tok-a"}, {"b", "tok-b"}, {"c", "tok-c"}}},
      {"session token without a user stays in the file",
       {},
       std::nullopt,
       "tok-lone",
       {},
       "tok-lone",
       {}},
      {"signed-in user who is also saved",
       {{"a", "tok-a"}},
       "a",
       "tok-a",
       {""},
       nullptr,
       {{"a", "tok-a"}}},
      {"blank saved token stores nothing",
       {{"a", ""}},
       std::nullopt,
       std::nullopt,
       {""},
       nullptr,
       {{"a", std::nullopt}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with a new Secrets object. Otherwise the accounts of the previous case,
    // missing from the new record, would count as removed and be deleted from the vault during
    // this save.
    use_vault(raw_);
    // The case's position in the table, taken from its address, becomes part of the ids: the
    // second case uses "1-". The name "a" occurs in several cases and would otherwise share one
    // vault entry. This needs c to be a reference into the table and not a copy.
    std::string case_prefix = std::to_string(&c - cases.data()) + "-";
    LauncherConfig record = sample();
    for (const auto& [account, token] : c.saved)
      record.saved_accounts.push_back(SavedAccount{token, user(id(case_prefix + account)), 1});
    // When the session user is also a saved account, id() returns the same text for both, so the
    // record really holds one account twice.
    if (c.session_user) record.auth_user = user(id(case_prefix + *c.session_user));
    record.auth_token = c.session_token;

    nlohmann::json file = saved_file(record);
    std::vector<std::string> file_saved;
    for (const auto& a : file["saved_accounts"]) file_saved.push_back(a["token"]);
    if (works()) {
      EXPECT_EQ(file_saved, c.file_saved_with_vault);
      EXPECT_EQ(file["auth_token"], c.file_session_with_vault);
      // Looks past the Secrets object into the vault itself, so a token that was only remembered
      // in memory would not pass.
      for (const auto& [account, token] : c.vault_holds)
        EXPECT_EQ(in_vault(prefix_ + "-" + case_prefix + account), token) << account;
    } else {
      // Without a vault every token is written as it stands.
      std::vector<std::string> as_given;
      // Taken from the record after the save, which works because the writer gets the record as a
      // constant and leaves the tokens in it.
      for (const auto& a : record.saved_accounts) as_given.push_back(a.token);
      EXPECT_EQ(file_saved, as_given);
      EXPECT_EQ(file["auth_token"],
                record.auth_token ? nlohmann::json(*record.auth_token) : nlohmann::json(nullptr));
    }
    // The record given to the writer is never changed.
    for (const auto& a : record.saved_accounts) EXPECT_EQ(a.user.id.rfind(prefix_, 0), 0u);
  }
}

TEST_P(TokenPlacement, RemovedAccountLosesItsEntryAtTheNextSave) {
  // All three ids are registered for the tear-down, including the one whose entry is written
  // behind the Secrets object's back.
  std::string a = id("a"), b = id("b"), untouched = id("untouched");
  (void)raw_->store("session:" + untouched, "tok-u");  // not read in this run: left alone
  LauncherConfig record = sample();
  record.saved_accounts = {SavedAccount{"tok-a", user(a), 1}, SavedAccount{"tok-b", user(b), 2}};
  (void)saved_file(record);
  // Confirms the starting point. Without it, the later check that b's entry is gone would also
  // pass if the entry had never been stored.
  EXPECT_EQ(in_vault(b), works() ? std::optional<std::string>("tok-b") : std::nullopt);

  record.saved_accounts.pop_back();
  // The second save goes through the same Secrets object as the first. It compares nothing with
  // the old file's accounts here in the test; the removed account's entry simply has to be gone
  // once this save returns.
  nlohmann::json file = saved_file(record);
  EXPECT_EQ(in_vault(b), std::nullopt);
  EXPECT_EQ(in_vault(a), works() ? std::optional<std::string>("tok-a") : std::nullopt);
  EXPECT_EQ(file["saved_accounts"].size(), 1u);
  // Storing the untouched entry fails without a working vault, so there is something to look for
  // only with the keyring.
  if (works()) {
    EXPECT_EQ(in_vault(untouched), std::optional<std::string>("tok-u"));
  }
}

INSTANTIATE_TEST_SUITE_P(Vaults, TokenPlacement, HALVO_VAULT_KINDS, halvotest::vault_kind_name);

// ---- The store --------------------------------------------------------------------------------

TEST_F(ConfigTest, ConfigPathChoices) {
  // This call also creates the folder of the per-user file, which the next line depends on.
  EXPECT_EQ(config::config_path(), user_config_file());
  EXPECT_TRUE(fs::is_directory(user_config_file().parent_path()));
  {
    // A path given by the environment is returned as it stands and its folders are not created,
    // unlike the per-user choice above.
    ScopedEnv path("HALVOLAUNCHER_CONFIG_PATH", "/nowhere/at/all/cfg.json");
    EXPECT_EQ(config::config_path(), "/nowhere/at/all/cfg.json");
    EXPECT_FALSE(fs::exists("/nowhere/at/all"));
  }
  {
    ScopedEnv path("HALVOLAUNCHER_CONFIG_PATH", "/x/\xff.json");  // not text: ignored
    EXPECT_EQ(config::config_path(), user_config_file());
  }
  // Without any per-user folder the path is relative to the working directory (the password
  // database may still know a home; then the per-user path stands). The home it knows is the
  // user's own, which a test never writes: the case runs in a child as another user, whose
  // home does not exist, and only where this process may become one.
  if (geteuid() == 0) {
    // A child process is needed because changing the user cannot be undone and would affect all
    // later tests. Removing the variables stays inside the child as well.
    const pid_t child = halvotest::fork_child([] {
      // The group has to change first: after setuid the process no longer has the right to change
      // it. Exit code 2 marks a failed change of user, to tell it from code 1 for a wrong path.
      if (setgid(halvotest::kOtherUid) != 0 || setuid(halvotest::kOtherUid) != 0) return 2;
      ::unsetenv("HOME");
      ::unsetenv("XDG_CONFIG_HOME");
      ::unsetenv("XDG_DATA_HOME");
      // The per-user path of the password database's home for this user, when it has one.
      fs::path expected = "launcher_config.json";
      // Follows the order expected from config_path(): the password database's home if the user
      // has one, and the relative name only if there is no entry or its home is empty.
      if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir[0] != '\0')
        expected = fs::path(pw->pw_dir) / ".config/halvolauncher/halvolauncher/config/config.json";
      return config::config_path() == expected ? 0 : 1;
    });
    EXPECT_EQ(halvotest::wait_exit(child, std::chrono::seconds(60)), 0);
  }
}

// The profile name is reduced to the characters usable in a folder name: "side B-2!" loses its
// space and exclamation mark and becomes "sideB-2", both in the path and in active_profile().
TEST_F(ConfigTest, ProfileSeparatesTheConfiguration) {
  // In this style the child starts the test program again and runs this test from its beginning,
  // so nothing decided earlier in this process carries over. The fixture and the expected path are
  // built anew there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The profile is decided once per process: check it in a fresh one.
  fs::path expected = user_config_file().parent_path() / "profiles/sideB-2/config.json";
  // The child ends without the fixture's tear-down: it removes its own home (which the path's
  // folders were made in) itself.
  EXPECT_EXIT(
      {
        ::setenv("HALVOLAUNCHER_PROFILE", "side B-2!", 1);
        const bool ok = config::config_path() == expected && config::active_profile() == "sideB-2";
        std::error_code ec;
        fs::remove_all(home_.path(), ec);
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ConfigTest, LoadWithoutFileWritesTheDefaults) {
  LauncherConfig loaded = config::load(store_);
  EXPECT_EQ(loaded, config::default_config());
  // The defaults are not only returned but also saved, and the file must read back as the very
  // same record.
  EXPECT_EQ(config::read_config(read_file(user_config_file())).value(), loaded);
}

TEST_F(ConfigTest, TestEnvWritesNothing) {
  // The variable is set to an empty text: its presence counts, not its value.
  ScopedEnv test_env("HALVOLAUNCHER_TEST_ENV", "");
  // The fixture's store was made without looking at this variable, so the store has to be built
  // again for the flag to take effect.
  store_ = config::store_from_environment();
  EXPECT_TRUE(store_.test_env);
  EXPECT_EQ(config::load(store_), config::default_config());
  EXPECT_FALSE(fs::exists(user_config_file()));
  // A record with its own save path is still written there.
  LauncherConfig own = sample();
  // The record's own path takes precedence over the test mode, which blocks only the default
  // location.
  own.own_save_path = home_.path() / "own.json";
  EXPECT_TRUE(config::save(store_, own).has_value());
  EXPECT_TRUE(fs::exists(home_.path() / "own.json"));
}

TEST_F(ConfigTest, UnreadableFileIsMovedAsideWithAWarning) {
  // Each file plants a value that looks like a secret (kPlanted or its digits); the warning
  // names the reader's reason but never quotes the value.
  constexpr std::string_view kPlanted = "s3cr3tZ97318642051";
  // bad is the file's content, and reason is the beginning of the explanation expected in the
  // warning. The planted value appears as text, as a number or in an unterminated string, because
  // parser messages tend to quote the offending token.
  const struct {
    const char* name;
    std::string bad;
    const char* reason;
  } cases[] = {
      {"not json", "not json", "parse error at line 1, column 2: syntax error while parsing value"},
      {"unterminated secret", R"({"auth_token": "s3cr3tZ97318642051)",
       "parse error at line 1, column 35: syntax error while parsing value - invalid string: "
       "missing closing quote"},
      {"number of the wrong type", R"({"language": 97318642051})",
       "invalid type: integer, expected a string at language"},
      {"fraction of the wrong type", R"({"language": 0.97318642051})",
       "invalid type: floating point, expected a string at language"},
      {"record of the wrong type", R"({"saved_accounts": [97318642051]})",
       "invalid type: integer, expected struct SavedAccount at saved_accounts[0]"},
      {"text of the wrong type", R"({"offline_mode": "s3cr3tZ97318642051"})",
       "invalid type: string, expected a boolean at offline_mode"},
      {"number out of range", R"({"playtime_seconds": {"g": -97318642051}})",
       "invalid value: integer out of range, expected u64 at playtime_seconds.g"},
      {"byte-order mark", "\xEF\xBB\xBF{}", "unexpected byte-order mark at line 1, column 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case left, so that exactly one file moved aside is expected in each
    // round.
    fs::remove_all(user_config_file().parent_path());
    write_file(user_config_file(), c.bad);
    halvotest::LogCapture log;
    LauncherConfig loaded = config::load(store_);
    EXPECT_EQ(loaded, config::default_config());
    // After the damaged file has moved away, the defaults are written under the original name, so
    // the next start finds a readable file.
    EXPECT_EQ(config::read_config(read_file(user_config_file())).value(), loaded);
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(user_config_file().parent_path()))
      if (e.path().filename().string().starts_with("config.json.bad-")) aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    // The content moved aside must be byte for byte what the user had, so that it can still be
    // repaired by hand.
    EXPECT_EQ(read_file(aside[0]), c.bad);
    // "config.json.bad-" + yyyymmdd-hhmmss
    EXPECT_EQ(aside[0].filename().string().size(), std::string("config.json.bad-").size() + 15);
    const std::string text = log.text();
    EXPECT_EQ(log.count("moved it aside"), 1);
    std::istringstream lines(text);
    std::string warning;
    // Picks out the line with the warning. The count above has already established that there is
    // exactly one.
    for (std::string line; std::getline(lines, line);)
      if (line.find("moved it aside") != std::string::npos) warning = line;
    EXPECT_NE(warning.find(" WARN "), std::string::npos) << warning;
    // The closing quote is left out of the search text, so reason may be just the start of a
    // longer message, as in the case "not json".
    EXPECT_NE(warning.find(std::string("reason=\"") + c.reason), std::string::npos) << warning;
    // The digits and the text before them are searched separately, since the numeric cases plant
    // only the digits: "97318642051" first, then "s3cr3tZ". The whole log is searched, not just
    // the warning.
    EXPECT_EQ(text.find(kPlanted.substr(7)), std::string::npos) << text;
    EXPECT_EQ(text.find(kPlanted.substr(0, 7)), std::string::npos) << text;
  }
}

// Something the launcher may not read at the configuration's name is no damage: it stays where
// it is, nothing is moved aside or written there during the run, and the defaults carry the
// reason, which names the file.
TEST_F(ConfigTest, AFileThatCannotBeReadIsLeftInPlaceAndNeverWritten) {
  using halvotest::FileKind;
  const fs::path file = user_config_file();
  // Checks a load of the planted file: the outcome that reaches the caller.
  auto left_in_place = [&](const LauncherConfig& loaded) {
    // Reports by return value instead of by test assertions because it also runs in another
    // process below, where a recorded failure would not reach this one.
    if (!loaded.file_left_unread) return false;
    if (loaded.file_left_unread->find(file.string()) == std::string::npos) return false;
    // The reason is taken out before the comparison, since it is the only way in which the record
    // may differ from the defaults.
    LauncherConfig rest = loaded;
    rest.file_left_unread.reset();
    // No save of the run writes over it, a changed record's neither.
    LauncherConfig changed = loaded;
    // The change makes the record differ from what was loaded, so a refused save cannot be
    // explained by there being nothing new to write. The record still carries file_left_unread,
    // copied from the loaded one.
    changed.language = "en";
    return rest == config::default_config() && !config::save(store_, changed);
  };
  for (const auto& kind : halvotest::file_kinds()) {
    if (kind.kind == FileKind::link) continue;  // followed: below
    SCOPED_TRACE(kind.name);
    fs::remove_all(file.parent_path());
    fs::create_directories(file.parent_path());
    // An empty answer means that the file was planted; any other text is the reason it was not,
    // and shows up in the failure.
    ASSERT_EQ(halvotest::plant(kind.kind, file, R"({"language": "es"})"), "");
    // Taken after planting and compared after the load and the attempted save, so a new file
    // beside the planted one would be noticed as well.
    const auto before = halvotest::tree_snapshot(file.parent_path());
    halvotest::LogCapture log;
    // This kind depends on who is reading, so the load has to run through run_refused. Its outcome
    // comes back as an exit code, and the log is not checked for it.
    if (kind.kind == FileKind::refused) {
      // Owned by another user with mode 0600 (here: mode 0, read as another user when root).
      EXPECT_EQ(halvotest::run_refused([&] { return left_in_place(config::load(store_)) ? 0 : 1; }),
                0);
    } else {
      const LauncherConfig loaded = config::load(store_);
      EXPECT_TRUE(left_in_place(loaded)) << loaded.file_left_unread.value_or("(read)");
      // The message tells this case from damage: the file is reported once as left in place and
      // not as moved aside.
      EXPECT_EQ(log.count("Config file could not be read; leaving it in place"), 1) << log.text();
      EXPECT_EQ(log.count("moved it aside"), 0) << log.text();
    }
    EXPECT_EQ(halvotest::tree_snapshot(file.parent_path()), before);
  }
  // A link is followed: the configuration may live elsewhere.
  fs::remove_all(file.parent_path());
  fs::create_directories(file.parent_path());
  ASSERT_EQ(halvotest::plant(FileKind::link, file, R"({"language": "es"})"), "");
  // The language comes from the link's target, which proves that it was really read; the defaults
  // would give another one.
  const LauncherConfig linked = config::load(store_);
  EXPECT_EQ(linked.language, "es");
  EXPECT_EQ(linked.file_left_unread, std::nullopt);
}

// A file above the bound is refused unread, as damage: moved aside with its reason; one at the
// bound is read.
TEST_F(ConfigTest, AFileAboveTheBoundIsMovedAsideUnread) {
  const fs::path file = user_config_file();
  // The tail is 18 bytes long and the rest of the file is leading spaces, which JSON allows. Both
  // files are therefore valid text, and only the size can decide between them.
  const std::string tail = R"({"language": "es"})";
  for (const std::uint64_t size : {config::kConfigMaxBytes, config::kConfigMaxBytes + 1}) {
    SCOPED_TRACE(size);
    fs::remove_all(file.parent_path());
    write_file(file, std::string(size - tail.size(), ' ') + tail);
    halvotest::LogCapture log;
    const LauncherConfig loaded = config::load(store_);
    if (size == config::kConfigMaxBytes) {
      EXPECT_EQ(loaded.language, "es");
      EXPECT_EQ(log.count("moved it aside"), 0);
      // The file at the bound was read normally, so nothing below applies to it.
      continue;
    }
    EXPECT_EQ(loaded, config::default_config());
    EXPECT_EQ(config::read_config(read_file(file)).value(), loaded);
    EXPECT_EQ(log.count("moved it aside"), 1) << log.text();
    EXPECT_NE(log.text().find("larger than 4194304 bytes"), std::string::npos) << log.text();
    // Counts only the moved files that still have their full size; a truncated copy would leave
    // the count at 0 and fail the check.
    std::size_t aside = 0;
    for (const auto& e : fs::directory_iterator(file.parent_path()))
      if (e.path().filename().string().starts_with("config.json.bad-"))
        aside += fs::file_size(e.path()) == size;
    EXPECT_EQ(aside, 1u);
  }
}

TEST_F(ConfigTest, LoadRepairs) {
  // check runs twice for each case: on the loaded record and on the file read back. It must
  // therefore state only what holds in both places.
  struct Case {
    const char* name;
    std::string file;
    std::function<void(const LauncherConfig&)> check;
  };
  const std::string u = R"({"id":"s1","username":"ana","email":"a@x"})";
  const std::vector<Case> cases = {
      {"development URLs",
       R"({"manifest_url":"http://localhost:8080/manifest.json",)"
       R"("api_url":"http://localhost:8080"})",
       [](const LauncherConfig& c) {
         // The development address came in under the old key manifest_url, so the repair has to
         // act after the alias is resolved. An api_url with a path, two cases below, is taken as
         // the user's choice and kept.
         EXPECT_EQ(c.server_url, config::kDefaultServerUrl);
         EXPECT_EQ(c.api_url, config::kDefaultApiUrl);
       }},
      {"empty api_url", R"({"api_url":""})",
       [](const LauncherConfig& c) { EXPECT_EQ(c.api_url, config::kDefaultApiUrl); }},
      {"api_url with a path stays", R"({"api_url":"http://localhost:8080/v2"})",
       [](const LauncherConfig& c) { EXPECT_EQ(c.api_url, "http://localhost:8080/v2"); }},
      {"session without saved accounts", R"({"auth_token":"t1","auth_user":)" + u + "}",
       [](const LauncherConfig& c) {
         // A signed-in user missing from the list gets an entry there with the session's token.
         // The token also shows in the file because this fixture has no working vault.
         ASSERT_EQ(c.saved_accounts.size(), 1u);
         EXPECT_EQ(c.saved_accounts[0].token, "t1");
         EXPECT_EQ(c.saved_accounts[0].user.id, "s1");
         EXPECT_EQ(c.saved_accounts[0].last_used, 1u);
       }},
      {"two folders, none default",
       R"({"install_dir":"/old","library_folders":[{"path":"/a","label":"A"},{"path":"/b","label":"B"}]})",
       [](const LauncherConfig& c) {
         // The first folder becomes the default one, and the install folder follows it: "/old" is
         // replaced by "/a". The default folder and install_dir have to name the same place.
         EXPECT_TRUE(c.library_folders[0].is_default);
         EXPECT_FALSE(c.library_folders[1].is_default);
         EXPECT_EQ(c.install_dir, "/a");
       }},
      {"no folders", R"({"install_dir":"/only","library_folders":[]})",
       [](const LauncherConfig& c) {
         // The opposite direction: with an empty list, the install folder is kept and becomes the
         // only library folder.
         EXPECT_EQ(c.library_folders,
                   (std::vector<LibraryFolder>{{"/only", "Biblioteca Padrão", true}}));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(user_config_file(), c.file);
    LauncherConfig loaded = config::load(store_);
    c.check(loaded);
    // Every repair is saved.
    auto on_disk = config::read_config(read_file(user_config_file()));
    // Needed before the second check, which dereferences the result.
    ASSERT_TRUE(on_disk);
    c.check(*on_disk);
  }
}

TEST_F(ConfigTest, BlankTokenAccountsStayWhileTheVaultIsUnavailable) {
  // Two ways to be without a vault: one that is unavailable by itself, and the keyring's vault
  // switched off by the environment. An empty value is enough for the second.
  for (const char* disable : {static_cast<const char*>(nullptr), ""}) {
    ScopedEnv off("HALVOLAUNCHER_DISABLE_VAULT", disable);
    // The pointer decides, not the text: "" is not null and so selects the keyring's vault. The
    // variable has to be set before this call, because the last argument reads it from the
    // environment.
    use_vault(disable ? halvolauncher::platform::make_secret_service_vault()
                      : halvolauncher::platform::make_unavailable_vault(),
              secrets::switched_off_by_environment());
    write_file(user_config_file(),
               R"({"saved_accounts":[{"token":"","user":{"id":"k1","username":"k","email":"k@x"}},)"
               R"({"token":"plain","user":{"id":"k2","username":"l","email":"l@x"}}],)"
               R"("auth_token":null,"auth_user":{"id":"k1","username":"k","email":"k@x"}})");
    LauncherConfig loaded = config::load(store_);
    ASSERT_EQ(loaded.saved_accounts.size(), 2u) << "accounts needing a new sign-in are kept";
    // A blank token usually means that the real one is in the vault. While the vault cannot be
    // asked, nobody knows whether it is lost, so the account stays. With a working keyring the
    // same entry is dropped, as the test further down shows.
    EXPECT_EQ(loaded.saved_accounts[0].token, "");
    EXPECT_EQ(loaded.saved_accounts[1].token, "plain");
    EXPECT_EQ(loaded.auth_token, std::nullopt);
  }
}

// For tests of loading that need a working keyring. Its set-up replaces the base one completely,
// so the store uses the real vault from the start.
class StoreWithKeyring : public ConfigTest {
 protected:
  void SetUp() override {
    HALVO_REQUIRE_KEYRING();
    raw_ = halvolauncher::platform::make_secret_service_vault();
    use_vault(raw_);
    a_ = halvotest::unique_name("acct-a");
    b_ = halvotest::unique_name("acct-b");
  }
  void TearDown() override {
    // raw_ is still null if the keyring requirement ended the set-up early. Failed removals are
    // ignored, because not each test stores both accounts.
    if (raw_)
      for (const auto& id : {a_, b_}) (void)raw_->remove("session:" + id);
    ConfigTest::TearDown();
  }
  // Pastes id and token into the text without escaping, so neither may contain a quote or a
  // backslash. The id also serves as the user name.
  std::string account_json(const std::string& id, const std::string& token) {
    return R"({"token":")" + token + R"(","user":{"id":")" + id + R"(","username":")" + id +
           R"(","email":"e"},"last_used":3})";
  }
  std::shared_ptr<halvolauncher::platform::Vault> raw_;
  std::string a_, b_;
};

TEST_F(StoreWithKeyring, LoadFillsTokensBackAndDropsAccountsTheVaultLost) {
  // Only the first account gets an entry. Both are blank in the file, so the vault's answer is all
  // that tells them apart.
  ASSERT_TRUE(raw_->store("session:" + a_, "vault-tok-a").has_value());
  write_file(user_config_file(), R"({"saved_accounts":[)" + account_json(a_, "") + "," +
                                     account_json(b_, "") +
                                     R"(],"auth_token":null,"auth_user":{"id":")" + a_ +
                                     R"(","username":"x","email":"e"}})");
  LauncherConfig loaded = config::load(store_);
  // The second account is gone because a working vault answered that it has no token for it, which
  // leaves nothing to sign in with.
  ASSERT_EQ(loaded.saved_accounts.size(), 1u);
  EXPECT_EQ(loaded.saved_accounts[0].user.id, a_);
  EXPECT_EQ(loaded.saved_accounts[0].token, "vault-tok-a");
  // The session's token was null in the file and is found through the signed-in user's id, in the
  // same entry as the saved account's token.
  EXPECT_EQ(loaded.auth_token, std::optional<std::string>("vault-tok-a"));
}

TEST_F(StoreWithKeyring, PlainTokensMigrateIntoTheVault) {
  halvotest::LogCapture log;
  write_file(user_config_file(), R"({"saved_accounts":[)" + account_json(a_, "plain-a") + "]}");
  LauncherConfig loaded = config::load(store_);
  // The record in memory keeps the real token. Only its resting place changes: the two checks
  // below find it in the vault and blank in the file, so the load must have saved the file again.
  EXPECT_EQ(loaded.saved_accounts.at(0).token, "plain-a");
  EXPECT_EQ(raw_->read("session:" + a_).value(), std::optional<std::string>("plain-a"));
  auto file = nlohmann::json::parse(read_file(user_config_file()));
  EXPECT_EQ(file["saved_accounts"][0]["token"], "");
  EXPECT_EQ(log.count("Migrating session tokens from config file to the OS credential vault"), 1);
  // The migration is logged, but the token itself must not appear in the log.
  EXPECT_EQ(log.text().find("plain-a"), std::string::npos);
}

// ---- Accounts and texts -----------------------------------------------------------------------

TEST_F(ConfigTest, SavedAccountOperations) {
  LauncherConfig c = sample();
  c.own_save_path = home_.path() / "acc.json";
  // The small last_used values are easy to tell from the current time, which the operations below
  // write.
  c.saved_accounts = {SavedAccount{"t1", user("1", "ana"), 5},
                      SavedAccount{"t2", user("2", "bia"), 6}};

  // Upsert: the first account matching by id or user name is replaced.
  AuthUserInfo newcomer = user("2", "ana");
  // The newcomer matches the first account by name and the second by id. The first match in list
  // order wins, so "ana" is replaced and "bia" stays. From here on two accounts have the id "2",
  // which the later steps depend on.
  config::remember_saved_account(c, "t-new", newcomer);
  ASSERT_EQ(c.saved_accounts.size(), 2u);
  EXPECT_EQ(c.saved_accounts[0].user, newcomer);
  EXPECT_EQ(c.saved_accounts[0].token, "t-new");
  // Replacing an account stamps it with the current time in Unix seconds; the bound only has to be
  // far above the 5 it had before.
  EXPECT_GT(c.saved_accounts[0].last_used, 1'600'000'000u);
  EXPECT_EQ(c.saved_accounts[1].token, "t2");
  EXPECT_EQ(c.auth_token, "t-new");
  EXPECT_EQ(c.auth_user, newcomer);
  // Matches no account by id or name, so it is appended and becomes the session.
  config::remember_saved_account(c, "t3", user("3", "cai"));
  ASSERT_TRUE(config::save(store_, c).has_value());
  EXPECT_EQ(c.saved_accounts.size(), 3u);
  EXPECT_EQ(config::read_config(read_file(home_.path() / "acc.json")).value().saved_accounts.size(),
            3u);

  // Activate: the first account of that id becomes the session.
  EXPECT_EQ(config::use_saved_account(c, "nobody"), std::nullopt);
  // The unknown id changed nothing: the session still belongs to the account remembered last.
  EXPECT_EQ(c.auth_token, "t3");
  auto active = config::use_saved_account(c, "2");
  ASSERT_TRUE(active);
  // Two accounts have the id "2"; the token "t-new" shows that the first one was taken and not the
  // one holding "t2".
  EXPECT_EQ(active->token, "t-new");
  EXPECT_EQ(c.auth_token, "t-new");
  EXPECT_EQ(c.auth_user->id, "2");
  // The time of use is updated in the list itself, not only in the returned copy.
  EXPECT_EQ(c.saved_accounts[0].last_used, active->last_used);

  // Remove: another account leaves the session; the signed-in id ends it and every account of
  // that id goes (the upserted one took id "2" as well).
  config::forget_saved_account(c, "3");
  EXPECT_EQ(c.auth_token, "t-new");
  config::forget_saved_account(c, "2");
  EXPECT_EQ(c.auth_token, std::nullopt);
  EXPECT_EQ(c.auth_user, std::nullopt);
  // Three accounts were listed: "3" went with the first call, and the two sharing the id "2" both
  // went with the second.
  EXPECT_TRUE(c.saved_accounts.empty());
}

TEST_F(ConfigTest, PlaytimeText) {
  LauncherConfig c = sample();
  // The values lie on both sides of each limit. Minutes are cut, not rounded: 3599 seconds are
  // 59.98 minutes and give "59 min". From 3600 on, hours with one decimal are shown, so 5400 gives
  // "1.5 h". Zero reads the same as a game without an entry.
  c.playtime_seconds = {{"zero", 0}, {"s", 59}, {"m", 60}, {"mm", 3599}, {"h", 3600}, {"hh", 5400}};
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"absent", "Nunca jogado"}, {"zero", "Nunca jogado"}, {"s", "< 1 min jogado"},
      {"m", "1 min jogados"},     {"mm", "59 min jogados"}, {"h", "1.0 h jogadas"},
      {"hh", "1.5 h jogadas"},
  };
  for (const auto& [game, text] : cases) EXPECT_EQ(config::playtime_text(c, game), text) << game;
}

// ---- Catalog helpers ---------------------------------------------------------------------------

TEST_F(ConfigTest, BuiltinCatalog) {
  auto catalog = content::builtin_catalog();
  ASSERT_EQ(catalog.games.size(), 2u);
  const auto& first = catalog.games[0];
  const auto& second = catalog.games[1];
  EXPECT_EQ(first.id, "the-mirehold");
  EXPECT_EQ(first.app_id, 1001);
  EXPECT_EQ(first.name, "The Mirehold");
  EXPECT_EQ(first.banner_url, std::nullopt);
  // The first game has a Windows entry only, which the manifest URL test below uses as its example
  // of a game without a build for this platform.
  EXPECT_EQ(first.platforms.size(), 1u);
  EXPECT_EQ(first.platforms.at("windows").manifest, "the-mirehold/manifest-windows.json");
  EXPECT_EQ(second.id, "stonewake");
  EXPECT_EQ(second.app_id, 1002);
  EXPECT_EQ(second.platforms.at("linux").manifest, "stonewake/manifest-linux.json");
  EXPECT_EQ(second.platforms.at("macos").manifest, "stonewake/manifest-macos.json");
  EXPECT_EQ(second.description,
            "Um mundo procedural de exploração, sobrevivência e construção cooperativa para "
            "Linux, Windows e macOS.");
  // A second call must give an equal catalog, so its content does not depend on earlier calls.
  EXPECT_EQ(content::builtin_catalog(), catalog);
}

TEST_F(ConfigTest, PlatformManifestUrl) {
  using halvolauncher::core::content::GameEntry;
  using halvolauncher::core::content::GamePlatformInfo;
  // Builds a game with a single Linux entry. The expected URLs below therefore hold only where
  // these tests run as a Linux build.
  auto entry = [](std::string manifest) {
    GameEntry e;
    e.id = "g";
    e.platforms["linux"] = GamePlatformInfo{std::move(manifest)};
    return e;
  };
  struct Case {
    GameEntry entry;
    std::string base;
    std::optional<std::string> url;
  };
  // A relative manifest is appended to the base, with a slash added only if the base does not end
  // in one. A slash at the manifest's start is kept, which gives the double slash in the third
  // case. A full http or https URL replaces the base, while "https:/" lacks the second slash and
  // counts as relative.
  const std::vector<Case> cases = {
      {entry("g/manifest-linux.json"), "https://cdn.example/c",
       "https://cdn.example/c/g/manifest-linux.json"},
      {entry("g/m.json"), "https://cdn.example/c/", "https://cdn.example/c/g/m.json"},
      {entry("/g/m.json"), "https://cdn.example/c", "https://cdn.example/c//g/m.json"},
      {entry("https://other.example/m.json"), "https://cdn.example/",
       "https://other.example/m.json"},
      {entry("http://x/m.json"), "https://cdn.example/", "http://x/m.json"},
      {entry("https:/"), "https://b", "https://b/https:/"},
      {content::builtin_catalog().games[0], "https://b/", std::nullopt},
      {content::builtin_catalog().games[1], std::string(config::kDefaultServerUrl),
       std::string(config::kDefaultServerUrl) + "stonewake/manifest-linux.json"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(content::platform_manifest_url(c.entry, c.base), c.url) << c.base;
    // Both functions must agree: a URL exists exactly when the game has an entry for this
    // platform.
    EXPECT_EQ(content::has_platform_entry(c.entry), c.url.has_value());
  }
}

TEST_F(ConfigTest, ParseCatalog) {
  // The entry has neither app_id nor banner_url, so this also shows that a catalog without them is
  // accepted.
  auto ok = content::parse_catalog(
      R"({"games":[{"id":"a","name":"A","description":"d","platforms":{"linux":{"manifest":"a/m.json"}}}]})");
  ASSERT_TRUE(ok.has_value()) << ok.error().chain();
  EXPECT_EQ(ok->games.at(0).platforms.at("linux").manifest, "a/m.json");
  // Broken text, a wrong type and an array in place of the object. The empty array is refused
  // here, although the configuration reader accepts one as a record.
  for (std::string bad : {"not json", R"({"games":5})", "[]"}) {
    auto failed = content::parse_catalog(bad);
    ASSERT_FALSE(failed.has_value()) << bad;
    EXPECT_EQ(failed.error().message(), "Falha ao analisar catalog.json");
    // The message is the same for all three, so the actual reason has to be kept among the causes.
    EXPECT_FALSE(failed.error().causes().empty());
  }
}

}  // namespace

// A configuration file that cannot be read and cannot be moved aside either is never written
// over with the defaults: the start-up gets the defaults in memory and the file keeps its bytes.
// Two real ways the move fails: a name too long to take the ".bad-<stamp>" suffix in a folder
// that is writable, where only the store's own refusal keeps the defaults from replacing the
// file, and a folder the process may not write (the file unreadable to it too; last, as it is
// skipped where no such folder can be made).
TEST_F(ConfigTest, AFileThatCannotBeMovedAsideIsNeverWrittenOver) {
  // The text ends where a value should begin, so it cannot be parsed, yet it still holds a setting
  // that the user would lose if the file were replaced.
  const std::string bad = R"({"language": "pt-BR", "install_dir": )";  // cut short
  {
    SCOPED_TRACE("name too long for the suffix");
    halvotest::TempDir dir;
    // 250 bytes: the temporary file's name (".tmp" more) still fits in a name, ".bad-" and the
    // stamp do not.
    const fs::path file = dir / (std::string(245, 'c') + ".json");
    write_file(file, bad);
    ScopedEnv path_env("HALVOLAUNCHER_CONFIG_PATH", file.c_str());
    const auto before = halvotest::tree_snapshot(dir.path());
    halvotest::LogCapture log;
    // file_left_unread is not cleared before this comparison, unlike in the second part: this file
    // could be read, and only its text is damaged.
    EXPECT_EQ(config::load(store_), config::default_config());
    // Nothing may have been added, removed or replaced in the folder; the next line then compares
    // the file's bytes directly.
    EXPECT_EQ(halvotest::tree_snapshot(dir.path()), before);
    EXPECT_EQ(read_file(file), bad);
    EXPECT_EQ(log.count("could not be moved aside; leaving it in place"), 1) << log.text();
  }
  {
    SCOPED_TRACE("read-only folder");
    halvotest::TempDir dir;
    const fs::path file = dir / "config.json";
    write_file(file, bad);
    // Permission bits keep this process out of both; root ignores them, so a root run drops to
    // another user in a child.
    fs::permissions(file, fs::perms::none);
    // The folder can still be listed and entered but not written, so neither a rename nor a new
    // file is possible in it.
    fs::permissions(dir.path(), fs::perms(0555));
    ScopedEnv path_env("HALVOLAUNCHER_CONFIG_PATH", file.c_str());
    const auto before = halvotest::tree_snapshot(dir.path());
    const pid_t child = halvotest::fork_child([&] {
      // 77 is this test's own code for conditions that cannot be set up here, kept apart from 1
      // for a wrong result. The change of user happens in the child, so the parent can still
      // restore the permissions.
      if (::geteuid() == 0 && ::setuid(halvotest::kOtherUid) != 0) return 77;
      // Checks that the permissions really bind this process before relying on them. If either
      // access were still possible, the load would succeed and the result would say nothing about
      // the rule.
      if (::access(dir.path().c_str(), W_OK) == 0 || ::access(file.c_str(), R_OK) == 0) return 77;
      LauncherConfig loaded = config::load(store_);
      // This file could not even be opened, so the record must carry the reason. It is then
      // cleared, because the rest has to equal the defaults.
      if (!loaded.file_left_unread) return 1;
      loaded.file_left_unread.reset();
      return loaded == config::default_config() ? 0 : 1;
    });
    const int status = halvotest::wait_exit(child, std::chrono::seconds(60));
    // Restored before the status is looked at, because the skip below leaves the function at once
    // and the temporary folder must be writable again for its removal. The final read of the file
    // needs its permission back as well.
    fs::permissions(dir.path(), fs::perms(0755));
    fs::permissions(file, fs::perms(0644));
    if (status == 77) {
      GTEST_SKIP()
          << "needs root: this process ignores permission bits and cannot run as another user";
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(halvotest::tree_snapshot(dir.path()), before);
    EXPECT_EQ(read_file(file), bad);
  }
}
