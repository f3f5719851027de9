// The build's layering, checked on every source file of src/: each folder belongs to one layer,
// and a layer includes only the project headers of the layers below it. Logic below the UI never
// reaches up into Qt, handlers, windows or the composition root, and only the OS layer includes
// OS headers.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The base layer: the vocabulary that the OS layer may use too.
const std::vector<std::string> kBase = {"base/"};
// The composition root's shared objects, which handlers and top-level modules are handed.
const std::vector<std::string> kShared = {"app/app_state.h", "app/handler_context.h"};

struct Layer {
  std::string name;
  // Files of this layer: paths below src/ that start with one of these (the longest match wins).
  std::vector<std::string> folders;
  // Project headers it may include: prefixes of paths below src/ (or the generated headers).
  std::vector<std::string> may_include;
  bool qt = false;
  bool os_headers = false;
};

std::vector<Layer> layers() {
  std::vector<std::string> below_ui = kBase;
  for (const char* p : {"core/", "platform/", "version.h"}) below_ui.emplace_back(p);
  std::vector<std::string> modules = below_ui;
  for (const char* p :
       {"ui/", "handlers/", "lifecycle/", "game_session/", "self_update/", "sdk_server/",
        "net_bridge/", "overlay_host/", "platform/qt/", "halvo_sdk/"})
    modules.emplace_back(p);
  modules.insert(modules.end(), kShared.begin(), kShared.end());
  // The game SDK's protocol records (halvo_app links the SDK library).
  modules.emplace_back("halvo_sdk/");
  std::vector<std::string> platform = kBase;
  platform.emplace_back("platform/");
  std::vector<std::string> everything = modules;
  everything.emplace_back("app/");
  std::vector<std::string> ui = below_ui;
  ui.emplace_back("ui/");
  return {
      {"base", kBase, kBase},
      {"platform", {"platform/"}, platform, false, true},
      {"platform (Qt)", {"platform/qt/"}, platform, true, true},
      {"core", {"core/"}, below_ui},
      {"ui", {"ui/"}, ui, true},
      {"handlers", {"handlers/"}, modules, true},
      {"top-level modules",
       {"lifecycle/", "game_session/", "self_update/", "sdk_server/", "net_bridge/",
        "overlay_host/"},
       modules,
       true},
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

const std::regex kProjectInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
const std::regex kQtInclude(R"(^\s*#\s*include\s*<(Q[A-Za-z]+|qt[A-Za-z]*/))");
const std::regex kOsInclude(
    R"(^\s*#\s*include\s*<(unistd\.h|fcntl\.h|sys/[a-z_]+\.h|pwd\.h|grp\.h|dlfcn\.h|windows\.h|spawn\.h|libsecret/|signal\.h|netinet/|arpa/|poll\.h|termios\.h|X11/|xcb/|glib|gio/|nice/))");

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
        // Same-folder and generated headers (ui/windows/<window>.h) are looked up by the rule too.
        if (!starts_with_any(target, layer->may_include)) out.push_back(where);
      }
      if (!layer->qt && std::regex_search(line, kQtInclude)) out.push_back(where);
      if (!layer->os_headers && std::regex_search(line, kOsInclude)) out.push_back(where);
    }
  }
  return out;
}

}  // namespace

TEST(Boundaries, EveryFileKeepsToItsLayer) {
  for (const auto& v : violations(fs::path(HALVO_SOURCE_DIR) / "src")) ADD_FAILURE() << v;
}

TEST(Boundaries, QmlIncludesNoOsHeaders) {
  // The QML folder holds no C++; a stray source there would bypass the layering.
  const fs::path ui = fs::path(HALVO_SOURCE_DIR) / "ui";
  for (const auto& entry : fs::recursive_directory_iterator(ui)) {
    const auto ext = entry.path().extension();
    EXPECT_FALSE(ext == ".h" || ext == ".cpp") << entry.path();
  }
}

// The checker itself: a planted wrong include in a copy of a small tree is caught.
TEST(Boundaries, PlantedWrongIncludesAreCaught) {
  const fs::path root =
      fs::temp_directory_path() /
      ("halvo-boundaries-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::remove_all(root);
  auto write = [&](const std::string& rel, const std::string& text) {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << text;
  };
  write("base/text.h", "#include \"core/logging.h\"\n");              // base reaching into core
  write("platform/vault.cpp", "#include \"core/config/store.h\"\n");  // platform reaching into core
  write("core/config/store.cpp",
        "#include <QString>\n#include <unistd.h>\n#include \"ui/post.h\"\n");
  write("ui/post.cpp", "#include \"handlers/window/notices.h\"\n");
  write("handlers/x/y.cpp", "#include \"app/launcher.h\"\n");
  write("stray/z.cpp", "\n");
  write("core/ok.cpp", "#include \"core/error.h\"\n#include \"platform/dirs.h\"\n");
  auto found = violations(root);
  fs::remove_all(root);
  std::string all;
  for (const auto& v : found) all += v + "\n";
  EXPECT_EQ(found.size(), 8u) << all;
  for (const char* needle : {"base/text.h:1", "platform/vault.cpp:1", "core/config/store.cpp:1",
                             "core/config/store.cpp:2", "core/config/store.cpp:3", "ui/post.cpp:1",
                             "handlers/x/y.cpp:1"})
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
