#include "base/json.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

namespace json = halvolauncher::base::json;

namespace {

// Records shaped like the launcher's own: a user, a saved account, launch settings, a config.

struct User {
  std::string id;
  std::string username;
  std::string email;
  std::optional<std::string> display_name;
  std::optional<bool> is_admin;
  std::optional<std::int32_t> account_id;
  std::optional<std::vector<std::string>> owned_game_ids;

  bool operator==(const User&) const = default;
  static constexpr auto json_record() {
    using S = User;
    return json::record<S>(
               "User", json::field("id", &S::id), json::field("username", &S::username),
               json::field("email", &S::email), json::field("display_name", &S::display_name),
               json::field("is_admin", &S::is_admin), json::field("account_id", &S::account_id),
               json::field("owned_game_ids", &S::owned_game_ids))
        .array_min(3);
  }
};

struct Account {
  std::string token;
  User user;
  std::uint64_t last_used = 0;

  bool operator==(const Account&) const = default;
  static constexpr auto json_record() {
    using S = Account;
    return json::record<S>("Account", json::field("token", &S::token).defaulted(),
                           json::field("user", &S::user),
                           json::field("last_used", &S::last_used).defaulted())
        .array_min(2);
  }
};

struct Settings {
  std::string launch_options;
  bool show_console = false;
  std::string branch;

  bool operator==(const Settings&) const = default;
  static constexpr auto json_record() {
    using S = Settings;
    return json::record<S>("Settings",
                           json::field("launch_options", &S::launch_options).defaulted(),
                           json::field("show_console", &S::show_console).defaulted(),
                           json::field("branch", &S::branch).defaulted().omit_empty())
        .array_min(0);
  }
};

std::filesystem::path default_install_dir() { return "/data/games"; }

struct Config {
  std::string server_url;
  std::vector<Account> saved_accounts;
  std::optional<std::string> auth_token;
  std::filesystem::path install_dir;
  std::map<std::string, std::uint64_t> playtime_seconds;
  std::unordered_map<std::string, Settings> game_settings;
  std::string selected_game_id = "the-mirehold";
  std::vector<std::string> extra_args;
  bool offline_mode = false;

  bool operator==(const Config&) const = default;
  static constexpr auto json_record() {
    using S = Config;
    namespace j = json;
    return j::record<S>("Config",
                        j::field("server_url", &S::server_url)
                            .defaulted("https://content.example/")
                            .alias("manifest_url"),
                        j::field("saved_accounts", &S::saved_accounts).defaulted(),
                        j::field("auth_token", &S::auth_token),
                        j::field("install_dir", &S::install_dir).defaulted(&default_install_dir),
                        j::field("playtime_seconds", &S::playtime_seconds).defaulted(),
                        j::field("game_settings", &S::game_settings).defaulted(),
                        j::field("selected_game_id", &S::selected_game_id).defaulted(),
                        j::field("extra_args", &S::extra_args).defaulted(),
                        j::field("offline_mode", &S::offline_mode).defaulted())
        .array_min(0);
  }
};

// A tagged enumeration like the wire messages.

struct SetPresence {
  std::string status;
  std::optional<std::string> game_id;
  std::optional<std::int32_t> app_id;

  bool operator==(const SetPresence&) const = default;
  static constexpr auto json_record() {
    using S = SetPresence;
    return json::record<S>("SetPresence", json::field("status", &S::status),
                           json::field("game_id", &S::game_id).omit_none(),
                           json::field("app_id", &S::app_id).omit_none())
        .tag("set_presence");
  }
};

struct Signal {
  std::string target_user_id;
  nlohmann::json payload;

  bool operator==(const Signal&) const = default;
  static constexpr auto json_record() {
    using S = Signal;
    return json::record<S>("Signal", json::field("target_user_id", &S::target_user_id),
                           json::field("payload", &S::payload))
        .tag("p2p_signal");
  }
};

struct StoreStats {
  std::uint64_t request_id = 0;
  std::vector<std::string> achievements;
  std::map<std::string, double> stats;

  bool operator==(const StoreStats&) const = default;
  static constexpr auto json_record() {
    using S = StoreStats;
    return json::record<S>("StoreStats", json::field("request_id", &S::request_id),
                           json::field("achievements", &S::achievements),
                           json::field("stats", &S::stats))
        .tag("store_stats");
  }
};

struct Ping {
  bool operator==(const Ping&) const = default;
  static constexpr auto json_record() { return json::record<Ping>("Ping").tag("ping"); }
};

using Message = std::variant<SetPresence, Signal, StoreStats, Ping>;

}  // namespace

template <>
inline constexpr std::string_view json::enum_name<Message> = "Message";

namespace {

User make_user(std::string id, std::string username, std::string email) {
  User u;
  u.id = std::move(id);
  u.username = std::move(username);
  u.email = std::move(email);
  return u;
}

SetPresence make_presence(std::string status) {
  SetPresence p;
  p.status = std::move(status);
  return p;
}

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// ---------------------------------------------------------------------------------------------

struct Case {
  const char* name;
  std::string text;
  const char* error;  // nullptr: reads; else a part of the error text
};

// Reads every case as T and checks the outcome.
template <class T>
void expect_cases(const std::vector<Case>& cases, const json::ReadOptions& options = {}) {
  for (const auto& c : cases) {
    auto r = json::read<T>(c.text, options);
    if (!c.error) {
      EXPECT_TRUE(r) << c.name << ": " << r.error().message();
    } else {
      ASSERT_FALSE(r) << c.name;
      EXPECT_NE(r.error().message().find(c.error), std::string::npos)
          << c.name << ": " << r.error().message();
    }
  }
}

TEST(JsonRead, ConfigDocuments) {
  const std::vector<Case> cases = {
      {"empty object", "{}", nullptr},
      {"empty array", "[]", nullptr},
      {"white space around", " \t\r\n{} \n\t\r ", nullptr},
      {"repeated key", R"({"offline_mode":true,"offline_mode":true})",
       "duplicate field `offline_mode`"},
      {"alias repeated with key", R"({"server_url":"a","manifest_url":"b"})",
       "duplicate field `server_url`"},
      {"alias twice", R"({"manifest_url":"a","manifest_url":"b"})", "duplicate field `server_url`"},
      {"null in defaulted field", R"({"selected_game_id":null})",
       "invalid type: null, expected a string at selected_game_id"},
      {"null in optional field", R"({"auth_token":null})", nullptr},
      {"number as text", R"({"selected_game_id":5})",
       "invalid type: integer `5`, expected a string at selected_game_id"},
      {"string as boolean", R"({"offline_mode":"true"})",
       "invalid type: string, expected a boolean at offline_mode"},
      {"integer as boolean", R"({"offline_mode":1})", "expected a boolean"},
      {"string where record expected", R"("config")",
       "invalid type: string, expected struct Config"},
      {"null where record expected", "null", "invalid type: null, expected struct Config"},
      {"number where nested record expected", R"({"saved_accounts":[5]})",
       "invalid type: integer `5`, expected struct Account at saved_accounts[0]"},
      {"missing required nested field",
       R"({"saved_accounts":[{"user":{"id":"u","username":"n"}}]})",
       "missing field `email` at saved_accounts[0].user"},
      {"missing required record", R"({"saved_accounts":[{"token":"t"}]})",
       "missing field `user` at saved_accounts[0]"},
      {"byte-order mark", "\xEF\xBB\xBF{}", "byte-order mark"},
      {"second value after the object", "{} {}", "trailing characters at line 1, column 4"},
      {"text after the object", "{}x", "trailing characters"},
      {"second value on next line", "{}\n[]", "trailing characters at line 2, column 1"},
      {"nothing", "", "parse error"},
      {"only white space", "  \n", "parse error"},
      {"comment", "{} // no", "trailing characters"},
      {"leading comment", "/* c */ {}", "parse error"},
      {"not JSON", "{'a':1}", "parse error"},
      {"unterminated", R"({"a":)", "parse error"},
      {"raw control character in string", "{\"selected_game_id\":\"a\x01\"}", "parse error"},
      {"invalid UTF-8 in string", "{\"selected_game_id\":\"\xC3\x28\"}", "parse error"},
      {"unknown keys at every level", R"({
          "x":{"deep":[1,{"y":null}]},"x":2,
          "saved_accounts":[{"user":{"id":"u","username":"n","email":"e","zz":[{}]},"q":1}],
          "game_settings":{"g":{"launch_options":"-w","more":{"a":[true]}}}})",
       nullptr},
      {"map repeats keep last", R"({"playtime_seconds":{"g":1,"g":2}})", nullptr},
      {"array form too long", "[" + std::string(R"("a",[],null,"/p",{},{},"g",[],false,1)") + "]",
       "invalid length 10, expected struct Config with 9 elements"},
      {"array form of record not allowed as scalar list", R"({"extra_args":"a b"})",
       "invalid type: string, expected a sequence at extra_args"},
      {"list element of wrong type", R"({"extra_args":["a",1]})",
       "invalid type: integer `1`, expected a string at extra_args[1]"},
      {"path as number", R"({"install_dir":7})", "expected a path string at install_dir"},
      {"map value wrong", R"({"game_settings":{"g":{"show_console":"no"}}})",
       "invalid type: string, expected a boolean at game_settings.g.show_console"},
      {"128 deep inside unknown key", "{\"x\":" + nested(127) + "}", nullptr},
      {"129 deep inside unknown key", "{\"x\":" + nested(128) + "}",
       "recursion limit exceeded at line 1, column 133"},
  };
  expect_cases<Config>(cases);
}

TEST(JsonRead, DefaultsAndValues) {
  auto empty = json::read<Config>("{}");
  ASSERT_TRUE(empty) << empty.error().message();
  EXPECT_EQ(empty->server_url, "https://content.example/");
  EXPECT_EQ(empty->install_dir, std::filesystem::path("/data/games"));
  EXPECT_EQ(empty->selected_game_id, "the-mirehold");
  EXPECT_FALSE(empty->auth_token);
  EXPECT_EQ(*json::read<Config>("[]"), *empty);

  auto legacy = json::read<Config>(R"({"manifest_url":"https://old/"})");
  ASSERT_TRUE(legacy);
  EXPECT_EQ(legacy->server_url, "https://old/");
  auto written = json::write_compact(*legacy);
  ASSERT_TRUE(written);
  EXPECT_NE(written->find(R"("server_url":"https://old/")"), std::string::npos);
  EXPECT_EQ(written->find("manifest_url"), std::string::npos);

  auto maps = json::read<Config>(
      R"({"playtime_seconds":{"g":1,"h":18446744073709551615,"g":2},"x":{"playtime_seconds":5}})");
  ASSERT_TRUE(maps) << maps.error().message();
  EXPECT_EQ(maps->playtime_seconds.at("g"), 2u);
  EXPECT_EQ(maps->playtime_seconds.at("h"), 18446744073709551615u);

  auto accents = json::read<Config>(R"({"selected_game_id":"Biblioteca Padr\u00e3o \"q\"\\"})");
  ASSERT_TRUE(accents);
  EXPECT_EQ(accents->selected_game_id, "Biblioteca Padrão \"q\"\\");
}

TEST(JsonRead, IntegerRanges) {
  struct Num {
    const char* text;
    const char* error;
  };
  const std::vector<Num> u64 = {
      {"0", nullptr},
      {"18446744073709551615", nullptr},
      {"-1", "invalid value: integer out of range, expected u64"},
      {"1.5", "invalid type: floating point `1.5`, expected u64"},
      {"1e3", "invalid type: floating point `1000.0`, expected u64"},
      {"1.0", "invalid type: floating point"},
      {"18446744073709551616", "invalid type: floating point"},
      {R"("5")", "invalid type: string, expected u64"},
      {"null", "invalid type: null, expected u64"},
      {"true", "invalid type: boolean `true`, expected u64"},
  };
  for (const auto& n : u64) {
    auto r = json::read<Config>(std::string(R"({"playtime_seconds":{"g":)") + n.text + "}}");
    if (!n.error) {
      EXPECT_TRUE(r) << n.text << ": " << r.error().message();
    } else {
      ASSERT_FALSE(r) << n.text;
      EXPECT_NE(r.error().message().find(n.error), std::string::npos) << r.error().message();
      EXPECT_TRUE(r.error().message().ends_with(" at playtime_seconds.g")) << r.error().message();
    }
  }
  EXPECT_EQ(json::read<std::uint64_t>("18446744073709551615").value(), 18446744073709551615u);

  const std::vector<Num> i32 = {
      {"2147483647", nullptr},
      {"-2147483648", nullptr},
      {"2147483648", "invalid value: integer out of range, expected i32"},
      {"-2147483649", "invalid value: integer out of range, expected i32"},
      {"1.0", "invalid type: floating point `1.0`, expected i32"},
      {R"("5")", "invalid type: string, expected i32"},
  };
  for (const auto& n : i32) {
    auto r = json::read<std::int32_t>(n.text);
    if (!n.error) {
      EXPECT_TRUE(r) << n.text;
    } else {
      ASSERT_FALSE(r) << n.text;
      EXPECT_EQ(r.error().message(), n.error);
    }
  }
  EXPECT_EQ(json::read<std::int32_t>("-2147483648").value(), -2147483648);
  EXPECT_EQ(json::read<std::int64_t>("-9223372036854775808").value(), INT64_MIN);
  EXPECT_FALSE(json::read<std::int64_t>("9223372036854775808"));
  EXPECT_EQ(json::read<std::uint32_t>("4294967295").value(), 4294967295u);
  EXPECT_EQ(json::read<std::uint32_t>("4294967296").error().message(),
            "invalid value: integer out of range, expected u32");
  EXPECT_EQ(json::read<double>("3").value(), 3.0);
  EXPECT_EQ(json::read<double>("-2.5e-3").value(), -2.5e-3);
  EXPECT_FALSE(json::read<double>("null"));
}

// The error of reading the text as T, or nothing when it reads.
template <class T>
std::optional<halvolauncher::base::Error> read_error(const std::string& text) {
  auto r = json::read<T>(text);
  if (r) return std::nullopt;
  return std::move(r.error());
}

// A number that does not fit its field may be a secret typed into the wrong place: the error
// names the field and the expected type, never the digits.
TEST(JsonRead, OutOfRangeErrorLeavesTheNumberOut) {
  const struct {
    const char* name;
    std::optional<halvolauncher::base::Error> (*read)(const std::string&);
    std::string text;
    const char* error;
  } cases[] = {
      {"negative for a u64 map value", read_error<Config>,
       R"({"playtime_seconds":{"g":-7342915873}})",
       "invalid value: integer out of range, expected u64 at playtime_seconds.g"},
      {"too large for an i32 field", read_error<Message>,
       R"({"type":"set_presence","status":"a","app_id":7342915873})",
       "invalid value: integer out of range, expected i32 at app_id"},
      {"too small for an i32 field", read_error<Message>,
       R"({"type":"set_presence","status":"a","app_id":-7342915873})",
       "invalid value: integer out of range, expected i32 at app_id"},
      {"negative for a u64 field", read_error<Message>,
       R"({"type":"store_stats","request_id":-7342915873,"achievements":[],"stats":{}})",
       "invalid value: integer out of range, expected u64 at request_id"},
      {"too large for a u32", read_error<std::uint32_t>, "7342915873",
       "invalid value: integer out of range, expected u32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto error = c.read(c.text);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), c.error);
    EXPECT_EQ(error->chain().find("7342915873"), std::string::npos) << error->chain();
  }
}

TEST(JsonRead, ArrayForm) {
  const std::string user = R"(["u","n","e"])";
  const std::vector<Case> cases = {
      {"too short", "[\"t\"]", "invalid length 1, expected struct Account with 3 elements"},
      {"empty", "[]", "invalid length 0, expected struct Account with 3 elements"},
      {"minimum", "[\"t\"," + user + "]", nullptr},
      {"exact", "[\"t\"," + user + ",7]", nullptr},
      {"too long", "[\"t\"," + user + ",7,8]",
       "invalid length 4, expected struct Account with 3 elements"},
      {"null for defaulted", "[null," + user + "]",
       "invalid type: null, expected a string at token"},
      {"nested record short", R"(["t",["u","n"]])",
       "invalid length 2, expected struct User with 7 elements at user"},
      {"nested nulls for optional", R"(["t",["u","n","e",null,null]])", nullptr},
  };
  expect_cases<Account>(cases);
  auto exact = json::read<Account>("[\"t\"," + user + ",7]");
  ASSERT_TRUE(exact);
  EXPECT_EQ(*exact, (Account{"t", make_user("u", "n", "e"), 7}));
  auto minimum = json::read<Account>("[\"t\"," + user + "]");
  EXPECT_EQ(minimum->last_used, 0u);

  json::ReadOptions objects_only;
  objects_only.array_form = false;
  EXPECT_EQ(json::read<Account>("[\"t\"," + user + "]", objects_only).error().message(),
            "invalid type: sequence, expected struct Account");
}

TEST(JsonRead, NestingLimit) {
  EXPECT_TRUE(json::parse(nested(128)));
  auto deep = json::parse(nested(129));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().message(), "recursion limit exceeded at line 1, column 129");
  EXPECT_TRUE(json::parse(nested(127), json::ReadOptions::wire()));
  EXPECT_FALSE(json::parse(nested(128), json::ReadOptions::wire()));
  // A huge nesting fails at the limit without recursion.
  EXPECT_FALSE(json::parse(nested(1'000'000)));
}

TEST(JsonRead, DocumentKeepsOrderAndRepeats) {
  auto v = json::parse(R"({"b":1,"a":[true,null,-2,2.5,"s"],"b":{}})");
  ASSERT_TRUE(v);
  const auto& m = v->members();
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].key, "b");
  EXPECT_EQ(m[1].key, "a");
  EXPECT_EQ(m[2].key, "b");
  EXPECT_TRUE(v->find("b")->is_object());
  EXPECT_EQ(m[1].value.items()[2].type(), json::Value::Type::integer);
  EXPECT_EQ(m[0].value.type(), json::Value::Type::unsigned_integer);
  EXPECT_EQ(json::write_compact(*v).value(), R"({"b":1,"a":[true,null,-2,2.5,"s"],"b":{}})");
}

TEST(JsonRead, Prefix) {
  auto p = json::parse_prefix(R"({"a":1} trailing)");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->consumed, 7u);
  auto n = json::parse_prefix("12 x");
  ASSERT_TRUE(n);
  EXPECT_EQ(n->consumed, 2u);
  EXPECT_EQ(json::parse_prefix("12")->consumed, 2u);
  EXPECT_EQ(json::parse_prefix("  \"s\"x")->consumed, 5u);
  EXPECT_FALSE(json::parse("12 x"));
}

// ---------------------------------------------------------------------------------------------

Config sample_config() {
  Config c;
  c.server_url = "https://content.example/";
  c.auth_token = std::nullopt;
  c.install_dir = "/home/zé/jogos";
  c.saved_accounts.push_back(
      {"", User{"u1", "ana", "a@x", "Ana Lú", true, -5, {{"g1", "g2"}}}, 42});
  c.saved_accounts.push_back({"tok", make_user("u2", "bia", "b@x"), 0});
  c.playtime_seconds = {{"g1", 18446744073709551615u}};
  c.game_settings = {{"g1", Settings{"-w \"x\"\ttab\x01", true, ""}}};
  c.selected_game_id = "Biblioteca Padrão";
  return c;
}

TEST(JsonWrite, PrettyBytes) {
  const std::string expected = R"({
  "server_url": "https://content.example/",
  "saved_accounts": [
    {
      "token": "",
      "user": {
        "id": "u1",
        "username": "ana",
        "email": "a@x",
        "display_name": "Ana Lú",
        "is_admin": true,
        "account_id": -5,
        "owned_game_ids": [
          "g1",
          "g2"
        ]
      },
      "last_used": 42
    },
    {
      "token": "tok",
      "user": {
        "id": "u2",
        "username": "bia",
        "email": "b@x",
        "display_name": null,
        "is_admin": null,
        "account_id": null,
        "owned_game_ids": null
      },
      "last_used": 0
    }
  ],
  "auth_token": null,
  "install_dir": "/home/zé/jogos",
  "playtime_seconds": {
    "g1": 18446744073709551615
  },
  "game_settings": {
    "g1": {
      "launch_options": "-w \"x\"\ttab\u0001",
      "show_console": true
    }
  },
  "selected_game_id": "Biblioteca Padrão",
  "extra_args": [],
  "offline_mode": false
})";
  auto text = json::write_pretty(sample_config());
  ASSERT_TRUE(text) << text.error().message();
  EXPECT_EQ(*text, expected);

  Config empty_maps;
  empty_maps.install_dir = "/p";
  auto e = json::write_pretty(empty_maps);
  EXPECT_NE(e->find("\"playtime_seconds\": {},\n"), std::string::npos);
  EXPECT_NE(e->find("\"saved_accounts\": [],\n"), std::string::npos);
  EXPECT_EQ(e->back(), '}');
}

TEST(JsonWrite, CompactBytesAndEscapes) {
  Settings s{"a\"b\\c\n\r\b\f\t\x1f\x7fé", false, "beta"};
  EXPECT_EQ(json::write_compact(s).value(),
            "{\"launch_options\":\"a\\\"b\\\\c\\n\\r\\b\\f\\t\\u001f\x7f\xC3\xA9\","
            "\"show_console\":false,\"branch\":\"beta\"}");
  EXPECT_EQ(json::write_compact(Settings{}).value(),
            R"({"launch_options":"","show_console":false})");
  EXPECT_EQ(json::write_pretty(Settings{}).value(),
            "{\n  \"launch_options\": \"\",\n  \"show_console\": false\n}");
  EXPECT_EQ(json::write_pretty(std::vector<int>{}).value(), "[]");
  EXPECT_EQ(json::write_pretty(std::map<std::string, int>{}).value(), "{}");
}

TEST(JsonWrite, RoundTrips) {
  const Config c = sample_config();
  for (bool pretty : {true, false}) {
    auto text = pretty ? json::write_pretty(c) : json::write_compact(c);
    ASSERT_TRUE(text);
    auto back = json::read<Config>(*text);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, c);
  }
  auto list = json::read<std::vector<Account>>(json::write_compact(c.saved_accounts).value());
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, c.saved_accounts);
}

TEST(JsonWrite, InvalidTextFails) {
  Config c;
  c.install_dir = std::filesystem::path(std::string("/games/\xFF\xFE"));
  auto r = json::write_pretty(c);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "path is not valid UTF-8 at install_dir");

  Config s;
  s.install_dir = "/p";
  s.saved_accounts.push_back({"\xC3", make_user("u", "n", "e"), 0});
  EXPECT_EQ(json::write_compact(s).error().message(),
            "string is not valid UTF-8 at saved_accounts[0].token");

  Config k;
  k.install_dir = "/p";
  k.playtime_seconds["\xE2\x82"] = 1;
  EXPECT_FALSE(json::write_compact(k));
}

// ---------------------------------------------------------------------------------------------

TEST(JsonTagged, Reading) {
  const std::vector<Case> cases = {
      {"tag first", R"({"type":"set_presence","status":"online"})", nullptr},
      {"tag last", R"({"status":"online","extra":[{}],"type":"set_presence"})", nullptr},
      {"no fields with extras", R"({"x":1,"type":"ping","y":{"z":[]}})", nullptr},
      {"missing tag", R"({"status":"online"})", "missing field `type`"},
      {"duplicate tag", R"({"type":"ping","type":"ping"})", "duplicate field `type`"},
      {"unknown tag", R"({"type":"pingg"})",
       "unknown variant `pingg`, expected one of `set_presence`, `p2p_signal`, `store_stats`, "
       "`ping`"},
      {"tag case", R"({"type":"Ping"})", "unknown variant `Ping`"},
      {"tag not a string", R"({"type":1})",
       "invalid type: integer `1`, expected variant identifier"},
      {"not an object", R"("ping")",
       "invalid type: string, expected internally tagged enum Message"},
      {"missing field", R"({"type":"p2p_signal","target_user_id":"u"})", "missing field `payload`"},
      {"null payload", R"({"type":"p2p_signal","target_user_id":"u","payload":null})", nullptr},
      {"field twice", R"({"type":"set_presence","status":"a","status":"a"})",
       "duplicate field `status`"},
      {"field case differs", R"({"type":"set_presence","Status":"a"})", "missing field `status`"},
      {"app id out of range", R"({"type":"set_presence","status":"a","app_id":3000000000})",
       "invalid value: integer out of range, expected i32 at app_id"},
      {"request id negative",
       R"({"type":"store_stats","request_id":-1,"achievements":[],"stats":{}})",
       "invalid value: integer out of range, expected u64 at request_id"},
      {"stat as null",
       R"({"type":"store_stats","request_id":1,"achievements":[],"stats":{"a":null}})",
       "invalid type: null, expected f64 at stats.a"},
      {"array form, tag first", R"(["set_presence","online",null,null])", nullptr},
      {"array form without tag", "[]", "invalid length 0"},
      {"second value", R"({"type":"ping"} {})", "trailing characters"},
  };
  expect_cases<Message>(cases, json::ReadOptions::wire());
  auto presence = json::read<Message>(R"({"status":"away","app_id":-5,"type":"set_presence"})");
  ASSERT_TRUE(presence);
  EXPECT_EQ(std::get<SetPresence>(*presence), (SetPresence{"away", std::nullopt, -5}));

  // The wire limit counts the message object as the first level.
  const std::string deep = R"({"type":"p2p_signal","target_user_id":"u","payload":)";
  EXPECT_TRUE(json::read<Message>(deep + nested(126) + "}", json::ReadOptions::wire()));
  EXPECT_FALSE(json::read<Message>(deep + nested(127) + "}", json::ReadOptions::wire()));
}

TEST(JsonTagged, Writing) {
  EXPECT_EQ(json::write_compact(Message{make_presence("online")}).value(),
            R"({"type":"set_presence","status":"online"})");
  EXPECT_EQ(json::write_compact(Message{SetPresence{"in_game", "g", -5}}).value(),
            R"({"type":"set_presence","status":"in_game","game_id":"g","app_id":-5})");
  EXPECT_EQ(json::write_compact(Message{Ping{}}).value(), R"({"type":"ping"})");

  Signal sig{"u", nlohmann::json::parse(R"({"type":"offer","b":[1,{"z":1,"a":2}],"a":null})")};
  EXPECT_EQ(
      json::write_compact(Message{sig}).value(),
      R"({"type":"p2p_signal","target_user_id":"u","payload":{"a":null,"b":[1,{"a":2,"z":1}],"type":"offer"}})");

  StoreStats st{18446744073709551615u, {"b", "a"}, {{"z", 3.0}, {"a", 0.1}, {"m", 1e300}}};
  EXPECT_EQ(
      json::write_compact(Message{st}).value(),
      R"({"type":"store_stats","request_id":18446744073709551615,"achievements":["b","a"],"stats":{"a":0.1,"m":1e+300,"z":3.0}})");
  st.stats = {{"nan", std::nan("")}};
  auto with_nan = json::write_compact(Message{st});
  ASSERT_TRUE(with_nan);
  EXPECT_NE(with_nan->find(R"("nan":null)"), std::string::npos);
  EXPECT_FALSE(json::read<Message>(*with_nan));

  for (const Message& m : {Message{SetPresence{"a", "g", 1}}, Message{sig}, Message{Ping{}},
                           Message{StoreStats{7, {"x"}, {{"k", 2.5}, {"j", 4.0}}}}}) {
    auto text = json::write_compact(m);
    ASSERT_TRUE(text);
    auto back = json::read<Message>(*text);
    ASSERT_TRUE(back) << *text << ": " << back.error().message();
    EXPECT_EQ(*back, m) << *text;
  }
}

TEST(JsonGeneric, Values) {
  auto g = json::read<nlohmann::json>(R"({"b":1,"a":-2,"b":[1.5,"x",null,true]})");
  ASSERT_TRUE(g);
  EXPECT_EQ(json::write_compact(*g).value(), R"({"a":-2,"b":[1.5,"x",null,true]})");
  auto o = json::read<nlohmann::ordered_json>(R"({"b":1,"a":2})");
  EXPECT_EQ(json::write_compact(*o).value(), R"({"b":1,"a":2})");

  auto as_generic = json::to_generic(SetPresence{"online", "g", 3});
  ASSERT_TRUE(as_generic);
  EXPECT_EQ((*as_generic)["app_id"], 3);
  auto back = json::from_generic<SetPresence>(*as_generic);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, (SetPresence{"online", "g", 3}));
  EXPECT_FALSE(json::from_generic<SetPresence>(nlohmann::json{{"status", 1}}));

  nlohmann::json binary = nlohmann::json::binary({1, 2});
  EXPECT_FALSE(json::write_compact(binary));
}

// Kinds on members of other shapes: an optional plain member, a required std::optional.
struct Kinds {
  std::string from_username;        // optional kind on a plain member: absent/null = default
  std::optional<std::string> text;  // required although std::optional: null is none
  std::vector<std::string> tags;    // optional kind on a list: absent/null = empty
  std::optional<std::string> note;  // written only when present
  nlohmann::json extra = nlohmann::json::object();  // defaulted generic value: null is an error

  static constexpr auto json_record() {
    using S = Kinds;
    return json::record<S>("Kinds", json::field("from_username", &S::from_username).optional(),
                           json::field("text", &S::text).required(),
                           json::field("tags", &S::tags).optional().omit_empty(),
                           json::field("note", &S::note).omit_empty(),
                           json::field("extra", &S::extra).defaulted().omit_empty());
  }
};

TEST(JsonRead, KindsOnOtherMembers) {
  auto a = json::read<Kinds>(R"({"text":null,"from_username":null,"tags":null})");
  ASSERT_TRUE(a) << a.error().message();
  EXPECT_EQ(a->from_username, "");
  EXPECT_FALSE(a->text);
  EXPECT_TRUE(a->tags.empty());
  EXPECT_EQ(json::read<Kinds>("{}").error().message(), "missing field `text`");
  EXPECT_EQ(json::read<Kinds>(R"({"text":null,"extra":null})").error().message(),
            "invalid type: null, expected any value at extra");
  EXPECT_EQ(json::read<Kinds>(R"({"text":null,"extra":[2]})")->extra, nlohmann::json::array({2}));
  auto b = json::read<Kinds>(R"({"text":"t","tags":["x"],"note":"n"})");
  ASSERT_TRUE(b);
  EXPECT_EQ(*b->text, "t");
  EXPECT_EQ(json::write_compact(*b).value(),
            R"({"from_username":"","text":"t","tags":["x"],"note":"n"})");
  EXPECT_EQ(json::write_compact(Kinds{}).value(), R"({"from_username":"","text":null})");
}

TEST(JsonRead, TextsAndWhiteSpace) {
  const std::vector<Case> cases = {
      {"escaped key matches", R"({"selected_game_id":"a","\u006fffline_mode":5})",
       "expected a boolean at offline_mode"},
      {"escaped key repeats", R"({"offline_mode":true,"\u006fffline_mode":true})",
       "duplicate field `offline_mode`"},
      {"key case differs", R"({"Offline_Mode":"skipped"})", nullptr},
      {"surrogate pair", R"({"selected_game_id":"\ud83d\ude00"})", nullptr},
      {"lone surrogate", R"({"selected_game_id":"\ud83d"})", "parse error"},
      {"escaped NUL", R"({"selected_game_id":"a\u0000b"})", nullptr},
      {"form feed after", "{}\f", "trailing characters"},
      {"no-break space after", "{}\xC2\xA0", "trailing characters"},
      {"NUL after", std::string("{}\0", 3), "trailing characters"},
      {"exponent with capital", R"({"playtime_seconds":{"g":1E2}})", "floating point"},
      {"leading zero", R"({"playtime_seconds":{"g":01}})", "parse error"},
      {"plus sign", R"({"playtime_seconds":{"g":+1}})", "parse error"},
      {"NaN literal", R"({"playtime_seconds":{"g":NaN}})", "parse error"},
      {"true as text", R"({"selected_game_id":true})", "invalid type: boolean `true`"},
      {"key not a string", R"({1:2})", "parse error"},
      {"trailing comma", R"({"a":1,})", "parse error"},
  };
  expect_cases<Config>(cases);
  EXPECT_EQ(json::read<Config>(R"({"selected_game_id":"\ud83d\ude00"})")->selected_game_id,
            "\xF0\x9F\x98\x80");
  const std::string nul = json::read<std::string>(R"("a\u0000b")").value();
  EXPECT_EQ(nul, std::string("a\0b", 3));
  EXPECT_EQ(json::write_compact(nul).value(), R"("a\u0000b")");
}

TEST(JsonRead, SyntaxErrorsNamePositionNotContent) {
  auto r = json::read<Config>("{\n  \"auth_token\": \"secret-token\x01\"\n}");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message().find("line 2"), std::string::npos) << r.error().message();
  EXPECT_EQ(r.error().message().find("secret"), std::string::npos) << r.error().message();
  auto t = json::read<Config>(R"({"saved_accounts":"secret-token"})");
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().message().find("secret"), std::string::npos) << t.error().message();
}

TEST(JsonRead, TopLevelContainers) {
  auto m = json::read<std::map<std::string, Account>>(
      R"({"a":{"user":{"id":"1","username":"n","email":"e"}},"b":["t",["2","m","f"],3]})");
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(m->at("b").last_used, 3u);
  auto bad =
      json::read<std::vector<Account>>(R"([{"user":{"id":"1","username":"n","email":"e"}},{}])");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "missing field `user` at [1]");
  auto msgs = json::read<std::vector<Message>>(
      R"([{"type":"ping"},["ping"],{"type":"set_presence","status":"x"}])");
  ASSERT_TRUE(msgs) << msgs.error().message();
  EXPECT_EQ(msgs->size(), 3u);
  EXPECT_EQ(json::read<Message>(R"(["ping",1])").error().message(),
            "invalid length 1, expected struct Ping with 0 elements");
  auto dom = json::parse(R"({"a":[1,2]})");
  ASSERT_TRUE(dom);
  auto list = json::from_value<std::vector<int>>(dom->members()[0].value);
  EXPECT_EQ(list.value(), (std::vector<int>{1, 2}));
}

}  // namespace
