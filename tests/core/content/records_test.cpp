// The content documents' reading rules: catalog, manifest, installed marker.
#include "core/content/records.h"

#include <gtest/gtest.h>

using namespace halvolauncher::core::content;

namespace {
const char* kManifest = R"({
  "game_name": "Demo", "version": "1.0.0", "base_url": "https://cdn/x", "unknown": {"deep": [1, 2]},
  "files": [{"path": "a.bin", "size": 5, "sha256": "ab", "extra": null,
             "chunks": [{"offset": 0, "size": 5, "sha256": "cd", "chunk_url": "c/1.zst", "z": 1}]}],
  "encryption": {"scheme": "hce1-aes256gcm", "key_version": "v1"},
  "chunking": "fastcdc2020-256k-1m-4m"
})";
}  // namespace

TEST(ContentRecords, ManifestReadsWithUnknownKeysSkipped) {
  auto m = read_manifest(kManifest);
  ASSERT_TRUE(m.has_value()) << m.error().chain();
  EXPECT_EQ(m->version, "1.0.0");
  EXPECT_EQ(m->exec_linux, "");
  ASSERT_EQ(m->files.size(), 1u);
  ASSERT_TRUE(m->files[0].chunks.has_value());
  EXPECT_EQ((*m->files[0].chunks)[0].chunk_url, "c/1.zst");
  EXPECT_EQ(m->encryption->key_version, "v1");
  EXPECT_EQ(transfer_size(m->files[0]), 5u);
}

TEST(ContentRecords, ManifestRules) {
  std::string base = R"("game_name": "D", "version": "1", "base_url": "b")";
  struct Case {
    std::string body;
    bool ok;
  } cases[] = {
      {"{" + base + R"(, "files": [], "encryption": null})", true},
      {"{" + base + R"(, "files": []})", true},
      {"{" + base + R"(, "files": [], "exec_linux": null})", false},
      {"{" + base + "}", false},
      {"{" + base + R"(, "files": [], "files": []})", false},
      {"{" + base + R"(, "files": null})", false},
      {"{" + base + R"(, "files": [{"path": "a", "size": -1, "sha256": "x"}]})", false},
      {"{" + base + R"(, "files": [{"path": "a", "size": 1.5, "sha256": "x"}]})", false},
      {"{" + base + R"(, "files": [{"path": "a", "size": 18446744073709551615, "sha256": "x"}]})",
       true},
      {"{" + base + R"(, "files": [{"path": "a", "size": 1, "sha256": "x", "chunks": null}]})",
       true},
      {"{" + base +
           R"(, "files": [{"path": "a", "size": 1, "sha256": "x", "chunks": [{"offset": "0", "size": 1, "sha256": "y"}]}]})",
       false},
      {"{" + base + R"(, "files": []} {})", false},
      {"{" + base + R"(, "files": []} x)", false},
      {"{" + base +
           R"(, "files": []}  )"
           "\n",
       true},
  };
  for (const auto& c : cases) {
    auto m = read_manifest(c.body);
    EXPECT_EQ(m.has_value(), c.ok) << c.body << (m ? "" : "\n" + m.error().chain());
  }
  auto m = read_manifest(
      "{" + base + R"(, "files": [{"path": "a", "size": 1, "sha256": "x", "chunks": null}]})");
  EXPECT_FALSE(m->files[0].chunks.has_value());
}

TEST(ContentRecords, CatalogRules) {
  auto c = read_catalog(R"({"games": [
      {"id": "g1", "name": "G", "description": "d", "x": 1},
      {"id": "g2", "app_id": -2147483648, "name": "G", "description": "d",
       "platforms": {"windows": {"manifest": "a"}, "windows": {"manifest": "b"}}}]})");
  ASSERT_TRUE(c.has_value()) << c.error().chain();
  EXPECT_TRUE(c->games[0].platforms.empty());
  EXPECT_EQ(c->games[1].platforms.at("windows").manifest, "b");
  EXPECT_FALSE(read_catalog(
      R"({"games": [{"id": "g", "name": "G", "description": "d", "platforms": null}]})"));
  EXPECT_FALSE(read_catalog(
      R"({"games": [{"id": "g", "app_id": 2147483648, "name": "G", "description": "d"}]})"));
  EXPECT_FALSE(read_catalog(R"({"games": null})"));
}

// A record may also come as a JSON array of its values in field order; it may stop early only
// where every field left out has a default.
TEST(ContentRecords, ArrayForms) {
  const std::string m9 = R"(["D", "1", "b", "", "", "", [], null, null)";
  struct Case {
    std::string text;
    bool ok;
  } catalogs[] =
      {
          {R"({"games": [["g", null, "G", "d", null]]})", true},
          {R"({"games": [["g", 7, "G", "d", null, {"windows": ["m"]}]]})", true},
          {R"({"games": [["g", null, "G", "d"]]})", false},
          {R"({"games": [["g", null, "G", "d", null, {}, 1]]})", false},
          {R"([[["g", null, "G", "d", null]]])", true},
      },
    manifests[] = {
        {m9 + ", null]", true},
        {m9 + "]", false},
        {m9 + R"(, null, 1])", false},
        {R"(["D", "1", "b", "", "", "", [["a", 1, "x", null, null, [[0, 1, "y", null, null, null]], null]], null, null, null])",
         true},
        {R"(["D", "1", "b", "", "", "", [["a", 1, "x", null, null, null]], null, null, null])",
         false},
        {R"(["D", "1", "b", "", "", "", [["a", 1, "x", null, null, [[0, 1, "y", null, null]], null]], null, null, null])",
         false},
    };
  for (const auto& c : catalogs) EXPECT_EQ(read_catalog(c.text).has_value(), c.ok) << c.text;
  for (const auto& c : manifests) EXPECT_EQ(read_manifest(c.text).has_value(), c.ok) << c.text;
  auto entry = read_catalog(catalogs[0].text);
  ASSERT_TRUE(entry.has_value());
  EXPECT_TRUE(entry->games[0].platforms.empty());
  EXPECT_EQ(read_installed_marker(R"(["1.2.0"])")->version, "1.2.0");
  EXPECT_FALSE(read_installed_marker("[]"));
}

TEST(ContentRecords, MarkerForm) {
  auto text = write_installed_marker_text({"1.2.0"});
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, "{\n  \"version\": \"1.2.0\"\n}");
  EXPECT_EQ(read_installed_marker(R"({"version": "2", "other": [1]})")->version, "2");
  EXPECT_FALSE(read_installed_marker("{}").has_value());
}
