// Writes that meet a full disk, on a real small file system (a 1 MiB tmpfs mounted for the test,
// which is skipped where no file system can be mounted): the engine's download (in memory and
// streamed), the staging commit and the move across file systems, and the cloud saves' writer
// each fail with the cause in the sentence the user reads and the system's text in the chain.
#include <functional>

#include <gtest/gtest.h>

#include "core/downloader/engine.h"
#include "core/installer/move_tree.h"
#include "core/installer/staging.h"
#include "core/runtime.h"
#include "platform/no_follow.h"
#include "support/content_fixture.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

using namespace halvolauncher::core;
using namespace halvolauncher::base;
using namespace halvotest;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFullDisk = "Espaço insuficiente em disco";
constexpr std::string_view kSystemText = "No space left on device";

std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }

Status download(const HttpServer& server, const std::string& name, const Bytes& data,
                const fs::path& staging) {
  auto f = manifest_entry(name, data, false);
  downloader::PlannedFile p{f, staging / name, downloader::file_action::Missing{}, staging};
  runtime::Runtime rt;
  downloader::Downloader d(rt);
  downloader::DownloadSource source{server.url("/c"), nullptr, std::nullopt};
  return downloader::download_files(d, {}, source, {p}, data.size(), {}).status();
}

content::GameManifest manifest_of(const std::string& path, const Bytes& data) {
  content::GameManifest m;
  m.files.push_back(manifest_entry(path, data, false));
  return m;
}

}  // namespace

TEST(FullDisk, EveryWriterNamesTheCause) {
  SmallDisk disk(1 << 20);
  if (!disk.mounted()) GTEST_SKIP() << "needs root: mounts a small file system (a tmpfs)";
  TempDir dir;
  HttpServer server;
  const Bytes small = noise_bytes(1536 * 1024, 1);  // more than the disk holds, in memory
  const Bytes large = noise_bytes(5u << 20, 2);     // streamed to its file as it arrives
  server.route("/c/small.pak", text_reply(str(small)));
  server.route("/c/large.pak", text_reply(str(large)));
  struct Case {
    const char* name;
    std::function<Status()> run;
    bool in_message;  // the sentence itself names the cause (else only the chain does)
  } cases[] = {
      {"the engine, a file received in memory",
       [&] { return download(server, "small.pak", small, disk.path() / "staging"); }, true},
      {"the engine, a file streamed to disk",
       [&] { return download(server, "large.pak", large, disk.path() / "staging"); }, true},
      {"the commit across file systems",
       [&] {
         write_bytes(dir / "staging/data/small.pak", small);
         return installer::commit_staging(dir / "staging", disk.path() / "game",
                                          manifest_of("data/small.pak", small));
       },
       true},
      {"the move across file systems",
       [&] {
         write_bytes(dir / "lib/g/data/small.pak", small);
         return installer::copy_game_tree(dir / "lib/g", disk.path() / "g");
       },
       true},
      {"the cloud saves' writer",
       [&] {
         return halvolauncher::platform::no_follow::write_file(
             disk.path(), "saves/slot1.dat", "slot1.tmp",
             std::string_view(reinterpret_cast<const char*>(small.data()), small.size()));
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    disk.clear();
    fs::create_directories(disk.path() / "staging");
    auto r = c.run();
    ASSERT_FALSE(r.has_value());
    if (c.in_message) {
      EXPECT_NE(r.error().message().find(kFullDisk), std::string::npos) << r.error().chain();
    }
    EXPECT_NE(r.error().chain().find(kFullDisk), std::string::npos) << r.error().chain();
    EXPECT_NE(r.error().chain().find(kSystemText), std::string::npos) << r.error().chain();
  }
}
