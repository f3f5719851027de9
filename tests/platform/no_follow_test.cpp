// File work beneath a folder the launcher owns, against real folders, links and hard links: a
// link in the middle of the path (to a folder outside, or dangling) is refused by every call
// that walks the path, and a file that has another name outside the folder is never written
// through.
#include "platform/no_follow.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

namespace nf = halvolauncher::platform::no_follow;
namespace fs = std::filesystem;
using halvotest::read_file;
using halvotest::TempDir;
using halvotest::tree_snapshot;
using halvotest::write_file;

// Writes through an opened stream and closes it.
halvolauncher::base::Status write_stream(halvolauncher::base::Result<std::FILE*> opened,
                                         const std::string& bytes) {
  if (!opened) return std::unexpected(opened.error());
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), *opened) == bytes.size();
  const bool closed = std::fclose(*opened) == 0;
  if (!ok || !closed) return halvolauncher::base::fail("write failed");
  return {};
}

struct Call {
  const char* name;
  // root, the path below it to work on (its first component is the link), a source file of the
  // same folder kept outside the link's way.
  std::function<halvolauncher::base::Status(const fs::path&, const fs::path&)> run;
  // The refusal's sentence when it is not "Link simbólico recusado: <the link>" (the writers
  // that the cloud saves and the chunk assembler use name only the link's component).
  const char* refusal = nullptr;
};

std::string moving(const std::string& name) { return "Mover " + name; }

std::vector<Call> walking_calls() {
  return {
      {"entry_beneath",
       [](const fs::path& root, const fs::path& rel) -> halvolauncher::base::Status {
         auto e = nf::entry_beneath(root, rel);
         if (!e) return std::unexpected(e.error());
         return {};
       }},
      {"no_link_at",
       [](const fs::path& root, const fs::path& rel) { return nf::no_link_at(root, rel); }},
      {"no_links_at",
       [](const fs::path& root, const fs::path& rel) {
         return nf::no_links_at(root, rel.parent_path(), {"other.bin", rel.filename().string()});
       }},
      {"make_folders_beneath",
       [](const fs::path& root, const fs::path& rel) {
         return nf::make_folders_beneath(root, rel / "new");
       }},
      {"open_stream_beneath read",
       [](const fs::path& root, const fs::path& rel) -> halvolauncher::base::Status {
         auto f = nf::open_stream_beneath(root, rel, nf::StreamMode::read);
         if (!f) return std::unexpected(f.error());
         std::fclose(*f);
         return {};
       }},
      {"open_stream_beneath truncate",
       [](const fs::path& root, const fs::path& rel) {
         return write_stream(nf::open_stream_beneath(root, rel, nf::StreamMode::truncate), "new");
       }},
      {"open_stream_beneath append",
       [](const fs::path& root, const fs::path& rel) {
         return write_stream(nf::open_stream_beneath(root, rel, nf::StreamMode::append), "new");
       }},
      {"open_stream_beneath read_write",
       [](const fs::path& root, const fs::path& rel) {
         return write_stream(nf::open_stream_beneath(root, rel, nf::StreamMode::read_write), "new");
       }},
      {"rename_beneath to",
       [](const fs::path& root, const fs::path& rel) -> halvolauncher::base::Status {
         auto r = nf::rename_beneath(root, "source.bin", root, rel, "Mover");
         if (!r) return std::unexpected(r.error());
         return {};
       }},
      {"rename_beneath from",
       [](const fs::path& root, const fs::path& rel) -> halvolauncher::base::Status {
         auto r = nf::rename_beneath(root, rel, root, "moved.bin", "Mover");
         if (!r) return std::unexpected(r.error());
         return {};
       }},
      {"copy_beneath to",
       [](const fs::path& root, const fs::path& rel) {
         return nf::copy_beneath(root, "source.bin", root, rel, "Copiar");
       }},
      {"copy_beneath from",
       [](const fs::path& root, const fs::path& rel) {
         return nf::copy_beneath(root, rel, root, "copied.bin", "Copiar");
       }},
      {"rename_all_beneath to",
       [](const fs::path& root, const fs::path& rel) -> halvolauncher::base::Status {
         auto r = nf::rename_all_beneath(root, "", root, rel.parent_path(), {"source.bin"}, moving);
         if (!r) return std::unexpected(r.error());
         return {};
       }},
      {"rename_all_beneath from",
       [](const fs::path& root, const fs::path& rel) -> halvolauncher::base::Status {
         auto r = nf::rename_all_beneath(root, rel.parent_path(), root, "moved",
                                         {rel.filename().string()}, moving);
         if (!r) return std::unexpected(r.error());
         return {};
       }},
      {"entries_beneath",
       [](const fs::path& root, const fs::path& rel) -> halvolauncher::base::Status {
         auto e = nf::entries_beneath(root, rel.parent_path(), {rel.filename().string()});
         if (!e) return std::unexpected(e.error());
         return {};
       }},
      {"write_file",
       [](const fs::path& root, const fs::path& rel) {
         return nf::write_file(root, rel, ".file.tmp", "new");
       },
       "symbolic link or non-folder refused in path: linked"},
      {"remove_file",
       [](const fs::path& root, const fs::path& rel) { return nf::remove_file(root, rel); },
       "symbolic link or non-folder refused in path: linked"},
  };
}

// A file name that is a link, to a file outside or dangling: the renames refuse to move it into
// the folder they fill (where a later write would go through it), and move nothing.
TEST(NoFollow, TheRenamesRefuseAFileThatIsALink) {
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling link" : "link to a file outside");
    TempDir outside, root;
    write_file(outside / "file.bin", "outside");
    fs::create_directory(root / "moved");
    fs::create_symlink(dangling ? outside / "gone" : outside / "file.bin", root / "link.bin");
    auto one = nf::rename_beneath(root.path(), "link.bin", root.path(), "moved/link.bin", "Mover");
    ASSERT_FALSE(one);
    EXPECT_EQ(one.error().message(), "Link simbólico recusado: " + (root / "link.bin").string());
    auto all = nf::rename_all_beneath(root.path(), "", root.path(), "moved", {"link.bin"}, moving);
    ASSERT_FALSE(all);
    EXPECT_EQ(all.error().message(), "Link simbólico recusado: " + (root / "link.bin").string());
    EXPECT_TRUE(fs::is_symlink(root / "link.bin"));
    EXPECT_TRUE(fs::is_empty(root / "moved"));
  }
}

// A folder link in the middle of the path: to a real folder outside (whose file would be
// reached if it were followed) and dangling. Each call is refused with the link's name, and
// nothing outside changes.
TEST(NoFollow, AFolderLinkInTheMiddleOfThePathIsRefusedByEveryCall) {
  for (const bool dangling : {false, true}) {
    for (const auto& call : walking_calls()) {
      SCOPED_TRACE(std::string(call.name) + (dangling ? ", dangling link" : ", link to a folder"));
      TempDir outside, root;
      write_file(outside / "data/file.bin", "outside");
      write_file(root / "source.bin", "source");
      fs::create_directory_symlink(dangling ? outside / "gone" : outside / "data", root / "linked");
      const auto before = tree_snapshot(outside.path());
      auto status = call.run(root.path(), fs::path("linked") / "file.bin");
      ASSERT_FALSE(status);
      const std::string refusal = call.refusal != nullptr
                                      ? std::string(call.refusal)
                                      : "Link simbólico recusado: " + (root / "linked").string();
      EXPECT_EQ(status.error().message(), refusal) << status.error().chain();
      EXPECT_EQ(tree_snapshot(outside.path()), before);
      EXPECT_EQ(read_file(root / "source.bin"), "source");
    }
  }
}

// A file of the folder that is also a name of a file outside it (a hard link planted by someone
// who can write the folder): no writer of this layer writes through it. The streams that keep
// the file refuse it; the writers that make a new file leave the outside one as it was.
TEST(NoFollow, AFileWithOtherNamesIsNeverWrittenThrough) {
  struct Writer {
    const char* name;
    std::function<halvolauncher::base::Status(const fs::path& root)> run;
    bool refused;
  };
  const Writer writers[] = {
      {"open_stream_beneath append",
       [](const fs::path& root) {
         return write_stream(nf::open_stream_beneath(root, "game.bin", nf::StreamMode::append),
                             "new");
       },
       true},
      {"open_stream_beneath read_write",
       [](const fs::path& root) {
         return write_stream(nf::open_stream_beneath(root, "game.bin", nf::StreamMode::read_write),
                             "new");
       },
       true},
      {"open_stream_beneath truncate",
       [](const fs::path& root) {
         return write_stream(nf::open_stream_beneath(root, "game.bin", nf::StreamMode::truncate),
                             "new");
       },
       false},
      {"write_file",
       [](const fs::path& root) { return nf::write_file(root, "game.bin", ".game.tmp", "new"); },
       false},
      {"copy_beneath",
       [](const fs::path& root) {
         return nf::copy_beneath(root, "new.bin", root, "game.bin", "Copiar");
       },
       false},
      {"rename_beneath",
       [](const fs::path& root) -> halvolauncher::base::Status {
         auto r = nf::rename_beneath(root, "new.bin", root, "game.bin", "Mover");
         if (!r) return std::unexpected(r.error());
         return {};
       },
       false},
  };
  for (const auto& w : writers) {
    SCOPED_TRACE(w.name);
    TempDir outside, root;
    write_file(outside / "secret.txt", "outside bytes");
    write_file(root / "new.bin", "new");
    fs::create_hard_link(outside / "secret.txt", root / "game.bin");
    auto status = w.run(root.path());
    if (w.refused) {
      ASSERT_FALSE(status);
      EXPECT_EQ(status.error().message(),
                "Arquivo com outros nomes recusado: " + (root / "game.bin").string());
      EXPECT_EQ(read_file(root / "game.bin"), "outside bytes");
    } else {
      ASSERT_TRUE(status) << status.error().chain();
      EXPECT_EQ(read_file(root / "game.bin"), "new");
    }
    EXPECT_EQ(read_file(outside / "secret.txt"), "outside bytes");
  }
}

}  // namespace

// The folder rename into a name that must be free: anything already at the target (a folder, a
// file, a link, dangling or not) is left as it was and nothing moves; a link in the source's
// place is refused, not moved; a free target takes the whole folder.
TEST(NoFollow, TheFolderRenameTakesOnlyAFreeNameAndRefusesALinkedSource) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& root, const fs::path& outside)> plant;  // at root/to
    bool moved;
  } cases[] = {
      {"free name", [](const fs::path&, const fs::path&) {}, true},
      {"empty folder", [](const fs::path& r, const fs::path&) { fs::create_directory(r / "to"); },
       false},
      {"file", [](const fs::path& r, const fs::path&) { write_file(r / "to", "theirs"); }, false},
      {"folder link",
       [](const fs::path& r, const fs::path& o) { fs::create_directory_symlink(o, r / "to"); },
       false},
      {"dangling link",
       [](const fs::path& r, const fs::path& o) { fs::create_symlink(o / "gone", r / "to"); },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir outside, root;
    write_file(root / "from/sub/file.bin", "ours");
    fs::create_directory(root / "from/empty");
    c.plant(root.path(), outside.path());
    const auto outside_before = tree_snapshot(outside.path());
    auto r = nf::rename_folder_to_new(root / "from", root / "to", "Mover");
    ASSERT_TRUE(r) << r.error().chain();
    EXPECT_EQ(*r, c.moved);
    EXPECT_EQ(fs::exists(fs::symlink_status(root / "from")), !c.moved);
    if (c.moved) {
      EXPECT_EQ(read_file(root / "to/sub/file.bin"), "ours");
      EXPECT_TRUE(fs::is_directory(root / "to/empty"));
    } else {
      EXPECT_EQ(read_file(root / "from/sub/file.bin"), "ours");
    }
    EXPECT_EQ(tree_snapshot(outside.path()), outside_before);
  }

  {
    TempDir root;
    write_file(root / "from/file.bin", "ours");
    auto inside = nf::rename_folder_to_new(root / "from", root / "from/to", "Mover");
    ASSERT_TRUE(inside) << inside.error().chain();
    EXPECT_FALSE(*inside);
    EXPECT_EQ(read_file(root / "from/file.bin"), "ours");
  }
  TempDir outside, root;
  write_file(outside / "data/file.bin", "outside");
  fs::create_directory_symlink(outside / "data", root / "from");
  auto refused = nf::rename_folder_to_new(root / "from", root / "to", "Mover");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "Link simbólico recusado: " + (root / "from").string());
  EXPECT_TRUE(fs::is_symlink(root / "from"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root / "to")));
}
