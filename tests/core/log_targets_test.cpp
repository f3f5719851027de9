// The log targets name their module: every target that the code of src/ spells out starts with
// the namespace of the file's folder (src/core/config/store.cpp logs under a target starting
// "halvolauncher::core::config"), so a filter on a folder's target catches all of its lines and
// none of another folder's; the few names the log's readers know are listed, file by file, as
// the fixed targets below. A logger never borrows another module's target constant either.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Targets that are not a module path: the fatal-error line and the library components whose
// levels the default filter sets.
const std::set<std::string> kForeignTargets = {"crash_handler", "qt.gui.clipboard",
                                               "libnice::agent"};
// Targets outside the rule that the log's readers know by name, so they stay as they are, each
// with the file that writes it and why: the main module's events under "halvolauncher", the other
// lines under the module that owns the flow they belong to. The test fails once a file no longer
// writes its entry, so the table cannot outlive the code.
struct FixedTarget {
  std::string file;
  std::string name;
  std::string why;
};
const std::vector<FixedTarget> kFixedTargets = {
    {"app/launcher.cpp", "halvolauncher",
     "\"Event loop stopped; shutting down HalvoLauncher\" and the other start-up and shut-down "
     "lines are the main module's events"},
    {"app/presence_fanout.cpp", "halvolauncher::handlers::auth",
     "\"Ignored platform notification from a non-friend\" is the notification routing's line, "
     "written under the account handlers' name"},
    {"core/game_link/legacy_port.cpp", "halvolauncher::core::instance",
     "\"Game notification port busy (\" is the instance guard's line"},
    {"core/game_link/legacy_port.cpp", "halvolauncher",
     "the \"Ignoring HOSTING notification\" warnings are the main module's"},
    {"core/instance/instance_pipe.cpp", "halvolauncher",
     "\"Received SHOW command from another instance\" and the other commands are the main "
     "module's events"},
    {"core/launch/launch_options.cpp", "halvolauncher::core::launch_options",
     "\"Launch options: reserved environment variable ignored\" is known under the launch "
     "options module's own name"},
    {"core/setup/self_install.cpp", "halvolauncher::core::installer",
     "\"Installer options applied\" and the other installation lines are the installer "
     "module's (installer::install_launcher, installer::apply_installer_options)"},
    {"game_session/join.cpp", "halvolauncher::handlers::library",
     "joining a friend's game (library::join_friend_game) is the library module's operation"},
    {"handlers/frame/web_page.cpp", "halvolauncher::handlers::window",
     "\"SSO para o site falhou (\" is the web sign-in line, known under the window module's "
     "name"},
    {"handlers/friends/presence_routing.cpp", "halvolauncher::handlers::auth",
     "\"Sincronização remota de status do jogador: \" is the notification routing's line, "
     "written under the account handlers' name"},
    {"handlers/library/callbacks.cpp", "halvolauncher::handlers::downloads",
     "\"Navigating to Downloads & Updates page\" is the downloads module's line"},
    {"handlers/profile/profile.cpp", "halvolauncher::handlers::auth",
     "\"Erro ao carregar perfil de \" and \"Erro ao salvar perfil: \" are the account handlers' "
     "lines"},
    {"pictures/loader.cpp", "halvolauncher::handlers::images",
     "\"Image not loaded: \" is the images handlers' line, wherever the loader lives"},
    {"self_update/self_update.cpp", "halvolauncher::lifecycle",
     "\"Background launcher update check failed: \" and \"Background launcher update failed: \" "
     "are the lifecycle's lines"},
};

struct Target {
  std::string file;  // below src/
  int line = 0;
  std::string name;
  bool borrowed = false;  // a qualified constant of another module, not a literal
};

// The namespace of a folder below src/: "halvolauncher" and the folder's path, the composition
// root (app/) being halvolauncher::main.
std::string folder_namespace(const fs::path& rel_file) {
  std::string ns = "halvolauncher";
  bool first = true;
  for (const auto& part : rel_file.parent_path()) {
    const std::string p = part.string();
    ns += "::" + (first && p == "app" ? std::string("main") : p);
    first = false;
  }
  return ns;
}

// The log targets one source text names: the literal of a Logger, of a logging macro or
// logging::write, and of a text constant named like a log target (kLog, k...Target), plus every
// Logger made from another namespace's constant.
std::vector<Target> targets_in(const std::string& file, std::string text) {
  // Comments may quote targets of any module; drop whole-line comments.
  text = std::regex_replace(text, std::regex(R"(^[ \t]*//[^\n]*)", std::regex::multiline), "");
  // Each form starts at a keyword; the pattern is matched right there, over a short window.
  struct Form {
    const char* keyword;
    std::regex pattern;  // group 1: the target
    bool borrowed;
  };
  static const std::vector<Form> forms = {
      {"Logger", std::regex(R"re(Logger(?:\s+\w+)?\s*[{(]\s*"([^"]*)")re"), false},
      {"Logger", std::regex(R"re(Logger(?:\s+\w+)?\s*[{(]\s*((?:\w+::)+k\w+))re"), true},
      {"HLOG_", std::regex(R"re(HLOG_[A-Z]+\s*\(\s*"([^"]*)")re"), false},
      {"logging::write", std::regex(R"re(logging::write\s*\(\s*"([^"]*)")re"), false},
      {"string_view k", std::regex(R"re(string_view\s+k(?:Log|\w*Target)\s*=\s*"([^"]*)")re"),
       false},
  };
  std::vector<Target> out;
  for (const auto& form : forms)
    for (auto at = text.find(form.keyword); at != std::string::npos;
         at = text.find(form.keyword, at + 1)) {
      if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_'))
        continue;
      const std::string window = text.substr(at, 200);
      std::smatch m;
      if (!std::regex_search(window, m, form.pattern, std::regex_constants::match_continuous))
        continue;
      const std::string name = m[1].str();
      // The logging module's own constants name library targets.
      if (form.borrowed && (name.starts_with("logging::") || name.starts_with("core::logging::")))
        continue;
      const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
      out.push_back({file, line, name, form.borrowed});
    }
  return out;
}

std::vector<Target> targets_of_tree(const fs::path& src) {
  std::vector<Target> out;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto& t : targets_in(fs::relative(entry.path(), src).generic_string(), text))
      out.push_back(std::move(t));
  }
  return out;
}

// Why the target breaks the rule, or "" when it keeps to it.
std::string fault(const Target& t) {
  if (t.borrowed) return "borrows the target constant " + t.name;
  if (kForeignTargets.contains(t.name)) return "";
  const std::string ns = folder_namespace(t.file);
  if (t.name == ns || t.name.starts_with(ns + "::")) return "";
  return "target \"" + t.name + "\" is outside " + ns;
}

bool fixed(const Target& t) {
  return !t.borrowed && std::any_of(kFixedTargets.begin(), kFixedTargets.end(), [&](const auto& f) {
    return f.file == t.file && f.name == t.name;
  });
}

}  // namespace

TEST(LogTargets, EveryTargetStartsWithItsFoldersNamespace) {
  const auto targets = targets_of_tree(fs::path(HALVO_SOURCE_DIR) / "src");
  // The scan sees the program's loggers (a broken pattern would pass every file vacuously).
  EXPECT_GT(targets.size(), 40u);
  for (const auto& t : targets) {
    const std::string why = fault(t);
    if (!why.empty() && !fixed(t)) ADD_FAILURE() << t.file << ":" << t.line << ": " << why;
  }
  for (const auto& [file, name, why] : kFixedTargets)
    EXPECT_TRUE(std::any_of(
        targets.begin(), targets.end(),
        [&](const Target& t) { return t.file == file && t.name == name && !fault(t).empty(); }))
        << file << " no longer logs under " << name << " (kept because " << why
        << "): drop it from kFixedTargets";
}

// The scanner itself, on each form a target is written in.
TEST(LogTargets, TheScannerFindsEveryFormAndItsFault) {
  struct Case {
    const char* file;
    const char* text;
    std::vector<std::string> faults;  // one per target found, "" for a good one
  };
  const std::vector<Case> cases = {
      {"core/config/store.cpp",
       R"(constexpr logging::Logger kLog{"halvolauncher::core::config"};)",
       {""}},
      {"core/config/store.cpp",
       R"(constexpr logging::Logger kLog{"halvolauncher::core::configx"};)",
       {R"(target "halvolauncher::core::configx" is outside halvolauncher::core::config)"}},
      {"core/setup/a.cpp",
       "HLOG_WARN(\n    \"halvolauncher\",\n    \"text\");",
       {R"(target "halvolauncher" is outside halvolauncher::core::setup)"}},
      {"app/launcher.cpp", R"(logging::write("halvolauncher::main", Level::error, text);)", {""}},
      {"app/launcher.cpp",
       R"(logging::write("halvolauncher::app", Level::error, text);)",
       {R"(target "halvolauncher::app" is outside halvolauncher::main)"}},
      {"handlers/x/x.h",
       R"(inline constexpr std::string_view kLogTarget = "halvolauncher::y";)",
       {R"(target "halvolauncher::y" is outside halvolauncher::handlers::x)"}},
      {"handlers/x/x.cpp",
       "constexpr core::logging::Logger kLogger{auth::kLog};",
       {"borrows the target constant auth::kLog"}},
      {"core/p2p/s.cpp", "constexpr logging::Logger kIce{logging::kIceAgentTarget};", {}},
      {"core/logging/l.cpp", R"(constexpr std::string_view kCrashTarget = "crash_handler";)", {""}},
      {"main.cpp", R"(constexpr Logger kLogger{"halvolauncher"};)", {""}},
      {"core/a.cpp", "  // HLOG_INFO(\"halvolauncher::other\", \"quoted in a comment\");", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (const auto& t : targets_in(c.file, c.text)) got.push_back(fault(t));
    EXPECT_EQ(got, c.faults) << c.file << ": " << c.text;
  }
}
