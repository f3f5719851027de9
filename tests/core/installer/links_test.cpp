// Symbolic links planted where the launcher writes, against the real engine and a real loopback
// server: in the game folder, in the staging folder under the final and every temporary name,
// at the installed marker's name and at a move's destination. Each link is a folder link, a
// file link, a dangling link, or the folder itself. The install (verification, staging, the
// download, the commit, pruning and the marker), the deep verification and the move run as the
// launcher runs them; nothing may be written outside, a refusal names the link, and an install
// that did not put every file into the game folder never ends as done.
#include <functional>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "core/content/marker.h"
#include "core/content/zstd.h"
#include "core/content_crypto/hce1.h"
#include "core/downloader/engine.h"
#include "core/downloader/verify.h"
#include "core/installer/move_tree.h"
#include "core/installer/staging.h"
#include "core/runtime.h"
#include "support/content_fixture.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

using namespace halvolauncher::core;
using namespace halvolauncher::base;
using namespace halvotest;
namespace fs = std::filesystem;

namespace {

std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }

content_crypto::ContentKey sealed_key() {
  content_crypto::ContentKey k;
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(7 * i + 3);
  return k;
}

// A release of three files (a plain object, a compressed object, a chunked file) served plainly,
// and a sealed release (encrypted whole-file objects) of the first two.
struct Release {
  HttpServer server;
  content::GameManifest plain;
  content::GameManifest sealed;
  Bytes galaxy = noise_bytes(3000, 11);
  Bytes sectors = text_bytes(60000, 12);
  Bytes chunked = text_bytes(300000, 13);

  Release() {
    plain.version = sealed.version = "1.0.0";
    plain.chunking = "fastcdc2020-256k-1m-4m";
    auto g = manifest_entry("galaxy.pak", galaxy, false);
    auto s = manifest_entry("data/sectors.dat", sectors, false);
    s.download_path = "data/sectors.dat.zst";
    auto packed = *content::compress(sectors, 3);
    s.compressed_size = packed.size();
    auto c = manifest_entry("data/chunks.bin", chunked, true);
    server.route("/p/galaxy.pak", text_reply(str(galaxy)));
    server.route("/p/data/sectors.dat.zst", text_reply(str(packed)));
    for (const auto& chunk : *c.chunks)
      server.route("/p/" + *chunk.chunk_url,
                   text_reply(str(Bytes(chunked.begin() + chunk.offset,
                                        chunked.begin() + chunk.offset + chunk.size))));
    plain.files = {g, s, c};

    auto sg = g, ss = s;
    auto sealed_galaxy = *content_crypto::encrypt_object(sealed_key(), "galaxy.pak", galaxy);
    auto sealed_sectors =
        *content_crypto::encrypt_object(sealed_key(), "data/sectors.dat.zst", packed);
    sg.encrypted_size = sealed_galaxy.size();
    ss.encrypted_size = sealed_sectors.size();
    server.route("/s/galaxy.pak", text_reply(str(sealed_galaxy)));
    server.route("/s/data/sectors.dat.zst", text_reply(str(sealed_sectors)));
    sealed.files = {sg, ss};
  }

  // The launcher's install: the full check, staging, the download, the commit, pruning and the
  // marker, in that order; the first failure ends it.
  Status install(const fs::path& game, const fs::path& staging, bool is_sealed) {
    const auto& m = is_sealed ? sealed : plain;
    auto report = downloader::verify_local_files(m, game, true);
    if (report.error) return std::unexpected(*report.error);
    auto staged = downloader::stage_plan(report.planned, staging, game);
    if (!staged) return std::unexpected(staged.error());
    runtime::Runtime rt;
    downloader::Downloader d(rt);
    downloader::DownloadSource source{server.url(is_sealed ? "/s" : "/p"), nullptr,
                                      is_sealed ? std::optional(sealed_key()) : std::nullopt};
    auto outcome = downloader::download_files(d, {}, source, *staged, report.bytes_to_fetch, {});
    if (!outcome.ok()) return outcome.status();
    if (auto c = installer::commit_staging(staging, game, m); !c) return c;
    (void)installer::prune_orphans(game, m);
    content::write_installed_marker(game, m.version);
    return {};
  }

  // The launcher's deep verification: the full check, then pruning when nothing is to be fetched.
  Status verify(const fs::path& game) {
    auto report = downloader::verify_local_files(plain, game, true);
    if (report.error) return std::unexpected(*report.error);
    if (report.planned.empty()) (void)installer::prune_orphans(game, plain);
    return {};
  }

  void expect_installed(const fs::path& game) const {
    EXPECT_EQ(read_bytes(game / "galaxy.pak"), galaxy);
    EXPECT_EQ(read_bytes(game / "data/sectors.dat"), sectors);
    EXPECT_EQ(read_bytes(game / "data/chunks.bin"), chunked);
  }
};

enum class Flow { install, install_sealed, verify, move };

// The folders of one case: two library folders (the second on another file system when asked)
// and a folder outside both, which nothing may change.
struct Places {
  fs::path lib, game, staging, lib2, dest, outside;
};

}  // namespace

TEST(LinkCases, NothingIsWrittenThroughALinkAndARefusalNamesIt) {
  Release release;
  halvotest::ShmDir shm;
  const auto link = [](const fs::path& target, const fs::path& at) {
    fs::create_directories(at.parent_path());
    fs::create_symlink(target, at);
  };
  struct Case {
    const char* name;
    Flow flow;
    bool other_volume;  // the move's destination on another file system
    std::function<void(const Places&)> plant;
    // The refusal's text (from the places), or none: the flow ends done.
    std::function<std::string(const Places&)> refusal;
  };
  auto refused_at = [](fs::path Places::*base, const char* rel) {
    return [base, rel](const Places& p) {
      return "Link simbólico recusado: " + (rel[0] ? p.*base / rel : p.*base).string();
    };
  };
  const Case cases[] = {
      // In the game folder, before a fresh install.
      {"game: folder link", Flow::install, false,
       [&](const Places& p) { link(p.outside / "dir", p.game / "data"); },
       refused_at(&Places::game, "data")},
      {"game: file link", Flow::install, false,
       [&](const Places& p) { link(p.outside / "victim", p.game / "galaxy.pak"); },
       refused_at(&Places::game, "galaxy.pak")},
      {"game: dangling link", Flow::install, false,
       [&](const Places& p) { link(p.outside / "not-yet", p.game / "data/sectors.dat"); },
       refused_at(&Places::game, "data/sectors.dat")},
      {"game: the folder itself", Flow::install, false,
       [&](const Places& p) { link(p.outside / "dir", p.game); }, refused_at(&Places::game, "")},
      // In the staging folder, under the final name and every temporary name.
      {"staging: dangling .part", Flow::install, false,
       [&](const Places& p) { link(p.outside / "not-yet", p.staging / "galaxy.pak.part"); },
       refused_at(&Places::staging, "galaxy.pak.part")},
      {"staging: file link .zst.part", Flow::install, false,
       [&](const Places& p) {
         link(p.outside / "victim", p.staging / "data/sectors.dat.zst.part");
       },
       refused_at(&Places::staging, "data/sectors.dat.zst.part")},
      {"staging: dangling .zst.part", Flow::install, false,
       [&](const Places& p) {
         link(p.outside / "not-yet", p.staging / "data/sectors.dat.zst.part");
       },
       refused_at(&Places::staging, "data/sectors.dat.zst.part")},
      {"staging: dangling .asm.part", Flow::install, false,
       [&](const Places& p) {
         link(p.outside / "not-yet", p.staging / "data/chunks.bin.asm.part");
       },
       refused_at(&Places::staging, "data/chunks.bin.asm.part")},
      {"staging: dangling chunk object", Flow::install, false,
       [&](const Places& p) { link(p.outside / "not-yet", p.staging / "data/chunks.bin.c0.part"); },
       refused_at(&Places::staging, "data/chunks.bin.c0.part")},
      {"staging: file link at a chunk object", Flow::install, false,
       [&](const Places& p) { link(p.outside / "victim", p.staging / "data/chunks.bin.c0.part"); },
       refused_at(&Places::staging, "data/chunks.bin.c0.part")},
      {"staging: dangling .dl.part", Flow::install_sealed, false,
       [&](const Places& p) { link(p.outside / "not-yet", p.staging / "galaxy.pak.dl.part"); },
       refused_at(&Places::staging, "galaxy.pak.dl.part")},
      {"staging: file link at the final name to a copy of the file", Flow::install, false,
       [&](const Places& p) {
         write_bytes(p.outside / "copy", release.galaxy);
         link(p.outside / "copy", p.staging / "galaxy.pak");
       },
       refused_at(&Places::staging, "galaxy.pak")},
      {"staging: folder link", Flow::install, false,
       [&](const Places& p) { link(p.outside / "dir", p.staging / "data"); },
       refused_at(&Places::staging, "data")},
      {"staging: the folder itself", Flow::install, false,
       [&](const Places& p) { link(p.outside / "dir", p.staging); },
       refused_at(&Places::staging, "")},
      // At the marker's name: the install ends done, the marker is not written through.
      {"marker: dangling link",
       Flow::install,
       false,
       [&](const Places& p) {
         link(p.outside / "not-yet", p.game / ".halvolauncher_installed.json");
       },
       {}},
      {"marker: file link",
       Flow::install,
       false,
       [&](const Places& p) {
         link(p.outside / "victim", p.game / ".halvolauncher_installed.json");
       },
       {}},
      // In an installed game folder, before a deep verification.
      {"verify: file link", Flow::verify, false,
       [&](const Places& p) {
         fs::remove(p.game / "galaxy.pak");
         link(p.outside / "victim", p.game / "galaxy.pak");
       },
       refused_at(&Places::game, "galaxy.pak")},
      {"verify: folder link to a copy of the folder", Flow::verify, false,
       [&](const Places& p) {
         fs::rename(p.game / "data", p.outside / "dir/data");
         link(p.outside / "dir/data", p.game / "data");
       },
       refused_at(&Places::game, "data")},
      {"verify: dangling marker link",
       Flow::verify,
       false,
       [&](const Places& p) {
         fs::remove(p.game / ".halvolauncher_installed.json");
         link(p.outside / "not-yet", p.game / ".halvolauncher_installed.json");
       },
       {}},
      {"verify: the folder itself, holding an orphan",
       Flow::verify,
       false,
       [&](const Places& p) {
         fs::rename(p.game, p.outside / "dir/g");
         write_file(p.outside / "dir/g/orphan.txt", "not pruned through the link");
         link(p.outside / "dir/g", p.game);
       },
       {}},
      // At a move's destination, on the same and on another file system.
      {"move: the destination itself", Flow::move, false,
       [&](const Places& p) { link(p.outside / "dir", p.dest); }, refused_at(&Places::dest, "")},
      {"move: dangling destination", Flow::move, true,
       [&](const Places& p) { link(p.outside / "not-yet", p.dest); },
       refused_at(&Places::dest, "")},
      {"move: folder link in a left-over destination", Flow::move, true,
       [&](const Places& p) {
         link(p.outside / "dir", p.dest / "data");
         write_file(p.dest / "left-over.txt", "x");
       },
       [](const Places& p) {
         return std::string(installer::kDestinationNotEmptyText) + p.dest.string();
       }},
      {"move: file link in a left-over destination", Flow::move, false,
       [&](const Places& p) { link(p.outside / "victim", p.dest / "galaxy.pak"); },
       [](const Places& p) {
         return std::string(installer::kDestinationNotEmptyText) + p.dest.string();
       }},
      {"move: an empty destination on another file system",
       Flow::move,
       true,
       [&](const Places& p) { fs::create_directories(p.dest); },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Places p;
    p.lib = dir / "lib";
    p.game = p.lib / "g";
    p.staging = p.lib / "downloading/g";
    p.lib2 = c.other_volume ? shm.path() / c.name : dir / "lib2";
    p.dest = p.lib2 / "g";
    p.outside = dir / "outside";
    fs::create_directories(p.lib);
    fs::create_directories(p.lib2);
    fs::create_directories(p.outside / "dir");
    write_file(p.outside / "victim", "theirs");
    if (c.flow == Flow::verify || c.flow == Flow::move) {
      auto first = release.install(p.game, p.staging, false);
      ASSERT_TRUE(first.has_value()) << first.error().chain();
    }
    c.plant(p);
    const auto before = halvotest::tree_snapshot(p.outside);

    Status result;
    switch (c.flow) {
      case Flow::install:
      case Flow::install_sealed:
        result = release.install(p.game, p.staging, c.flow == Flow::install_sealed);
        break;
      case Flow::verify:
        result = release.verify(p.game);
        break;
      case Flow::move:
        result = installer::copy_game_tree(p.game, p.dest);
        break;
    }

    EXPECT_EQ(halvotest::tree_snapshot(p.outside), before) << "something was written outside";
    EXPECT_FALSE(fs::exists(fs::symlink_status(p.outside / "not-yet")));
    if (c.refusal) {
      EXPECT_FALSE(result.has_value()) << "ended done";
      if (!result) {
        EXPECT_EQ(result.error().message(), c.refusal(p)) << result.error().chain();
      }
      if (c.flow == Flow::install || c.flow == Flow::install_sealed) {
        // Not installed: no marker, and what was downloaded stays in staging.
        EXPECT_FALSE(fs::exists(fs::symlink_status(p.game / ".halvolauncher_installed.json")));
      }
      if (c.flow == Flow::move) release.expect_installed(p.game);  // the source is untouched
    } else {
      EXPECT_TRUE(result.has_value()) << result.error().chain();
      if (c.flow == Flow::move) {
        release.expect_installed(p.dest);
        EXPECT_FALSE(fs::exists(p.game));
      } else {
        release.expect_installed(p.game);
      }
    }
  }
}
