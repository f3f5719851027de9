// The content documents' reading rules: catalog, manifest, installed marker.
#include "core/content/records.h"

#include <gtest/gtest.h>

#include "base/json.h"

using namespace halvolauncher::core::content;

namespace {
// Carries an unknown key at each level, in the root, the file and the chunk, and leaves out
// optional fields such as exec_linux.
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
  // A string field that is left out reads as empty; ManifestRules shows that an explicit null for
  // the same field is refused.
  EXPECT_EQ(m->exec_linux, "");
  ASSERT_EQ(m->files.size(), 1u);
  ASSERT_TRUE(m->files[0].chunks.has_value());
  EXPECT_EQ((*m->files[0].chunks)[0].chunk_url, "c/1.zst");
  EXPECT_EQ(m->encryption->key_version, "v1");
  EXPECT_EQ(transfer_size(m->files[0]), 5u);
}

TEST(ContentRecords, ManifestRules) {
  // Holds the required fields other than files, without braces, so each row can add its own files
  // value and close the object.
  std::string base = R"("game_name": "D", "version": "1", "base_url": "b")";
  // Null is accepted for encryption and chunks but not for exec_linux or files. A size must be a
  // whole number that fits 64 unsigned bits: 18446744073709551615 is the largest and reads, while
  // -1 and 1.5 fail. A repeated field fails, and only white space may follow the closing brace.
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
  // Null means that there is no chunk list at all, which stays distinct from a list that is empty.
  EXPECT_FALSE(m->files[0].chunks.has_value());
}

TEST(ContentRecords, CatalogRules) {
  // The first game leaves platforms out and the second gives the lowest 32-bit app_id. Its windows
  // key appears twice: platforms is a map, where the later entry wins, unlike a record, where a
  // repeated field is an error.
  auto c = read_catalog(R"({"games": [
      {"id": "g1", "name": "G", "description": "d", "x": 1},
      {"id": "g2", "app_id": -2147483648, "name": "G", "description": "d",
       "platforms": {"windows": {"manifest": "a"}, "windows": {"manifest": "b"}}}]})");
  ASSERT_TRUE(c.has_value()) << c.error().chain();
  EXPECT_TRUE(c->games[0].platforms.empty());
  EXPECT_EQ(c->games[1].platforms.at("windows").manifest, "b");
  // Leaving platforms out gives an empty map, but writing null is an error.
  EXPECT_FALSE(read_catalog(
      R"({"games": [{"id": "g", "name": "G", "description": "d", "platforms": null}]})"));
  // One more than 2147483647, the largest signed 32-bit value, so it must be refused and not
  // wrapped to a negative id.
  EXPECT_FALSE(read_catalog(
      R"({"games": [{"id": "g", "app_id": 2147483648, "name": "G", "description": "d"}]})"));
  EXPECT_FALSE(read_catalog(R"({"games": null})"));
}

// A record may also come as a JSON array of its values in field order; it may stop early only
// where every field left out has a default.
TEST(ContentRecords, ArrayForms) {
  // The first nine of a manifest's ten values, left open so that each row can finish it: one more
  // value is right, none is too short and two are too long.
  const std::string m9 = R"(["D", "1", "b", "", "", "", [], null, null)";
  // A game may stop after five values because platforms, the sixth, has a default; four are too
  // few and seven too many. A manifest needs all ten, a file all seven and a chunk all six, even
  // where the last value is null. So a field that may be left out of the object form must still be
  // written in the array form.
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
  // Relies on the first catalog row being the one that stops before platforms, so keep that row
  // first.
  auto entry = read_catalog(catalogs[0].text);
  ASSERT_TRUE(entry.has_value());
  EXPECT_TRUE(entry->games[0].platforms.empty());
  EXPECT_EQ(read_installed_marker(R"(["1.2.0"])")->version, "1.2.0");
  // The version has no default, so an empty array is refused just as an empty object is.
  EXPECT_FALSE(read_installed_marker("[]"));
}

TEST(ContentRecords, MarkerForm) {
  auto text = write_installed_marker_text({"1.2.0"});
  ASSERT_TRUE(text.has_value());
  // Pins the exact text: two-space indent and no line break at the end.
  EXPECT_EQ(*text, "{\n  \"version\": \"1.2.0\"\n}");
  EXPECT_EQ(read_installed_marker(R"({"version": "2", "other": [1]})")->version, "2");
  EXPECT_FALSE(read_installed_marker("{}").has_value());
}

// The manifest reader reads the files one by one as it parses; it answers every text exactly as
// the whole-document reader does: the same manifest, or the same error at the same place.
TEST(ContentRecords, ManifestReaderAnswersAsTheWholeDocumentReader) {
  const std::string head = R"("game_name": "D", "version": "1", "base_url": "b")";
  const std::string ok = R"({"path": "a", "size": 1, "sha256": "x"})";
  // The path is the number 7, which is why integer `7` turns up in so many of the expected errors
  // below.
  const std::string bad = R"({"path": 7, "size": 1, "sha256": "x"})";
  // The rows fix which error wins when a text has several. The first wrong value in document order
  // is reported, so a bad file beats a bad game_name after it but not one before it. A wrong first
  // files list beats the repeated key, while a wrong second list is reported as a duplicate.
  struct Case {
    const char* what;
    // Errors about the text as a whole come before errors in values: broken syntax, trailing
    // characters or too deep nesting anywhere hides a wrong file that was read earlier. In the
    // same way an array of 11 values reports its length and not the bad file inside it.
    std::string text;
    std::string error;  // the error's text; empty: the manifest reads; "*": the parser's own
  } cases[] = {
      {"files", "{" + head + ", \"files\": [" + ok + ", " + ok + "]}", ""},
      {"no files", "{" + head + R"(, "files": []})", ""},
      {"the third file is wrong", "{" + head + ", \"files\": [" + ok + "," + ok + "," + bad + "]}",
       "invalid type: integer `7`, expected a string at files[2].path"},
      {"a wrong file, then a wrong one after it",
       "{" + head + ", \"files\": [" + ok + "," + bad + R"(, {"size": "x"}]})",
       "invalid type: integer `7`, expected a string at files[1].path"},
      {"a file that is no record", "{" + head + ", \"files\": [" + ok + R"(, 5]})",
       "invalid type: integer `5`, expected struct ManifestFile at files[1]"},
      {"a file missing a field", "{" + head + R"(, "files": [{"path": "a", "size": 1}]})",
       "missing field `sha256` at files[0]"},
      {"a wrong field before the files", R"({"game_name": 1, "files": [)" + bad + "]}",
       "invalid type: integer `1`, expected a string at game_name"},
      {"a wrong field after the files", "{\"files\": [" + bad + R"(], "game_name": 1})",
       "invalid type: integer `7`, expected a string at files[0].path"},
      {"a field missing after good files", R"({"game_name": "D", "files": [)" + ok + "]}",
       "missing field `version`"},
      {"a syntax error after a wrong file", "{" + head + ", \"files\": [" + bad + "], }", "*"},
      {"files twice, the first wrong", "{" + head + ", \"files\": [" + bad + R"(], "files": []})",
       "invalid type: integer `7`, expected a string at files[0].path"},
      {"files twice, the second wrong",
       "{" + head + ", \"files\": [" + ok + "], \"files\": [" + bad + "]}",
       "duplicate field `files`"},
      {"files that are no array, then an array",
       "{" + head + R"(, "files": "a", "files": [)" + ok + "]}",
       "invalid type: string, expected a sequence at files"},
      {"files null", "{" + head + R"(, "files": null})",
       "invalid type: null, expected a sequence at files"},
      {"files elsewhere are skipped",
       "{" + head + R"(, "x": {"files": [5]}, "y": [{"files": 1}], "files": [)" + ok + "]}", ""},
      {"a nested list in a file",
       "{" + head + ", \"files\": [" +
           R"({"path": "a", "size": 1, "sha256": "x", "chunks": [[0, 1, "y", null, null, null], [1, 1, "z", "c/2", 4, null]]}]})",
       ""},
      {"the array form",
       R"(["D", "1", "b", "", "", "", [["a", 1, "x", null, null, null, null], )" + ok +
           "], null, null, null]",
       ""},
      {"the array form with a wrong file",
       R"(["D", "1", "b", "", "", "", [["a", 1, 2, null, null, null, null]], null, null, null])",
       "invalid type: integer `2`, expected a string at files[0].sha256"},
      {"the array form, too long",
       R"(["D", "1", "b", "", "", "", [["a", 1, 2]], null, null, )"
       R"(null, 1])",
       "invalid length 11, expected struct GameManifest with 10 elements"},
      {"a wrong field in the array form before the files",
       R"(["D", 1, "b", "", "", "", [5], null, null, null])",
       "invalid type: integer `1`, expected a string at version"},
      {"nested too deep in a file",
       "{" + head + R"(, "files": [)" + std::string(130, '[') + std::string(130, ']') + "]}", "*"},
      {"trailing characters", "{" + head + ", \"files\": [" + bad + "]} x", "*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto streamed = read_manifest(c.text);
    // Parses the whole text before reading any field, and serves as the model for the streamed
    // answer.
    auto whole = halvolauncher::base::json::read<GameManifest>(c.text);
    // The code below looks only at whole to choose between value and error for both results, so
    // they must agree first.
    ASSERT_EQ(streamed.has_value(), whole.has_value()) << c.text;
    if (whole) {
      // A row that expects an error must not read, even if both readers wrongly accept it.
      EXPECT_TRUE(c.error.empty());
      EXPECT_EQ(*streamed, *whole);
      continue;
    }
    // The chain includes the place of the error, so this also compares paths such as
    // files[2].path.
    EXPECT_EQ(streamed.error().chain(), whole.error().chain()) << c.text;
    if (c.error != "*") {
      // Checks against the written text too, since two readers that share a mistake would still
      // agree with each other.
      EXPECT_EQ(streamed.error().chain(), c.error) << c.text;
    }
  }
}
