// The build's layering, checked on every source file of src/: each folder belongs to one layer,
// and a layer includes only the project headers of the layers below it. Logic below the UI never
// reaches up into Qt, handlers, windows or the composition root, and only the OS layer includes
// OS headers. On the Qt side, the picture loader (pictures/) includes neither handlers nor window
// facades, the context layer and the top-level modules never include handlers (not even through
// another header), a handler folder reaches into another one only through the headers that
// folder offers as shared, and no two folders of the Qt side include each other.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The base layer: the vocabulary that the OS layer may use too.
const std::vector<std::string> kBase = {"base/"};
// The context layer: the shared state, the service interfaces, the handler context and the
// notices, which handlers and top-level modules are handed.
const std::vector<std::string> kContext = {"context/"};
// The top-level modules of the Qt side.
const std::vector<std::string> kTopLevel = {"lifecycle/",  "game_session/", "self_update/",
                                            "sdk_server/", "net_bridge/",   "overlay_host/"};
// Includes across the rule that wait for their module's rework, each with its file; the test fails
// once one no longer occurs, so the list only shrinks.
const std::vector<std::pair<std::string, std::string>> kPendingExceptions = {};
// What a handler folder offers the other handler folders: the headers they really need. Any other
// header of a handler folder is its own. The games' properties windows (handlers/game_settings/)
// offer none: they follow the games' jobs owner by themselves, and the library reaches them only
// through the main window's library area.
const std::vector<std::pair<std::string, std::vector<std::string>>> kSharedHandlerHeaders = {
    {"handlers/frame/", {"web_page.h"}},  {"handlers/friends/", {"presence_status.h"}},
    {"handlers/images/", {"images.h"}},   {"handlers/library/", {"pictures.h"}},
    {"handlers/profile/", {"profile.h"}}, {"handlers/store/", {"pictures.h"}},
};

// The handler files that still include the whole main window's facade; the list only shrinks. The
// other handlers reach the window through ui/frame.h, ui/navigation.h and the areas' facades.
const std::set<std::string> kMainWindowIncluders = {"handlers/inbox/inbox.cpp"};

struct Layer {
  std::string name;
  // Files of this layer: paths below src/ that start with one of these (the longest match wins).
  std::vector<std::string> folders;
  // Project headers it may include: prefixes of paths below src/ (or the generated headers).
  std::vector<std::string> may_include;
  bool qt = false;
  bool os_headers = false;
  // Prefixes of may_include that this layer still must not include.
  std::vector<std::string> never_include = {};
};

std::vector<Layer> layers() {
  std::vector<std::string> below_ui = kBase;
  for (const char* p : {"core/", "platform/", "version.h"}) below_ui.emplace_back(p);
  // What the top-level modules may include; the handlers may include these and the handlers.
  std::vector<std::string> context = below_ui;
  for (const char* p : {"ui/", "platform/qt/"}) context.emplace_back(p);
  context.insert(context.end(), kContext.begin(), kContext.end());
  std::vector<std::string> top_level = context;
  top_level.insert(top_level.end(), kTopLevel.begin(), kTopLevel.end());
  // The game SDK's protocol records (halvo_app links the SDK library).
  top_level.emplace_back("halvo_sdk/");
  std::vector<std::string> modules = top_level;
  modules.emplace_back("pictures/");
  modules.emplace_back("handlers/");
  std::vector<std::string> platform = kBase;
  platform.emplace_back("platform/");
  std::vector<std::string> everything = modules;
  everything.emplace_back("app/");
  std::vector<std::string> ui = below_ui;
  ui.emplace_back("ui/");
  std::vector<std::string> pictures = ui;
  pictures.emplace_back("pictures/");
  return {
      {"base", kBase, kBase},
      {"platform", {"platform/"}, platform, false, true},
      {"platform (Qt)", {"platform/qt/"}, platform, true, true},
      {"core", {"core/"}, below_ui},
      {"ui", {"ui/"}, ui, true},
      {"pictures", {"pictures/"}, pictures, true, false, {"ui/windows/"}},
      {"context", kContext, context, true},
      {"handlers", {"handlers/"}, modules, true},
      {"top-level modules", kTopLevel, top_level, true},
      {"composition root", {"app/", "main.cpp"}, everything, true},
  };
}

bool starts_with_any(const std::string& s, const std::vector<std::string>& prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](const auto& p) { return s.starts_with(p); });
}

// The layer of a file below src/: the one whose folder prefix matches longest.
const Layer* layer_of(const std::vector<Layer>& all, const std::string& rel) {
  const Layer* best = nullptr;
  std::size_t best_len = 0;
  for (const auto& layer : all)
    for (const auto& f : layer.folders)
      if (rel.starts_with(f) && f.size() > best_len) {
        best = &layer;
        best_len = f.size();
      }
  return best;
}

// The handler folder of a path below src/ ("handlers/friends/"); empty outside handlers/.
std::string handler_folder(const std::string& rel) {
  if (!rel.starts_with("handlers/")) return {};
  const auto slash = rel.find('/', std::string("handlers/").size());
  return slash == std::string::npos ? std::string("handlers/") : rel.substr(0, slash + 1);
}

bool is_shared_handler_header(const std::string& target) {
  const std::string folder = handler_folder(target);
  for (const auto& [owner, headers] : kSharedHandlerHeaders)
    if (owner == folder)
      return std::find(headers.begin(), headers.end(), target.substr(folder.size())) !=
             headers.end();
  return false;
}

const std::regex kProjectInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
const std::regex kQtInclude(R"(^\s*#\s*include\s*<(Q[A-Za-z]+|qt[A-Za-z]*/))");
const std::regex kOsInclude(
    R"(^\s*#\s*include\s*<(unistd\.h|fcntl\.h|sys/[a-z_]+\.h|pwd\.h|grp\.h|dlfcn\.h|windows\.h|spawn\.h|libsecret/|signal\.h|netinet/|arpa/|poll\.h|termios\.h|X11/|xcb/|glib|gio/|nice/))");

struct Include {
  std::string file;    // below src/
  std::string target;  // the included project header
};

// Every project include of the C++ files below `src`.
std::vector<Include> project_includes(const fs::path& src) {
  std::vector<Include> out;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    std::ifstream in(entry.path());
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
      if (std::regex_search(line, m, kProjectInclude))
        out.push_back({fs::relative(entry.path(), src).generic_string(), m[1]});
  }
  return out;
}

// Every violation of the layering in the files below `src`.
std::vector<std::string> violations(const fs::path& src) {
  const auto all = layers();
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const auto ext = entry.path().extension();
    if (ext != ".h" && ext != ".cpp") continue;
    const std::string rel = fs::relative(entry.path(), src).generic_string();
    const Layer* layer = layer_of(all, rel);
    if (layer == nullptr) {
      out.push_back(rel + ": belongs to no layer (add its folder to the table)");
      continue;
    }
    std::ifstream in(entry.path());
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
      ++n;
      const std::string where = rel + ":" + std::to_string(n) + " (" + layer->name + "): " + line;
      std::smatch m;
      if (std::regex_search(line, m, kProjectInclude)) {
        const std::string target = m[1];
        if (std::find(kPendingExceptions.begin(), kPendingExceptions.end(),
                      std::pair(rel, target)) != kPendingExceptions.end())
          continue;
        // Same-folder and generated headers (ui/windows/<window>.h) are looked up by the rule too.
        if (!starts_with_any(target, layer->may_include) ||
            starts_with_any(target, layer->never_include))
          out.push_back(where);
        // Another handler folder's header: only one it offers as shared.
        else if (const std::string own = handler_folder(rel), theirs = handler_folder(target);
                 !own.empty() && !theirs.empty() && own != theirs &&
                 !is_shared_handler_header(target))
          out.push_back(where + " (not a shared header of " + theirs + ")");
      }
      if (!layer->qt && std::regex_search(line, kQtInclude)) out.push_back(where);
      if (!layer->os_headers && std::regex_search(line, kOsInclude)) out.push_back(where);
    }
  }
  return out;
}

// The include cycles between handler folders below `src`, each once ("a/ -> b/ -> a/"): walked
// from its first folder in name order, through later folders only.
std::vector<std::string> handler_cycles(const fs::path& src) {
  std::map<std::string, std::set<std::string>> uses;
  for (const auto& inc : project_includes(src)) {
    const std::string own = handler_folder(inc.file), theirs = handler_folder(inc.target);
    if (!own.empty() && !theirs.empty() && own != theirs) uses[own].insert(theirs);
  }
  std::vector<std::string> cycles;
  std::vector<std::string> path;
  std::function<void(const std::string&)> walk = [&](const std::string& folder) {
    path.push_back(folder);
    for (const auto& next : uses[folder]) {
      if (next == path.front()) {
        std::string cycle;
        for (const auto& f : path) cycle += f + " -> ";
        cycles.push_back(cycle + next);
      } else if (next > path.front() && std::find(path.begin(), path.end(), next) == path.end()) {
        walk(next);
      }
    }
    path.pop_back();
  };
  for (const auto& [folder, _] : std::map(uses)) walk(folder);
  return cycles;
}

// The folder of the Qt side that a path below src/ belongs to: each handler folder on its own
// ("handlers/friends/"), else its first folder ("ui/", "lifecycle/"); empty below the UI.
std::string qt_folder(const std::string& rel) {
  if (const std::string handlers = handler_folder(rel); !handlers.empty()) return handlers;
  const auto slash = rel.find('/');
  if (slash == std::string::npos) return {};
  const std::string top = rel.substr(0, slash + 1);
  static const std::set<std::string> kQtSide = {
      "app/",        "context/",      "lifecycle/",    "self_update/", "sdk_server/",
      "net_bridge/", "overlay_host/", "game_session/", "pictures/",    "ui/"};
  return kQtSide.contains(top) ? top : std::string();
}

// The pairs of Qt-side folders that include each other, each once ("a/ <-> b/", in name order).
std::vector<std::string> two_way_folders(const fs::path& src) {
  std::set<std::pair<std::string, std::string>> edges;
  for (const auto& inc : project_includes(src)) {
    const std::string own = qt_folder(inc.file), theirs = qt_folder(inc.target);
    if (!own.empty() && !theirs.empty() && own != theirs) edges.emplace(own, theirs);
  }
  std::vector<std::string> out;
  for (const auto& [from, to] : edges)
    if (from < to && edges.contains({to, from})) out.push_back(from + " <-> " + to);
  return out;
}

// The handler headers that the files of the context layer and of the top-level modules reach
// through any chain of includes ("file -> handler header"), each once per file.
std::vector<std::string> handler_headers_reached(const fs::path& src) {
  std::map<std::string, std::vector<std::string>> includes;
  for (const auto& inc : project_includes(src)) includes[inc.file].push_back(inc.target);
  std::vector<std::string> roots = kContext;
  roots.insert(roots.end(), kTopLevel.begin(), kTopLevel.end());
  std::vector<std::string> out;
  for (const auto& [file, _] : includes) {
    if (!starts_with_any(file, roots)) continue;
    std::set<std::string> seen{file};
    std::vector<std::string> todo{file};
    std::set<std::string> reached;
    while (!todo.empty()) {
      const std::string next = todo.back();
      todo.pop_back();
      const auto found = includes.find(next);
      if (found == includes.end()) continue;
      for (const auto& target : found->second) {
        if (target.starts_with("handlers/")) reached.insert(target);
        if (seen.insert(target).second) todo.push_back(target);
      }
    }
    for (const auto& header : reached) out.push_back(file + " -> " + header);
  }
  return out;
}

}  // namespace

// Every raw start on the runtime's pool in the handler folders below `src` ("file:line").
// Handlers start blocking work through the handler context's two verbs only: the account's
// (start) or the process's (start_process_work), so that no account work escapes its scope.
std::vector<std::string> raw_pool_starts(const fs::path& src) {
  static const std::regex kRawStart(R"(\bspawn_blocking\s*\()");
  std::vector<std::string> out;
  if (!fs::exists(src / "handlers")) return out;
  for (const auto& entry : fs::recursive_directory_iterator(src / "handlers")) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    std::ifstream in(entry.path());
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
      if (std::regex_search(line, kRawStart))
        out.push_back(fs::relative(entry.path(), src).generic_string() + ":" + std::to_string(n));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A small tree of planted files in a temporary folder of its own, removed at the end.
struct PlantedTree {
  explicit PlantedTree(const std::string& name)
      : root(fs::temp_directory_path() /
             (name + std::to_string(::testing::UnitTest::GetInstance()->random_seed()))) {
    fs::remove_all(root);
  }
  ~PlantedTree() { fs::remove_all(root); }
  void write(const std::string& rel, const std::string& text) const {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << text;
  }
  fs::path root;
};

TEST(Boundaries, EveryFileKeepsToItsLayer) {
  const fs::path src = fs::path(HALVO_SOURCE_DIR) / "src";
  for (const auto& v : violations(src)) ADD_FAILURE() << v;
  const auto includes = project_includes(src);
  for (const auto& [file, target] : kPendingExceptions)
    EXPECT_TRUE(
        std::any_of(includes.begin(), includes.end(),
                    [&](const Include& inc) { return inc.file == file && inc.target == target; }))
        << file << " no longer includes " << target << ": drop it from kPendingExceptions";
}

// The handler folders use each other in one direction only: no folder reaches, through any chain
// of includes, back into itself.
TEST(Boundaries, HandlerFoldersIncludeEachOtherWithoutCycles) {
  for (const auto& c : handler_cycles(fs::path(HALVO_SOURCE_DIR) / "src"))
    ADD_FAILURE() << "include cycle: " << c;
}

// No two folders of the Qt side (each handler folder, the composition root, the context layer,
// the top-level modules, the picture loader, the UI) include each other: every edge between two
// of them points one way.
TEST(Boundaries, QtSideFoldersIncludeEachOtherOneWayOnly) {
  for (const auto& pair : two_way_folders(fs::path(HALVO_SOURCE_DIR) / "src"))
    ADD_FAILURE() << "folders that include each other: " << pair;
}

// The context layer and the top-level modules reach no handler header through any header they
// include.
TEST(Boundaries, ContextAndTopLevelModulesReachNoHandlerHeader) {
  for (const auto& reach : handler_headers_reached(fs::path(HALVO_SOURCE_DIR) / "src"))
    ADD_FAILURE() << "reaches a handler header: " << reach;
}

// The shared headers are real and needed: each exists and another handler folder includes it.
TEST(Boundaries, EverySharedHandlerHeaderIsIncludedByAnotherFolder) {
  const fs::path src = fs::path(HALVO_SOURCE_DIR) / "src";
  const auto includes = project_includes(src);
  for (const auto& [folder, headers] : kSharedHandlerHeaders)
    for (const auto& header : headers) {
      const std::string path = folder + header;
      EXPECT_TRUE(fs::is_regular_file(src / path)) << path << " does not exist";
      EXPECT_TRUE(std::any_of(includes.begin(), includes.end(),
                              [&](const Include& inc) {
                                return inc.target == path && !handler_folder(inc.file).empty() &&
                                       handler_folder(inc.file) != folder;
                              }))
          << path << " is listed as shared but no other handler folder includes it";
    }
}

// What the account shows is applied and ended by each area on the account scope: the sign-in
// handlers (handlers/auth/) reach into no other handler folder, no store file includes the
// top bar's account state, and only the listed handler files include the whole main window.
TEST(Boundaries, TheAccountsAreasMeetOnlyOnTheAccountScope) {
  const auto includes = project_includes(fs::path(HALVO_SOURCE_DIR) / "src");
  std::set<std::string> main_window_files;
  for (const auto& inc : includes) {
    const std::string own = handler_folder(inc.file), theirs = handler_folder(inc.target);
    if (own == "handlers/auth/" && !theirs.empty() && theirs != own)
      ADD_FAILURE() << inc.file << " includes " << inc.target;
    if (own == "handlers/store/" && inc.target == "handlers/auth/account_state.h")
      ADD_FAILURE() << inc.file << " includes " << inc.target;
    if (!own.empty() && inc.target == "ui/windows/main_window.h")
      main_window_files.insert(inc.file);
  }
  for (const auto& file : main_window_files)
    EXPECT_TRUE(kMainWindowIncluders.contains(file)) << file << " includes the whole main window";
  for (const auto& file : kMainWindowIncluders)
    EXPECT_TRUE(main_window_files.contains(file))
        << file << " no longer includes the main window: drop it from kMainWindowIncluders";
}

TEST(Boundaries, QmlIncludesNoOsHeaders) {
  // The QML folder holds no C++; a stray source there would bypass the layering.
  const fs::path ui = fs::path(HALVO_SOURCE_DIR) / "ui";
  for (const auto& entry : fs::recursive_directory_iterator(ui)) {
    const auto ext = entry.path().extension();
    EXPECT_FALSE(ext == ".h" || ext == ".cpp") << entry.path();
  }
}

TEST(Boundaries, HandlersStartPoolWorkOnlyThroughTheContext) {
  for (const auto& site : raw_pool_starts(fs::path(HALVO_SOURCE_DIR) / "src"))
    ADD_FAILURE() << site << ": starts work on the runtime's pool directly";
}

TEST(Boundaries, PlantedRawPoolStartsAreCaught) {
  const PlantedTree tree("halvo-pool-starts-");
  const auto write = [&](const std::string& rel, const std::string& text) {
    tree.write(rel, text);
  };
  write("handlers/x/a.cpp", "void f() {\n  (void)ctx.runtime->spawn_blocking([] {});\n}\n");
  write("handlers/x/b.h", "auto g = rt.spawn_blocking (task);\n");
  write("handlers/x/ok.cpp", "ctx.start([] {});\nctx.start_process_work([] {});\n");
  write("context/handler_context.h", "runtime->spawn_blocking(fn);\n");  // the verbs' own start
  const auto found = raw_pool_starts(tree.root);
  EXPECT_EQ(found, (std::vector<std::string>{"handlers/x/a.cpp:2", "handlers/x/b.h:1"}));
}

// The checker itself: a planted wrong include in a copy of a small tree is caught.
TEST(Boundaries, PlantedWrongIncludesAreCaught) {
  const PlantedTree tree("halvo-boundaries-");
  const auto write = [&](const std::string& rel, const std::string& text) {
    tree.write(rel, text);
  };
  const fs::path& root = tree.root;
  write("base/text.h", "#include \"core/logging.h\"\n");              // base reaching into core
  write("platform/vault.cpp", "#include \"core/config/store.h\"\n");  // platform reaching into core
  write("core/config/store.cpp",
        "#include <QString>\n#include <unistd.h>\n#include \"ui/post.h\"\n");
  write("ui/post.cpp", "#include \"handlers/window/notices.h\"\n");
  write("handlers/x/y.cpp", "#include \"app/launcher.h\"\n");
  write("lifecycle/lifecycle.cpp",
        "#include \"handlers/window/notices.h\"\n");  // module -> handler
  write("self_update/flow.cpp", "#include \"handlers/info_windows/info_windows.h\"\n");
  // Two top-level modules that include each other keep to the layering but not to one direction.
  write("lifecycle/lifecycle.h", "#include \"self_update/flow.h\"\n");
  write("self_update/flow.h", "#include \"lifecycle/lifecycle.h\"\n");
  // The context layer reaching into a handler, and a module that reaches it through the context.
  write("context/state.h", "#include \"ui/post.h\"\n#include \"handlers/friends/state.h\"\n");
  write("handlers/friends/state.h", "\n");
  write("net_bridge/bridge.cpp", "#include \"context/state.h\"\n");
  write("handlers/x/z.cpp",  // another folder's own header, then a shared one
        "#include \"handlers/library/view.h\"\n#include \"handlers/images/images.h\"\n");
  write("pictures/loader.cpp",  // a window facade and a handler, then what it may use
        "#include \"ui/windows/main_window.h\"\n#include \"handlers/images/images.h\"\n"
        "#include \"ui/post.h\"\n#include \"pictures/decode.h\"\n");
  write("stray/z.cpp", "\n");
  write("core/ok.cpp", "#include \"core/error.h\"\n#include \"platform/dirs.h\"\n");
  // Two folders that include each other's shared headers keep to the layering but form a cycle.
  write("handlers/images/cache.cpp", "#include \"handlers/friends/presence_status.h\"\n");
  write("handlers/friends/avatar.cpp", "#include \"handlers/images/images.h\"\n");
  auto found = violations(root);
  const auto cycles = handler_cycles(root);
  const auto two_way = two_way_folders(root);
  const auto reached = handler_headers_reached(root);
  fs::remove_all(root);
  EXPECT_EQ(cycles,
            std::vector<std::string>{"handlers/friends/ -> handlers/images/ -> handlers/friends/"});
  EXPECT_EQ(two_way, (std::vector<std::string>{"handlers/friends/ <-> handlers/images/",
                                               "lifecycle/ <-> self_update/"}));
  EXPECT_EQ(reached, (std::vector<std::string>{
                         "context/state.h -> handlers/friends/state.h",
                         "lifecycle/lifecycle.cpp -> handlers/window/notices.h",
                         "net_bridge/bridge.cpp -> handlers/friends/state.h",
                         "self_update/flow.cpp -> handlers/info_windows/info_windows.h",
                     }));
  std::string all;
  for (const auto& v : found) all += v + "\n";
  EXPECT_EQ(found.size(), 14u) << all;
  for (const char* needle :
       {"base/text.h:1", "platform/vault.cpp:1", "core/config/store.cpp:1",
        "core/config/store.cpp:2", "core/config/store.cpp:3", "ui/post.cpp:1", "handlers/x/y.cpp:1",
        "lifecycle/lifecycle.cpp:1", "self_update/flow.cpp:1", "handlers/x/z.cpp:1",
        "pictures/loader.cpp:1", "pictures/loader.cpp:2", "context/state.h:2"})
    EXPECT_NE(all.find(needle), std::string::npos) << needle << "\n" << all;
  EXPECT_NE(all.find("stray/z.cpp: belongs to no layer"), std::string::npos) << all;
}

// The README's layout names every folder of src/ and of src/core/, so a new room is described
// where a newcomer looks first.
TEST(Layout, TheReadmeNamesEveryFolderOfSrcAndCore) {
  const fs::path root(HALVO_SOURCE_DIR);
  std::ifstream in(root / "README.md");
  const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(readme.empty());
  for (const char* parent : {"src", "src/core"})
    for (const auto& entry : fs::directory_iterator(root / parent)) {
      if (!entry.is_directory()) continue;
      const std::string name = std::string(parent) + "/" + entry.path().filename().string() + "/";
      EXPECT_NE(readme.find(name), std::string::npos) << name << " is missing from README.md";
    }
}
