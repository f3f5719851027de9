// The two sync planners, table-tested.
#include "core/cloud_sync/plan.h"

#include <gtest/gtest.h>

namespace cs = halvolauncher::core::cloud_sync;
using Kind = cs::DownloadPlanItem::Kind;

namespace {

// The second field stays zero, so two times built here differ only by s, which is what the cases
// about the newer side vary.
cs::UtcTime at(std::int64_t s) { return cs::UtcTime{s, 0}; }
// Both helpers default to time 100 and pass the same 1, so a row that omits t differs between
// cloud and local only by hash. If such a row did reach the time comparison it would be a tie,
// which goes to the cloud.
cs::RemoteFile remote(std::string key, std::string hash, std::int64_t t = 100) {
  return cs::RemoteFile{std::move(key), std::move(hash), 1, at(t)};
}
// Every local entry gets the same path, so only its map key tells one file from another.
cs::LocalFile local(std::string hash, std::int64_t t = 100) {
  return cs::LocalFile{"/x", std::move(hash), 1, at(t)};
}

// A row holds three views of each key: the cloud's hash, the local hash and the last recorded one.
// With h1 recorded, cloud h2 and local h1 mean a plain download; cloud h2 and local h3 mean both
// moved, and the times decide.
struct DownloadCase {
  const char* name;
  std::vector<cs::RemoteFile> cloud;
  std::map<std::string, cs::LocalFile> local;
  // A key missing here proves neither side unchanged, so differing copies are then treated as a
  // conflict.
  cs::CloudState state;
  // Compared as a vector, so the order of the items matters as well as their content.
  std::vector<cs::DownloadPlanItem> expected;
};

TEST(CloudPlanDownload, Table) {
  // Hashes are matched as exact text: cloud "AB" against local and recorded "ab" looks like a
  // change made only in the cloud, and is downloaded.
  const std::vector<DownloadCase> cases = {
      {"nothing anywhere", {}, {}, {}, {}},
      {"no local copies: three downloads",
       {remote("0/a", "h1"), remote("0/b", "h2"), remote("1/c", "h3")},
       {},
       {},
       {{Kind::Download, "0/a"}, {Kind::Download, "0/b"}, {Kind::Download, "1/c"}}},
      {"equal copies", {remote("0/a", "h1")}, {{"0/a", local("h1")}}, {}, {}},
      {"only local changed", {remote("0/a", "h1")}, {{"0/a", local("h2")}}, {{"0/a", "h1"}}, {}},
      {"only cloud changed",
       {remote("0/a", "h2")},
       {{"0/a", local("h1")}},
       {{"0/a", "h1"}},
       {{Kind::Download, "0/a"}}},
      {"both changed, cloud newer",
       {remote("0/a", "h2", 200)},
       {{"0/a", local("h3", 100)}},
       {{"0/a", "h1"}},
       {{Kind::ConflictDownload, "0/a"}}},
      {"both changed, local newer",
       {remote("0/a", "h2", 100)},
       {{"0/a", local("h3", 200)}},
       {{"0/a", "h1"}},
       {}},
      {"both changed, equal times: cloud wins",
       {remote("0/a", "h2", 100)},
       {{"0/a", local("h3", 100)}},
       {{"0/a", "h1"}},
       {{Kind::ConflictDownload, "0/a"}}},
      {"no state entry counts as both changed",
       {remote("0/a", "h2", 300)},
       {{"0/a", local("h3", 100)}},
       {},
       {{Kind::ConflictDownload, "0/a"}}},
      {"deleted in cloud, local unchanged",
       {},
       {{"0/a", local("h1")}},
       {{"0/a", "h1"}},
       {{Kind::DeleteLocal, "0/a"}}},
      {"deleted in cloud, local changed: stays", {}, {{"0/a", local("h9")}}, {{"0/a", "h1"}}, {}},
      {"deleted in cloud and locally", {}, {}, {{"0/a", "h1"}}, {}},
      {"upper-case hash differs",
       {remote("0/a", "AB")},
       {{"0/a", local("ab")}},
       {{"0/a", "ab"}},
       {{Kind::Download, "0/a"}}},
  };
  for (const auto& c : cases) {
    // EXPECT lets the remaining rows run after a mismatch, and the name tells which row failed.
    EXPECT_EQ(cs::plan_download(c.cloud, c.local, c.state), c.expected) << c.name;
  }
}

// A conflict still needs the cloud's bytes, so its key is collected along with the plain
// downloads, in plan order.
TEST(CloudPlanDownload, CollectKeysSkipsDeletions) {
  std::vector<cs::DownloadPlanItem> plan = {
      {Kind::Download, "0/a"}, {Kind::DeleteLocal, "0/b"}, {Kind::ConflictDownload, "0/c"}};
  EXPECT_EQ(cs::collect_download_keys(plan), (std::vector<std::string>{"0/a", "0/c"}));
}

struct UploadCase {
  const char* name;
  std::vector<cs::RemoteFile> cloud;
  // A full index rather than a plain map, because a file's absence counts as a deletion only if
  // its rule was walked and the file was not unreadable.
  cs::LocalIndex local;
  cs::CloudState state;
  // The first list holds the keys to send, the second those to delete from the cloud.
  cs::UploadPlan expected;
};

// The defaults say rule 0 was walked and nothing was unreadable, so index({}) means an empty
// folder and permits deletions, while index({}, {}) means no folder was looked at. Keys under
// another rule need its number in walked, as "1/b" does with {0, 1}.
cs::LocalIndex index(std::map<std::string, cs::LocalFile> files,
                     std::set<std::uint64_t> walked = {0}, std::set<std::string> unreadable = {}) {
  return cs::LocalIndex{std::move(files), std::move(walked), std::move(unreadable)};
}

TEST(CloudPlanUpload, Table) {
  // Sending depends on local against cloud, not on the record: both at h1 with h0 recorded sends
  // nothing. Deleting also needs the cloud to be still at the recorded hash, so h1 recorded and h2
  // in the cloud leaves the newer copy alone.
  const std::vector<UploadCase> cases = {
      {"nothing", {}, index({}), {}, {}},
      {"local only, even if recorded",
       {},
       index({{"0/a", local("h1")}}),
       {{"0/a", "h1"}},
       {{"0/a"}, {}}},
      {"equal hash not uploaded whatever the state",
       {remote("0/a", "h1")},
       index({{"0/a", local("h1")}}),
       {{"0/a", "h0"}},
       {}},
      {"changed locally",
       {remote("0/a", "h1")},
       index({{"0/a", local("h2")}}),
       {{"0/a", "h1"}},
       {{"0/a"}, {}}},
      {"changed in key order",
       {},
       index({{"1/b", local("h")}, {"0/z", local("h")}, {"0/a", local("h")}}, {0, 1}),
       {},
       {{"0/a", "0/z", "1/b"}, {}}},
      {"deleted locally, cloud at recorded hash",
       {remote("0/a", "h1")},
       index({}),
       {{"0/a", "h1"}},
       {{}, {"0/a"}}},
      {"deleted locally, cloud has newer", {remote("0/a", "h2")}, index({}), {{"0/a", "h1"}}, {}},
      {"deleted locally, cloud lacks it", {}, index({}), {{"0/a", "h1"}}, {}},
      {"upper-case remote hash always sent",
       {remote("0/a", "H1")},
       index({{"0/a", local("h1")}}),
       {{"0/a", "h1"}},
       {{"0/a"}, {}}},
      // A rule that could not be walked (gone from the list, unresolvable or unreadable folder)
      // never turns its files into deletions.
      {"rule not walked: no deletion", {remote("0/a", "h1")}, index({}, {}), {{"0/a", "h1"}}, {}},
      {"empty rule list: no deletion", {remote("3/a", "h1")}, index({}, {}), {{"3/a", "h1"}}, {}},
      {"unreadable file: no deletion",
       {remote("0/a", "h1")},
       index({}, {0}, {"0/a"}),
       {{"0/a", "h1"}},
       {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cs::plan_upload(c.cloud, c.local, c.state), c.expected) << c.name;
}

}  // namespace
