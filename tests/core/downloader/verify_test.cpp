// Installed-file verification: quick and full passes, the plans they make, the marker.
#include "core/downloader/verify.h"

#include <mutex>
#include <set>

#include <gtest/gtest.h>

#include "core/content/marker.h"
#include "core/content_crypto/digest.h"
#include "support/content_fixture.h"
#include "support/temp_dir.h"

using namespace halvolauncher::core;
using namespace halvolauncher::core::downloader;
using namespace halvolauncher::core::content;
using namespace halvotest;
namespace fs = std::filesystem;

namespace {

struct Game {
  TempDir dir;
  fs::path root = dir / "game";
  GameManifest manifest;
  std::vector<Bytes> contents;

  void add(const std::string& path, Bytes data, bool chunked) {
    manifest.files.push_back(manifest_entry(path, data, chunked));
    write_bytes(root / path, data);
    contents.push_back(std::move(data));
  }
};

template <class A>
bool is(const PlannedFile& p) {
  return std::holds_alternative<A>(p.action);
}

}  // namespace

TEST(Verify, EmptyManifestWritesMarkerWhenFolderExists) {
  TempDir dir;
  GameManifest m;
  m.version = "3";
  auto r = verify_local_files(m, dir / "nope", false);
  EXPECT_TRUE(r.planned.empty());
  EXPECT_FALSE(fs::exists(dir / "nope"));
  fs::create_directories(dir / "g");
  r = verify_local_files(m, dir / "g", false);
  EXPECT_EQ(r.up_to_date_count, 0u);
  EXPECT_EQ(read_installed_version(dir / "g"), "3");
}

TEST(Verify, QuickPassTrustsSizesFullPassHashes) {
  Game g;
  g.manifest.version = "1.0";
  g.add("a.bin", noise_bytes(5000, 1), false);
  g.add("b.bin", noise_bytes(7000, 2), false);
  g.add("c.bin", noise_bytes(100, 3), false);
  fs::remove(g.root / "c.bin");

  auto full = verify_local_files(g.manifest, g.root, false);
  ASSERT_EQ(full.planned.size(), 1u);
  EXPECT_TRUE(is<file_action::Missing>(full.planned[0]));
  EXPECT_EQ(full.bytes_to_fetch, 100u);

  write_bytes(g.root / "c.bin", g.contents[2]);
  auto done = verify_local_files(g.manifest, g.root, false);
  EXPECT_TRUE(done.planned.empty());
  EXPECT_EQ(done.up_to_date_count, 3u);
  EXPECT_EQ(read_installed_version(g.root), "1.0");

  // Same length, altered bytes: the quick pass trusts it, the deep pass finds it.
  auto altered = g.contents[0];
  altered[10] ^= 1;
  write_bytes(g.root / "a.bin", altered);
  EXPECT_TRUE(verify_local_files(g.manifest, g.root, false).planned.empty());
  auto deep = verify_local_files(g.manifest, g.root, true);
  ASSERT_EQ(deep.planned.size(), 1u);
  EXPECT_TRUE(is<file_action::Replace>(deep.planned[0]));
  EXPECT_EQ(deep.planned[0].dest, g.root / "a.bin");

  // Another marker version runs the full pass without deep.
  write_installed_marker(g.root, "0.9");
  EXPECT_EQ(verify_local_files(g.manifest, g.root, false).planned.size(), 1u);
}

TEST(Verify, WholeHashMismatchWithAllChunksMatchingIsReplace) {
  Game g;
  g.manifest.version = "1";
  auto data = noise_bytes(3u << 20, 4);
  auto entry = manifest_entry("big.bin", data, true);
  // Chunks that leave the last bytes out: all of them match, the whole file does not.
  entry.chunks->back().size -= 10;
  entry.chunks->back().sha256 = content_crypto::sha256_hex(
      std::span(data).subspan(entry.chunks->back().offset, entry.chunks->back().size));
  auto altered = data;
  altered.back() ^= 1;
  g.manifest.files.push_back(entry);
  write_bytes(g.root / "big.bin", altered);
  auto r = verify_local_files(g.manifest, g.root, true);
  ASSERT_EQ(r.planned.size(), 1u);
  EXPECT_TRUE(is<file_action::Replace>(r.planned[0]));

  // A changed chunk plans a Patch of that chunk only.
  altered = data;
  altered[(*entry.chunks)[1].offset] ^= 1;
  write_bytes(g.root / "big.bin", altered);
  r = verify_local_files(g.manifest, g.root, true);
  ASSERT_EQ(r.planned.size(), 1u);
  auto* patch = std::get_if<file_action::Patch>(&r.planned[0].action);
  ASSERT_NE(patch, nullptr);
  ASSERT_EQ(patch->missing_chunks.size(), 1u);
  EXPECT_EQ(patch->missing_chunks[0].offset, (*entry.chunks)[1].offset);
}

TEST(Verify, ChunkedManifestAssemblesFromShiftedCopy) {
  Game g;
  g.manifest.version = "2";
  g.manifest.chunking = "fastcdc2020-256k-1m-4m";
  auto data = noise_bytes(8u << 20, 5);
  // The new build repeats one chunk: it is counted once.
  auto entry = manifest_entry("pak.bin", data, true);
  entry.chunks->push_back(entry.chunks->front());
  g.manifest.files.push_back(entry);
  auto local = data;
  auto insert = noise_bytes(777, 6);
  local.insert(local.begin() + 400000, insert.begin(), insert.end());
  write_bytes(g.root / "pak.bin", local);

  auto r = verify_local_files(g.manifest, g.root, false);
  ASSERT_EQ(r.planned.size(), 1u);
  auto* a = std::get_if<file_action::Assemble>(&r.planned[0].action);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->local_source, g.root / "pak.bin");
  std::uint64_t changed = 0;
  std::set<std::string> seen;
  for (const auto& c : *entry.chunks)
    if (!a->local_chunks->contains(c.sha256) && seen.insert(c.sha256).second) changed += c.size;
  EXPECT_EQ(a->bytes_to_fetch, changed);
  EXPECT_LT(a->bytes_to_fetch, data.size() / 2);

  // Missing local copy: every chunk is fetched, no local source.
  fs::remove(g.root / "pak.bin");
  r = verify_local_files(g.manifest, g.root, false);
  a = std::get_if<file_action::Assemble>(&r.planned[0].action);
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->local_source.has_value());
}

TEST(Verify, FullPassProgressCountsEveryFile) {
  Game g;
  g.manifest.version = "1";
  for (int i = 0; i < 40; ++i) g.add("f" + std::to_string(i), noise_bytes(1000 + i, i), false);
  std::mutex mu;
  std::vector<std::size_t> seen;
  auto r = verify_local_files(g.manifest, g.root, true, [&](const job::JobProgress& p) {
    std::lock_guard lock(mu);
    EXPECT_EQ(p.phase, job::JobPhase::verifying);
    EXPECT_EQ(p.total, 40u);
    EXPECT_EQ(p.detail.file_count, 40u);
    seen.push_back(p.done);
  });
  EXPECT_EQ(r.up_to_date_count, 40u);
  std::sort(seen.begin(), seen.end());
  ASSERT_EQ(seen.size(), 40u);
  for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(seen[i], i + 1);
}

// The full pass checks the largest files first; its plans still follow the manifest and each
// names the file it was made for.
TEST(Verify, FullPassPlansFollowManifestOrderWhateverTheCheckingOrder) {
  Game g;
  g.manifest.version = "1";
  // Sizes grow along the manifest, so the checking order is the reverse of it.
  for (int i = 0; i < 24; ++i)
    g.add("f" + std::to_string(i), noise_bytes(500 + 997 * std::size_t(i), 50 + i), false);
  const std::set<int> removed = {1, 20}, truncated = {4, 22}, altered = {9, 23};
  for (int i : removed) fs::remove(g.root / ("f" + std::to_string(i)));
  for (int i : truncated) fs::resize_file(g.root / ("f" + std::to_string(i)), 100);
  for (int i : altered) {
    auto bytes = g.contents[std::size_t(i)];
    bytes[bytes.size() / 2] ^= 0x5a;
    write_bytes(g.root / ("f" + std::to_string(i)), bytes);
  }
  auto r = verify_local_files(g.manifest, g.root, true);
  ASSERT_EQ(r.end, job::JobEnd::done);
  EXPECT_EQ(r.up_to_date_count, 18u);
  std::vector<std::string> paths;
  for (const auto& p : r.planned) {
    paths.push_back(p.file.path);
    int i = std::stoi(p.file.path.substr(1));
    // A missing file has no place in the game folder to name (staging gives it one).
    if (removed.contains(i))
      EXPECT_TRUE(p.dest.empty()) << p.file.path;
    else
      EXPECT_EQ(p.dest, g.root / p.file.path);
    EXPECT_EQ(p.file.size, g.contents[std::size_t(i)].size());
    if (removed.contains(i))
      EXPECT_TRUE(is<file_action::Missing>(p)) << p.file.path;
    else
      EXPECT_TRUE(is<file_action::Replace>(p)) << p.file.path;
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"f1", "f4", "f9", "f20", "f22", "f23"}));
}

// A chunked file of the right size with one byte changed: the deep pass sees it through the
// whole file's digest and fetches exactly the chunk that holds the byte, the others coming from
// the local copy; the intact file plans nothing.
TEST(Verify, DeepPassOfAChunkedFileWithOneByteChangedFetchesThatChunkOnly) {
  Game g;
  g.manifest.version = "3";
  g.manifest.chunking = "fastcdc2020-256k-1m-4m";
  g.add("pak.bin", noise_bytes(6u << 20, 7), true);
  const auto& chunks = *g.manifest.files[0].chunks;
  ASSERT_GE(chunks.size(), 3u);
  auto intact = verify_local_files(g.manifest, g.root, true);
  EXPECT_TRUE(intact.planned.empty());
  EXPECT_EQ(intact.up_to_date_count, 1u);

  const FileChunk& changed = chunks[1];
  auto altered = g.contents[0];
  altered[changed.offset + changed.size / 2] ^= 0x01;
  write_bytes(g.root / "pak.bin", altered);
  auto r = verify_local_files(g.manifest, g.root, true);
  ASSERT_EQ(r.planned.size(), 1u);
  auto* a = std::get_if<file_action::Assemble>(&r.planned[0].action);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->local_source, g.root / "pak.bin");
  std::vector<std::uint64_t> fetched;
  for (const auto& c : chunks)
    if (!a->local_chunks->contains(c.sha256)) fetched.push_back(c.offset);
  EXPECT_EQ(fetched, std::vector<std::uint64_t>{changed.offset});
  EXPECT_EQ(a->bytes_to_fetch, transfer_size(changed));
  EXPECT_EQ(r.bytes_to_fetch, transfer_size(changed));
}
