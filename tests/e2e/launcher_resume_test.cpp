// A download cut by killing the real launcher binary (SIGKILL, nothing of it runs at the end) and
// a new start on the same configuration: the library offers "RETOMAR (<what remains>)", never a
// plain "INSTALAR" that starts over, and the resume fetches only what the first run did not
// keep: an object received in part goes on from its length with a Range request. The local
// backend holds one object (it sends a few bytes, then nothing), so the first run is killed at a
// known point: the large file's last chunk outstanding with its leading chunks written, or a
// small file outstanding with the large file finished. A leading chunk changed on disk between
// the kill and the resume is not kept: it is fetched again, and the file installed is the packed
// one.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>

#include "base/json.h"
#include "base/text.h"
#include "core/content/records.h"
#include "support/child.h"
#include "support/game_server.h"
#include "support/temp_dir.h"
#include "support/window_driver.h"

namespace fs = std::filesystem;
namespace hl = halvolauncher;
using namespace std::chrono_literals;

namespace {

constexpr const char* kGame = "resume-run";
constexpr const char* kBigFile = "data/world.pak";

std::string noise_text(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, ' ');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

class LauncherResume : public ::testing::Test {
 protected:
  void SetUp() override {
    files = {{kBigFile, noise_text(6u << 20, 1)},
             {"readme.txt", noise_text(3000, 2)},
             {"levels/one.dat", noise_text(40'000, 3)}};
    server.pack(kGame, "1.0.0", files);
    auto read = hl::base::json::read<hl::core::content::GameManifest>(
        halvotest::read_file(server.root() / "releases" / kGame / "manifest.json"));
    ASSERT_TRUE(read.has_value()) << read.error().chain();
    manifest = std::move(*read);
    for (const auto& f : manifest.files)
      if (f.path == kBigFile && f.chunks) chunks = *f.chunks;
    ASSERT_GE(chunks.size(), 3u);
  }
  void TearDown() override { stop(); }
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      EXPECT_EQ(halvotest::wait_exit(pid_, 30s), 0) << log_text();
    }
    pid_ = 0;
  }

  // A new launcher home in its own folder: the configuration of a signed-in user owning the game
  // alone, with one library folder and nothing installed.
  void new_home(const std::string& name) {
    root = tmp / name;
    logs = root / "logs";
    library = root / "Biblioteca";
    staging = library / "downloading" / kGame;
    fs::create_directories(library);
    const nlohmann::json config = server.signed_in_config(kGame, {{library, "Biblioteca"}});
    std::ofstream(root / "config.json") << config.dump(2);
  }

  // Starts the launcher with a window driver of its own and opens the library.
  void start(halvotest::WindowDriver& d) {
    driver = &d;
    std::vector<std::string> env = halvotest::launcher_env(root, logs);
    env.push_back("HALVOLAUNCHER_TEST_ENV=1");
    env.push_back("SPDLOG_LEVEL=debug");
    for (auto& e : d.env()) env.push_back(e);
    pid_ = halvotest::start_program(fs::path(HALVO_BIN_DIR) / "halvolauncher", {}, env,
                                    root / "out.txt");
    ASSERT_GT(pid_, 0);
    ASSERT_TRUE(d.wait_shown("library_tab")) << log_text();
    ASSERT_TRUE(d.click("library_tab")) << d.last_error();
    ASSERT_TRUE(wait_text("library_row_0/library_row_title", [](const std::string& t) {
      return t == "Resume Run";
    })) << describe();
  }
  std::string log_text() const {
    return halvotest::launcher_log_text(logs) + halvotest::read_file(root / "out.txt");
  }
  std::string describe() {
    std::string d;
    for (const char* item : {"library_status_title", "library_status_line", "library_action_label"})
      d += std::string("\n") + item + ": " + driver->text(item).value_or("(not shown)");
    return d + "\nlast driver error: " + driver->last_error() + "\n" + log_text();
  }
  bool wait_text(const std::string& item, const std::function<bool(const std::string&)>& ok,
                 std::chrono::milliseconds limit = 60s) {
    return halvotest::wait_until([&] { return ok(driver->text(item).value_or("")); }, limit);
  }
  void press(const std::string& item) {
    ASSERT_TRUE(driver->wait_shown(item)) << item << describe();
    ASSERT_TRUE(driver->scroll_to(item)) << driver->last_error();
    ASSERT_TRUE(driver->click(item)) << driver->last_error();
  }
  // The object paths the backend was asked for under the game's presigned addresses.
  std::multiset<std::string> object_requests() const {
    std::multiset<std::string> paths;
    const std::string prefix = std::string("/store/") + kGame + "/";
    for (const auto& r : server.server().requests()) {
      const std::string path = r.value("path", "");
      if (path.starts_with(prefix)) paths.insert(path.substr(prefix.size()));
    }
    return paths;
  }
  std::uintmax_t size_or_zero(const fs::path& p) const {
    std::error_code ec;
    const auto n = fs::file_size(p, ec);
    return ec ? 0 : n;
  }

  void resume_after_kill(const std::string& held, int sent, const std::filesystem::path& written,
                         std::uint64_t at_least, std::optional<std::size_t> corrupt_chunk);
  // Where the assembly receives the object of the large file's chunk `i`.
  fs::path chunk_object(std::size_t i) const {
    return staging / (std::string(kBigFile) + ".c" + std::to_string(i) + ".part");
  }
  // The Range header of the last request for `object`, empty without one.
  std::string range_of(const std::string& object) const {
    std::string range;
    const std::string path = std::string("/store/") + kGame + "/" + object;
    for (const auto& r : server.server().requests()) {
      if (r.value("path", "") != path) continue;
      range.clear();
      for (const auto& [k, v] : r["headers"].items())
        if (hl::base::text::to_ascii_lower(k) == "range") range = v.get<std::string>();
    }
    return range;
  }

  halvotest::GameServer server{{{kGame, "Resume Run", false, std::nullopt, {}}}, {"alice"}};
  std::map<std::string, std::string> files;
  hl::core::content::GameManifest manifest;
  std::vector<hl::core::content::FileChunk> chunks;  // of the large file, in file order
  halvotest::TempDir tmp;
  fs::path root, logs, library, staging;
  halvotest::WindowDriver* driver = nullptr;
  pid_t pid_ = 0;
};

}  // namespace

TEST_F(LauncherResume, AKilledDownloadIsOfferedAsAResumeAndFinishesFromWhereItStopped) {
  std::string small_object;
  for (const auto& f : manifest.files)
    if (f.path == "levels/one.dat") small_object = f.download_path.value_or(f.path);
  struct Case {
    const char* name;
    std::string held;  // the object the backend sends `sent` bytes of, then nothing
    int sent;
    fs::path written;        // the staging file that must hold bytes when the launcher is killed
    std::uint64_t at_least;  // how many
    std::optional<std::size_t> corrupt_chunk;  // a kept leading chunk changed after the kill
  };
  const std::uint64_t leading = files.at(kBigFile).size() - chunks.back().size;
  const Case cases[] = {
      {"the large file's last chunk held", *chunks.back().chunk_url, 16,
       fs::path(kBigFile).concat(".asm.part"), leading, std::nullopt},
      {"a small file held, the large one finished", small_object, 20000, fs::path(kBigFile),
       files.at(kBigFile).size(), std::nullopt},
      {"a kept leading chunk changed on disk", *chunks.back().chunk_url, 16,
       fs::path(kBigFile).concat(".asm.part"), leading, 1},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(new_home("run-" + std::to_string(++run)));
    ASSERT_NO_FATAL_FAILURE(
        resume_after_kill(c.held, c.sent, c.written, c.at_least, c.corrupt_chunk));
    stop();
  }
}

void LauncherResume::resume_after_kill(const std::string& held, int sent, const fs::path& written,
                                       std::uint64_t at_least,
                                       std::optional<std::size_t> corrupt_chunk) {
  const bool held_chunk = held == *chunks.back().chunk_url;
  server.server().clear_faults();
  server.server().add_fault({{"path", std::string("/store/") + kGame + "/" + held},
                             {"stall_after", sent},
                             {"stall_ms", 0}});

  // The first run: a fresh install, killed once the held object is asked for and the staging
  // folder holds the bytes the case names.
  halvotest::WindowDriver first(root / "driver-1");
  ASSERT_NO_FATAL_FAILURE(start(first));
  std::string offered;
  ASSERT_TRUE(wait_text("library_action_label", [&](const std::string& t) {
    offered = t;
    return t.starts_with("INSTALAR (");
  })) << describe();
  press("library_action_button");
  ASSERT_TRUE(halvotest::wait_until(
      [&] {
        return object_requests().contains(held) && size_or_zero(staging / written) >= at_least &&
               (!held_chunk ||
                size_or_zero(chunk_object(chunks.size() - 1)) >= static_cast<std::uint64_t>(sent));
      },
      60s))
      << describe();
  kill(pid_, SIGKILL);
  EXPECT_EQ(halvotest::wait_exit(pid_, 30s), -1);
  pid_ = 0;
  ASSERT_FALSE(fs::exists(library / kGame / ".halvolauncher_installed.json"));
  const fs::path assembled = staging / (std::string(kBigFile) + ".asm.part");
  if (corrupt_chunk) {
    // One byte inside a leading chunk the killed run wrote whole.
    const auto& c = chunks.at(*corrupt_chunk);
    ASSERT_GE(size_or_zero(assembled), c.offset + c.size);
    std::fstream f(assembled, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(static_cast<std::streamoff>(c.offset + c.size / 2));
    char byte = 0;
    f.read(&byte, 1);
    byte = static_cast<char>(byte ^ 0x5a);
    f.seekp(static_cast<std::streamoff>(c.offset + c.size / 2));
    f.write(&byte, 1);
    ASSERT_TRUE(f.good());
  }

  // What the killed run left: the large file finished, or its leading chunks written whole (up
  // to a changed one), the object of the chunk after them in part, and the other files whole or
  // in part. The rest is what a resume fetches.
  const std::uint64_t big_size = files.at(kBigFile).size();
  std::uintmax_t kept_length =
      size_or_zero(staging / kBigFile) == big_size ? big_size : size_or_zero(assembled);
  if (corrupt_chunk) kept_length = chunks.at(*corrupt_chunk).offset;
  std::uint64_t remaining = 0;
  std::set<std::string> kept_objects;
  std::uint64_t held_part = 0;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const auto& c = chunks[i];
    const std::uint64_t cost = hl::core::content::transfer_size(c);
    if (c.offset + c.size <= kept_length) {
      kept_objects.insert(*c.chunk_url);
      continue;
    }
    const std::uint64_t part = std::min<std::uint64_t>(size_or_zero(chunk_object(i)), cost);
    if (*c.chunk_url == held) held_part = part;
    remaining += cost - part;
  }
  if (held_chunk) {
    EXPECT_EQ(held_part, static_cast<std::uint64_t>(sent));
  }
  for (const auto& f : manifest.files) {
    if (f.path == kBigFile) continue;
    if (size_or_zero(staging / f.path) == f.size) {
      kept_objects.insert(f.download_path.value_or(f.path));
      continue;
    }
    const auto raw = size_or_zero(staging / (f.path + ".dl.part"));
    remaining += hl::core::content::transfer_size(f) -
                 std::min<std::uint64_t>(raw, hl::core::content::transfer_size(f));
  }

  ASSERT_FALSE(kept_objects.contains(held));

  // The second run offers the resume of what remains, and shows no other offer before it.
  server.server().clear_faults();
  server.server().clear_requests();
  halvotest::WindowDriver second(root / "driver-2");
  ASSERT_NO_FATAL_FAILURE(start(second));
  std::vector<std::string> labels;
  ASSERT_TRUE(wait_text("library_action_label", [&](const std::string& t) {
    if (!t.empty() && (labels.empty() || labels.back() != t)) labels.push_back(t);
    return t.starts_with("RETOMAR (") || t.starts_with("INSTALAR") || t.starts_with("JOGAR");
  })) << describe();
  EXPECT_EQ(labels.back(), "RETOMAR (" + hl::base::text::format_size(remaining) + ")")
      << "first offer " << offered << describe();
  for (const auto& l : labels) EXPECT_FALSE(l.starts_with("INSTALAR")) << l;

  // The resume fetches what the first run had not kept, once, nothing it had, and installs every
  // file as packed.
  press("library_action_button");
  ASSERT_TRUE(wait_text("library_status_title", [](const std::string& t) {
    return t == "Jogo atualizado com sucesso!";
  })) << describe();
  const auto asked = object_requests();
  for (const auto& c : chunks)
    EXPECT_EQ(asked.count(*c.chunk_url), kept_objects.contains(*c.chunk_url) ? 0u : 1u)
        << *c.chunk_url << " at " << c.offset;
  for (const auto& f : manifest.files) {
    if (f.path == kBigFile) continue;
    const std::string object = f.download_path.value_or(f.path);
    EXPECT_EQ(asked.count(object), kept_objects.contains(object) ? 0u : 1u) << f.path;
  }
  // The object received in part goes on from where it stopped.
  if (held_chunk) {
    EXPECT_EQ(range_of(held), "bytes=" + std::to_string(sent) + "-");
  }
  for (const auto& [rel, bytes] : files)
    EXPECT_TRUE(halvotest::read_file(library / kGame / rel) == bytes) << rel;
  EXPECT_TRUE(fs::exists(library / kGame / ".halvolauncher_installed.json"));
  EXPECT_TRUE(wait_text("library_action_label", [](const std::string& t) { return t == "JOGAR"; }))
      << describe();
}
