/*
 * Runs the remote picture code against local HTTP servers, throwaway cache folders and hand-built
 * picture headers, from the address check through fetch and pruning to the decode plan. A fetch is
 * judged from three sides: the bytes or error it returns, the requests the server recorded, and
 * what is left in the cache folder. The pruning tests need no server, only sparse files with set
 * ages. The header tests need neither: small builders put together the first bytes of PNG, JPEG
 * and WebP pictures, which go straight to plan_decode and read_picture_header.
 */
#include "core/media/remote_image.h"

#include <chrono>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "support/child.h"
#include "support/file_kinds.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace remote_image = halvolauncher::core::media::remote_image;
namespace http = halvolauncher::core::http;
using halvotest::HttpServer;
using halvotest::Reply;

namespace {

// Starts from the module's own client options and changes only the CA file, so the limits under
// test stay in force while the HTTPS test server's certificate can be verified.
http::Client image_client() {
  auto options = remote_image::client_options();
  options.ca_file = halvotest::test_pki().ca_file;
  return http::Client(options);
}

// Counts exact path matches over all the server has received since it started. A test that reuses
// one server for several cases must therefore compare a difference or a running total, not the
// bare count.
std::size_t requests_for(const HttpServer& server, const std::string& path) {
  std::size_t n = 0;
  for (const auto& r : server.received())
    if (r.path == path) ++n;
  return n;
}

}  // namespace

TEST(RemoteImageUrl, AllowedAddresses) {
  struct Case {
    std::string url;
    bool allowed;
    bool loopback_http;
  };
  // Its 8 bytes are subtracted from the wanted total: 2040 letters make an address of exactly 2048
  // bytes, the longest accepted, and 2041 letters make 2049, which is refused.
  const std::string https = "https://";
  const std::vector<Case> cases = {
      {"https://cdn.example/a.png", true, false},
      {"https://", true, false},  // exactly 8 bytes
      {"https:/", false, false},
      {https + std::string(2048 - https.size(), 'a'), true, false},
      {https + std::string(2049 - https.size(), 'a'), false, false},
      {"http://cdn.example/a.png", false, false},
      {"HTTPS://cdn.example/a.png", false, false},
      {"https://cdn.example/a.png?q=a b", false, false},
      {"https://cdn.example/a.png\t", false, false},
      {"https://cdn.example/\u00a0a.png", false, false},
      {"https://cdn.example/\u3000a.png", false, false},
      {"ftp://cdn.example/a.png", false, false},
      {"http://127.0.0.1:8080/api/avatars/a.png", false, true},
      {"http://localhost/api/avatars/a.png", false, true},
      {"http://[::1]:9/a.png", false, true},
      {"http://127.0.0.1.evil.example/a.png", false, false},
      {"http://example.com/a.png", false, false},
      {"http://127.0.0.1/a b.png", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(remote_image::is_allowed_url(c.url), c.allowed) << c.url;
    EXPECT_EQ(remote_image::is_loopback_http_url(c.url), c.loopback_http) << c.url;
  }
}

TEST(RemoteImageCache, FolderAndFileNames) {
  halvotest::TempDir root;
  // Each variable points to a different folder, so the path expected below can only have been
  // built from XDG_CACHE_HOME.
  halvotest::ScopedEnv home("HOME", (root.path() / "home").c_str());
  halvotest::ScopedEnv config("XDG_CONFIG_HOME", (root.path() / "config").c_str());
  halvotest::ScopedEnv data("XDG_DATA_HOME", (root.path() / "data").c_str());
  halvotest::ScopedEnv cache("XDG_CACHE_HOME", (root.path() / "cache").c_str());
  EXPECT_EQ(remote_image::cache_dir(),
            root.path() / "cache" / "halvolauncher" / "halvolauncher" / "cache" / "images");

  // SHA-256 of "abc" and of the empty text, written in lower-case hex, no extension.
  EXPECT_EQ(remote_image::cache_file_path("/c", "abc"),
            fs::path("/c/ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
  EXPECT_EQ(remote_image::cache_file_path("/c", ""),
            fs::path("/c/e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
  // The address as given, no normalisation.
  EXPECT_NE(remote_image::cache_file_path("/c", "https://a/x"),
            remote_image::cache_file_path("/c", "https://A/x"));
}

// The cache folder does not exist beforehand, so its absence afterwards shows that the address is
// checked before any folder is created.
TEST(RemoteImageFetch, RefusedAddressTouchesNothing) {
  halvotest::TempDir dir;
  auto r = remote_image::fetch(image_client(), "http://cdn.example/a.png",
                               {.cache_dir = dir.path() / "images"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), remote_image::texts::not_allowed);
  EXPECT_FALSE(fs::exists(dir.path() / "images"));
}

TEST(RemoteImageFetch, DownloadsOnceAndStoresTheBytes) {
  HttpServer server(HttpServer::Scheme::Https);
  server.route("/a.png", halvotest::text_reply("image bytes"));
  halvotest::TempDir dir;
  // Neither of the two levels exists yet, so the first fetch has to create the parent as well.
  const auto cache = dir.path() / "nested" / "images";
  const auto url = server.url("/a.png");
  auto client = image_client();

  auto first = remote_image::fetch(client, url, {.cache_dir = cache});
  // gtest evaluates the streamed text only when the assertion fails, so error() is not called on a
  // result that holds a value.
  ASSERT_TRUE(first) << first.error().chain();
  EXPECT_EQ(*first, "image bytes");
  EXPECT_EQ(halvotest::read_file(remote_image::cache_file_path(cache, url)), "image bytes");
  // Only the cache file: the temporary file was renamed over it.
  EXPECT_EQ(std::distance(fs::directory_iterator(cache), fs::directory_iterator()), 1);

  auto second = remote_image::fetch(client, url, {.cache_dir = cache});
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, "image bytes");
  // One request for two fetches proves that the second answer came from the cache file; equal
  // bytes alone would not show it.
  EXPECT_EQ(requests_for(server, "/a.png"), 1u);
  for (const auto& r : server.received()) EXPECT_FALSE(r.has_header("authorization"));
}

// A copy is used only while it is younger than seven days and not dated in the future. The clock
// runs on between setting the time and the fetch, so the \"7 d\" case is checked at seven days or
// slightly more, while \"6 d 23 h\" leaves an hour of slack for a slow run.
TEST(RemoteImageFetch, FreshnessByLastWriteTime) {
  struct Case {
    const char* name;
    std::chrono::seconds age;  // negative: in the future
    bool requested;
  };
  const std::vector<Case> cases = {
      {"6 d 23 h", 6 * 24h + 23h, false},
      {"7 d", 7 * 24h, true},
      {"8 d", 8 * 24h, true},
      {"future", -1h, true},
  };
  HttpServer server(HttpServer::Scheme::Https);
  server.route("/a.png", halvotest::text_reply("new"));
  auto client = image_client();
  for (const auto& c : cases) {
    halvotest::TempDir dir;
    const auto url = server.url("/a.png");
    const auto file = remote_image::cache_file_path(dir.path(), url);
    halvotest::write_file(file, "old");
    // Must come after the write, which sets the time to now. A negative age moves the time
    // forward: now - (-1h) is one hour ahead.
    fs::last_write_time(file, fs::file_time_type::clock::now() - c.age);
    // The server is shared by the cases, so only the requests added from here on belong to this
    // one.
    const auto before = requests_for(server, "/a.png");

    auto r = remote_image::fetch(client, url, {.cache_dir = dir.path()});
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(*r, c.requested ? "new" : "old") << c.name;
    EXPECT_EQ(requests_for(server, "/a.png") - before, c.requested ? 1u : 0u) << c.name;
    EXPECT_EQ(halvotest::read_file(file), c.requested ? "new" : "old") << c.name;
  }
}

// Covers the two ways an oversized body is noticed: by its declared length before any body
// arrives, and by counting the bytes received when no length is given. The cap itself is still
// accepted.
TEST(RemoteImageFetch, SizeCapDeclaredAndStreamed) {
  const std::uint64_t cap = remote_image::kMaxDownloadBytes;
  struct Case {
    const char* name;
    Reply reply;
    bool accepted;
  };
  Reply declared;
  declared.body = "x";
  declared.content_length = cap + 1;
  declared.stall_after = 0;  // nothing of the body is ever sent: the refusal must come first
  Reply streamed;
  streamed.body = std::string(cap + 1, 'x');
  // A chunked reply declares no total length, so the excess shows only while reading. With a cap
  // of 10 MiB, the body goes out as ten chunks of 1 MiB and a last one of a single byte.
  streamed.chunked = true;
  streamed.chunk_size = 1 << 20;
  Reply exact;
  exact.body = std::string(cap, 'x');
  const std::vector<Case> cases = {
      {"declared 10 MiB + 1", declared, false},
      {"streamed 10 MiB + 1", streamed, false},
      {"exactly 10 MiB", exact, true},
  };
  HttpServer server(HttpServer::Scheme::Https);
  auto client = image_client();
  int i = 0;
  for (const auto& c : cases) {
    // A path per case gives each its own address, and so its own route and cache file name.
    const std::string path = "/big" + std::to_string(i++);
    server.route(path, c.reply);
    halvotest::TempDir dir;
    auto r = remote_image::fetch(client, server.url(path), {.cache_dir = dir.path()});
    if (c.accepted) {
      ASSERT_TRUE(r) << c.name << ": " << r.error().chain();
      EXPECT_EQ(r->size(), cap) << c.name;
    } else {
      ASSERT_FALSE(r) << c.name;
      EXPECT_EQ(r.error().message(), remote_image::texts::too_large) << c.name;
      EXPECT_FALSE(fs::exists(remote_image::cache_file_path(dir.path(), server.url(path))));
    }
  }
}

TEST(RemoteImageFetch, FailuresNameTheirKind) {
  HttpServer server(HttpServer::Scheme::Https);
  server.route("/missing", halvotest::text_reply("{\"error\":\"no\"}", 404));
  Reply closed;
  closed.body = std::string(1000, 'x');
  // The connection ends after 100 of the 1000 body bytes, so the request succeeds at first and
  // breaks midway. That is expected to read as interrupted, unlike the refused connection below,
  // which is download_failed.
  closed.close_after = 100;
  server.route("/closed", closed);
  auto client = image_client();
  halvotest::TempDir dir;

  auto missing = remote_image::fetch(client, server.url("/missing"), {.cache_dir = dir.path()});
  ASSERT_FALSE(missing);
  // The message comes from the status, not from the JSON text in the reply's body.
  EXPECT_EQ(missing.error().message(), "HTTP 404 Not Found");

  auto cut = remote_image::fetch(client, server.url("/closed"), {.cache_dir = dir.path()});
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().message(), remote_image::texts::interrupted);
  EXPECT_FALSE(cut.error().causes().empty());

  // A port that nobody listens on (the server's own, once it is gone).
  std::string gone_url;
  {
    HttpServer gone(HttpServer::Scheme::Https);
    gone_url = gone.url("/a.png");
  }
  auto refused = remote_image::fetch(client, gone_url, {.cache_dir = dir.path()});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), remote_image::texts::download_failed);
  EXPECT_FALSE(refused.error().causes().empty());
  // The three failures share this folder, so one check shows that none of them left a cache file
  // or a temporary file behind.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(RemoteImageFetch, UnwritableCacheStillGivesTheBytes) {
  HttpServer server(HttpServer::Scheme::Https);
  server.route("/a.png", halvotest::text_reply("bytes"));
  halvotest::TempDir dir;
  // A regular file in the folder's place makes storing impossible even for root, which a folder
  // without write permission would not.
  halvotest::write_file(dir.path() / "images", "a file where the folder should be");
  auto r = remote_image::fetch(image_client(), server.url("/a.png"),
                               {.cache_dir = dir.path() / "images"});
  ASSERT_TRUE(r) << r.error().chain();
  EXPECT_EQ(*r, "bytes");
}

// A cache file that is not a fresh regular file of at most a download's size is no copy: the
// picture is downloaded again, and a fetch never blocks or fails for it.
TEST(RemoteImageFetch, ACacheFileThatIsNoFileIsDownloadedAgain) {
  // Plain http from loopback: the case run as another user reads no CA file of this one's.
  HttpServer server(HttpServer::Scheme::Http);
  server.route("/a.png", halvotest::text_reply("bytes"));
  const auto url = server.url("/a.png");
  const http::Client client(remote_image::client_options());
  // Gives a plain yes or no instead of asserting, so that the same call can also run inside
  // run_refused, where the outcome comes back as 0 or 1.
  auto fetch = [&](const fs::path& cache) {
    auto r = remote_image::fetch(client, url, {.cache_dir = cache, .allow_loopback_http = true});
    return r && *r == "bytes";
  };
  std::size_t fetches = 0;
  for (const auto& kind : halvotest::file_kinds()) {
    SCOPED_TRACE(kind.name);
    halvotest::TempDir dir;
    const fs::path file = remote_image::cache_file_path(dir.path(), url);
    ASSERT_EQ(halvotest::plant(kind.kind, file, "cached bytes"), "");
    if (kind.kind == halvotest::FileKind::refused) {
      EXPECT_EQ(halvotest::run_refused([&] { return fetch(dir.path()) ? 0 : 1; }), 0);
    } else {
      EXPECT_TRUE(fetch(dir.path()));
    }
    // The expected number is a running total: each kind of file must cost exactly one more
    // request, neither none (the planted file was taken as a copy) nor two.
    EXPECT_EQ(requests_for(server, "/a.png"), ++fetches);
  }
  halvotest::TempDir dir;
  const fs::path file = remote_image::cache_file_path(dir.path(), url);
  // Written just now and a regular file, so only its size, one byte above the cap, can disqualify
  // it. The download must then replace it with the real bytes.
  halvotest::write_file(file, std::string(remote_image::kMaxDownloadBytes + 1, 'x'));
  EXPECT_TRUE(fetch(dir.path())) << "a cache file above a download's size";
  EXPECT_EQ(requests_for(server, "/a.png"), ++fetches);
  EXPECT_EQ(halvotest::read_file(file), "bytes");
}

TEST(RemoteImageFetch, LoopbackHttpOnlyWhenAllowed) {
  HttpServer server(HttpServer::Scheme::Http);
  server.route("/api/avatars/a.png", halvotest::text_reply("avatar"));
  halvotest::TempDir dir;
  http::Client client(remote_image::client_options());
  const auto url = server.url("/api/avatars/a.png");
  // The same client, address and folder are used for both fetches, so the option alone makes the
  // difference; left out, it means refusal.
  auto refused = remote_image::fetch(client, url, {.cache_dir = dir.path()});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), remote_image::texts::not_allowed);
  auto allowed =
      remote_image::fetch(client, url, {.cache_dir = dir.path(), .allow_loopback_http = true});
  ASSERT_TRUE(allowed) << allowed.error().chain();
  EXPECT_EQ(*allowed, "avatar");
}

TEST(RemoteImageFetch, OverlappingFetchesLeaveOneWholeFile) {
  HttpServer server(HttpServer::Scheme::Https);
  // 3 MiB in chunks of 64 KiB are 48 chunks, and the delay of 1 ms for each keeps a download
  // running long enough for the four fetches to overlap.
  const std::string body(3 << 20, 'p');
  Reply slow;
  slow.body = body;
  slow.chunk_size = 64 << 10;
  slow.chunk_delay = 1ms;
  server.route("/a.png", slow);
  halvotest::TempDir dir;
  auto client = image_client();
  const auto url = server.url("/a.png");
  std::vector<std::thread> threads;
  // Sized before the threads start and not resized afterwards, so each thread can write its own
  // element without a lock. The joins below must come before the elements are read.
  std::vector<std::string> got(4);
  for (std::size_t i = 0; i < got.size(); ++i)
    threads.emplace_back([&, i] {
      auto r = remote_image::fetch(client, url, {.cache_dir = dir.path()});
      // A failed fetch leaves its element empty, which then differs from the body in the main
      // thread's check.
      if (r) got[i] = *r;
    });
  for (auto& t : threads) t.join();
  for (const auto& g : got) EXPECT_EQ(g, body);
  EXPECT_EQ(halvotest::read_file(remote_image::cache_file_path(dir.path(), url)), body);
  // A single entry means that no fetch left its temporary file behind, whichever of them stored
  // its copy last.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

namespace {

constexpr std::uint64_t kMiB = 1 << 20;

// Ten sparse files of `each` bytes, the first the oldest; returns their paths oldest first.
std::vector<fs::path> make_cache(const fs::path& dir, int count, std::uint64_t each) {
  std::vector<fs::path> files;
  const auto now = fs::file_time_type::clock::now();
  for (int i = 0; i < count; ++i) {
    auto p = dir / ("f" + std::to_string(i));
    halvotest::write_file(p, "");
    // Growing an empty file sets its size without writing data, so hundreds of MiB are counted by
    // size while taking almost no disk space.
    fs::resize_file(p, each);
    // Set after the resize, which would change the time again. File 0 is 100 hours old, file 1 is
    // 99, and so on; whole hours keep the order clear of the file system's time resolution.
    fs::last_write_time(p, now - std::chrono::hours(100 - i));
    files.push_back(p);
  }
  return files;
}

// Sets or clears the immutable flag (which even root cannot delete through); false when the
// file system or the process cannot.
bool set_immutable(const fs::path& p, bool on) {
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    // Changes one bit of the flags just read, because the set call replaces the whole set and
    // would otherwise drop the file's other flags.
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
}

}  // namespace

// Ten files of 25 MiB make 250; deleting f0 leaves 225 and deleting f1 leaves 200, where pruning
// stops. The limit is inclusive, so eight files, exactly 200 MiB, lose nothing.
TEST(RemoteImagePrune, DeletesOldestUntilTheLimit) {
  struct Case {
    const char* name;
    int files;
    std::uint64_t each;
    std::vector<int> deleted;
  };
  const std::vector<Case> cases = {
      {"250 MiB in ten files", 10, 25 * kMiB, {0, 1}},
      {"exactly 200 MiB", 8, 25 * kMiB, {}},
      {"under the limit", 3, 1 * kMiB, {}},
  };
  for (const auto& c : cases) {
    halvotest::TempDir dir;
    auto files = make_cache(dir.path(), c.files, c.each);
    fs::create_directory(dir.path() / "a-folder");  // never counted, never deleted
    remote_image::prune_cache(dir.path());
    for (int i = 0; i < c.files; ++i) {
      bool gone = std::find(c.deleted.begin(), c.deleted.end(), i) != c.deleted.end();
      EXPECT_EQ(fs::exists(files[static_cast<std::size_t>(i)]), !gone) << c.name << " file " << i;
    }
    EXPECT_TRUE(fs::exists(dir.path() / "a-folder"));
  }
  // A folder that does not exist is left alone.
  remote_image::prune_cache("/nonexistent/halvo-images");
}

TEST(RemoteImagePrune, TemporaryFilesCountLikeOthers) {
  halvotest::TempDir dir;
  auto files = make_cache(dir.path(), 8, 25 * kMiB);  // exactly 200 MiB
  auto temp = dir.path() / "abc.tmp-123";
  halvotest::write_file(temp, "x");
  // At 1000 hours it is older than f0 with its 100, so it goes first. Its single byte is all that
  // exceeds the limit, and without it the total is back at 200 MiB and the pictures stay.
  fs::last_write_time(temp, fs::file_time_type::clock::now() - 1000h);
  remote_image::prune_cache(dir.path());
  EXPECT_FALSE(fs::exists(temp));
  for (const auto& f : files) EXPECT_TRUE(fs::exists(f));
}

TEST(RemoteImagePrune, SkipsAnOldestFileThatCannotBeDeleted) {
  halvotest::TempDir dir;
  auto files = make_cache(dir.path(), 10, 25 * kMiB);
  if (!set_immutable(files[0], true)) GTEST_SKIP() << "needs root: sets a file's immutable flag";
  remote_image::prune_cache(dir.path());
  // Cleared before the checks, because while the flag is set the file cannot be removed with the
  // test's folder.
  set_immutable(files[0], false);
  EXPECT_TRUE(fs::exists(files[0]));
  // f0 still counts: 250 - 2 x 25 = 200 MiB once f1 and f2 are gone.
  EXPECT_FALSE(fs::exists(files[1]));
  EXPECT_FALSE(fs::exists(files[2]));
  EXPECT_TRUE(fs::exists(files[3]));
}

namespace {

// The be helpers write the high byte first, as PNG and JPEG store numbers, and the le helpers the
// low byte first, as WebP does: be16(16) gives 00 10, and le24(7999) gives 3F 1F 00.
std::string be16(unsigned v) { return {static_cast<char>(v >> 8), static_cast<char>(v & 0xff)}; }
std::string be32(std::uint32_t v) { return be16(v >> 16) + be16(v & 0xffff); }
std::string le16(unsigned v) { return {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)}; }
std::string le24(std::uint32_t v) { return le16(v & 0xffff) + static_cast<char>(v >> 16); }

// A PNG signature and IHDR (no pixel data: the header check reads nothing else).
std::string png_head(std::uint32_t w, std::uint32_t h, int depth = 8, int interlace = 0,
                     std::uint32_t ihdr_length = 13, int colour = 2) {
  // The signature, length and type take 16 bytes, so the width starts at offset 16, the height at
  // 20, and depth, colour, compression, filter and interlace sit at 24 to 28. The last four bytes
  // stand for the CRC and are left zero.
  return std::string("\x89PNG\r\n\x1a\n", 8) + be32(ihdr_length) + "IHDR" + be32(w) + be32(h) +
         static_cast<char>(depth) + static_cast<char>(colour) + '\0' + '\0' +
         static_cast<char>(interlace) + std::string(4, '\0');
}

// SOI, an APP0 segment, then a frame header of `marker` with the components' sampling factors
// (H << 4 | V), then a scan header.
std::string jpeg_head(unsigned marker, unsigned w, unsigned h, std::vector<unsigned> sampling) {
  // SOI and the APP0 segment take 20 bytes together: two markers of 2 bytes, a length of 2 and 14
  // bytes of content. The length 16 counts itself, as JPEG segment lengths do.
  std::string out =
      "\xFF\xD8\xFF\xE0" + be16(16) + std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14);
  // JPEG puts the height before the width. With 3 bytes for each component, three components make
  // a frame of 6 + 9 = 15 bytes, written below with the length 17.
  std::string frame = "\x08" + be16(h) + be16(w) + static_cast<char>(sampling.size());
  for (std::size_t i = 0; i < sampling.size(); ++i)
    frame += std::string{static_cast<char>(i + 1), static_cast<char>(sampling[i]), '\0'};
  // The first FF is a fill byte, which JPEG allows before a marker, so a reader has to skip it to
  // find the marker code.
  out += "\xFF\xFF" + std::string(1, static_cast<char>(marker)) +
         be16(static_cast<unsigned>(frame.size() + 2)) + frame;
  return out + "\xFF\xDA" + be16(8) + std::string(6, '\0');
}

std::string webp_head(std::string_view chunk, std::string payload) {
  // Pads shorter payloads to 10 bytes, which with the 20 bytes before them makes 30 in all. The
  // RIFF and chunk sizes stay zero, and the sound headers below are expected to be read all the
  // same.
  payload.resize(std::max<std::size_t>(payload.size(), 10), '\0');
  return "RIFF" + std::string(4, '\0') + "WEBP" + std::string(chunk) + std::string(4, '\0') +
         payload;
}
std::string vp8(unsigned w, unsigned h) {
  // The explicit length is needed because the third byte is zero and would end the literal there.
  // The last three bytes are the start code that comes before the sizes.
  return std::string("\x10\x02\x00\x9d\x01\x2a", 6) + le16(w) + le16(h);
}
std::string vp8l(unsigned w, unsigned h) {
  // Both sizes are stored less one in 14 bits each, so 16384 is the largest that fits. For 4 x 4
  // the value is 3 | 3 << 14 = 0xC003, written as 03 C0 00 00.
  const std::uint32_t bits = (w - 1) | (h - 1) << 14;
  return "\x2f" + le16(bits & 0xffff) + le16(bits >> 16);
}
std::string vp8x(unsigned w, unsigned h) {
  // The canvas sizes are also stored less one, in 24 bits each, so 1 << 24 becomes FF FF FF.
  return std::string(4, '\0') + le24(w - 1) + le24(h - 1);
}

constexpr std::uint64_t MiB = 1 << 20;

}  // namespace

// The header check plans each decode from the format's own header: the drawn size, and the
// memory that format's reader holds (little for rows or DCT scaled as read, the whole picture
// for what is read whole), refused above the budget of the picture's use.
TEST(RemoteImageHeader, PlansTheDecodeFromTheHeader) {
  const std::uint64_t small = remote_image::kSmallPictureDecodeBytes;
  const std::uint64_t whole = remote_image::kMaxDecodeBytes;
  // Each value holds the horizontal and vertical factors. 4:2:0 has 1.5 samples a pixel, at two
  // bytes a coefficient 3 bytes a pixel: 192,000,000 for a progressive 8000 x 8000. 4:4:4 needs
  // twice that, which the table expects to be refused even with the larger budget.
  const std::vector<unsigned> yuv420{0x22, 0x11, 0x11}, yuv444{0x11, 0x11, 0x11};
  const struct {
    const char* name;
    std::string bytes;
    std::uint64_t budget;
    std::uint32_t out_w, out_h;  // 0: refused
    // A range rather than an exact figure: the lower bound proves that the picture's main buffers
    // are counted, the upper one that a reader working by rows or scaled DCT is not charged for
    // the whole picture.
    std::uint64_t at_least, at_most;
  } cases[] = {
      {"PNG 8000 x 8000", png_head(8000, 8000), small, 256, 256, 256 * 256 * 8, 1 * MiB},
      {"PNG 8192 x 100", png_head(8192, 100), small, 256, 3, 256 * 3 * 8, 1 * MiB},
      // Small enough to be read whole and scaled smoothly.
      {"PNG 400 x 300", png_head(400, 300), small, 256, 192, 400 * 300 * 8, 2 * MiB},
      {"PNG interlaced, small", png_head(8000, 8000, 8, 1), small, 0, 0, 0, 0},
      {"PNG interlaced", png_head(8000, 8000, 8, 1), whole, 256, 256, 8000ull * 8000 * 4, whole},
      {"PNG 16-bit", png_head(8000, 8000, 16), whole, 0, 0, 0, 0},
      {"PNG grey", png_head(8000, 8000, 8, 0, 13, 0), small, 256, 256, 8000ull * 8000, small},
      {"PNG palette", png_head(8000, 8000, 8, 0, 13, 3), small, 256, 256, 8000ull * 8000, small},
      {"PNG grey with alpha", png_head(8000, 8000, 8, 0, 13, 4), small, 256, 256, 256 * 256 * 8,
       1 * MiB},
      {"PNG 16-bit 2000 x 2000", png_head(2000, 2000, 16), whole, 256, 256, 2000ull * 2000 * 8,
       40 * MiB},
      {"JPEG 8000 x 6000", jpeg_head(0xC0, 8000, 6000, yuv420), small, 256, 192, 256 * 192 * 8,
       12 * MiB},
      {"JPEG progressive, small", jpeg_head(0xC2, 8000, 8000, yuv420), small, 0, 0, 0, 0},
      {"JPEG progressive 4:2:0", jpeg_head(0xC2, 8000, 8000, yuv420), whole, 256, 256,
       8000ull * 8000 * 3, whole},
      {"JPEG progressive 4:4:4", jpeg_head(0xC2, 8000, 8000, yuv444), whole, 0, 0, 0, 0},
      {"WebP VP8 600 x 400", webp_head("VP8 ", vp8(600, 400)), small, 256, 170, 600 * 400 * 4,
       4 * MiB},
      {"WebP VP8L 5000 x 4000, small", webp_head("VP8L", vp8l(5000, 4000)), small, 0, 0, 0, 0},
      {"WebP VP8L 5000 x 4000", webp_head("VP8L", vp8l(5000, 4000)), whole, 256, 204,
       5000ull * 4000 * 4, 80 * MiB},
      {"WebP VP8X 8000 x 8000", webp_head("VP8X", vp8x(8000, 8000)), whole, 256, 256,
       8000ull * 8000 * 4, whole},
      {"WebP VP8X 8193 x 1", webp_head("VP8X", vp8x(8193, 1)), whole, 0, 0, 0, 0},
      {"PNG 8193 x 10", png_head(8193, 10), whole, 0, 0, 0, 0},
      {"JPEG 10 x 8193", jpeg_head(0xC0, 10, 8193, yuv444), whole, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected height follows from the width of 256, rounded down: 600 x 400 gives 170 from
    // 170.67, and 8192 x 100 gives 3 from 3.125. A side of 8193 is refused however little memory
    // the picture needs, as in 8193 x 1.
    auto plan = remote_image::plan_decode(c.bytes, 256, 0, remote_image::BoxRule::cover, c.budget);
    if (c.out_w == 0) {
      ASSERT_FALSE(plan);
      EXPECT_EQ(plan.error().message(), remote_image::texts::invalid);
      EXPECT_FALSE(plan.error().causes().empty());
      continue;
    }
    ASSERT_TRUE(plan) << plan.error().chain();
    EXPECT_EQ(plan->width, c.out_w);
    EXPECT_EQ(plan->height, c.out_h);
    EXPECT_GE(plan->bytes, c.at_least);
    EXPECT_LE(plan->bytes, c.at_most);
  }
  // A budget above the decoder's own limit does not lift it.
  EXPECT_FALSE(remote_image::plan_decode(jpeg_head(0xC2, 8000, 8000, yuv444), 256, 0,
                                         remote_image::BoxRule::cover, 4 * whole));
}

TEST(RemoteImageHeader, RefusesDamagedHeaders) {
  const std::string png = png_head(64, 64);
  std::string bad_interlace = png;
  // Offset 28 is the interlace byte of the IHDR; PNG defines only 0 and 1 for it.
  bad_interlace[28] = 2;
  const std::vector<unsigned> one{0x11};
  std::string no_frame = jpeg_head(0xC0, 64, 64, one);
  // Keeps the 20 bytes of SOI and APP0 and goes straight on to a scan header, so the reader meets
  // the scan without having learned a size.
  no_frame = no_frame.substr(0, 20) + "\xFF\xDA" + be16(8) + std::string(6, '\0');
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"GIF", "GIF89a\x08\x00\x08\x00"},
      {"PNG cut in its IHDR", png.substr(0, 24)},
      {"PNG IHDR of another length", png_head(64, 64, 8, 0, 12)},
      {"PNG width 0", png_head(0, 64)},
      {"PNG height above 2^31", png_head(64, 0x80000000u)},
      {"PNG interlace method 2", bad_interlace},
      {"JPEG scan before a frame header", no_frame},
      {"JPEG segment past the end", jpeg_head(0xC0, 64, 64, one).substr(0, 30)},
      {"JPEG height 0", jpeg_head(0xC0, 64, 0, one)},
      {"JPEG sampling 0", jpeg_head(0xC0, 64, 64, {0x10})},
      {"JPEG 5 components", jpeg_head(0xC0, 64, 64, {0x11, 0x11, 0x11, 0x11, 0x11})},
      {"JPEG without markers", std::string("\xFF\xD8\x00\x00", 4)},
      {"JPEG of stray bytes", std::string("\xFF\xD8\x00\x00\xFF", 5)},
      {"WebP VP8 without start code", webp_head("VP8 ", std::string(10, '\0'))},
      {"WebP VP8 size 0", webp_head("VP8 ", vp8(0, 10))},
      {"WebP VP8L signature", webp_head("VP8L", "\x2e" + vp8l(4, 4).substr(1))},
      {"WebP unknown chunk", webp_head("ALPH", vp8x(4, 4))},
      {"WebP cut short", webp_head("VP8X", vp8x(4, 4)).substr(0, 26)},
  };
  // The cut lengths matter: 24 bytes of the PNG end just before its depth, 30 of the JPEG hold 5
  // of the frame's 9 bytes, and 26 of the WebP hold 6 of the 10 payload bytes.
  for (const auto& c : cases) {
    auto header = remote_image::read_picture_header(c.bytes);
    ASSERT_FALSE(header) << c.name;
    EXPECT_EQ(header.error().message(), remote_image::texts::invalid) << c.name;
    EXPECT_FALSE(header.error().causes().empty()) << c.name;
  }
  // The formats and sizes read from sound headers.
  const struct {
    std::string bytes;
    remote_image::PictureFormat format;
    std::uint32_t w, h;
    // Expected true for the plain PNG and the baseline JPEG, which can be reduced while being
    // read, and false for progressive JPEG and WebP, which are planned as whole pictures.
    bool scaled_read;
  } sound[] = {
      {png, remote_image::PictureFormat::png, 64, 64, true},
      {jpeg_head(0xC0, 640, 480, {0x22, 0x11, 0x11}), remote_image::PictureFormat::jpeg, 640, 480,
       true},
      {jpeg_head(0xC2, 640, 480, {0x22, 0x11, 0x11}), remote_image::PictureFormat::jpeg, 640, 480,
       false},
      // Stray bytes before a marker are skipped.
      {"\xFF\xD8\x00\x17" + jpeg_head(0xC0, 32, 16, {0x11}).substr(2),
       remote_image::PictureFormat::jpeg, 32, 16, true},
      {webp_head("VP8 ", vp8(16383, 2)), remote_image::PictureFormat::webp, 16383, 2, false},
      {webp_head("VP8L", vp8l(16384, 16384)), remote_image::PictureFormat::webp, 16384, 16384,
       false},
      {webp_head("VP8X", vp8x(1 << 24, 3)), remote_image::PictureFormat::webp, 1 << 24, 3, false},
  };
  // Sides far above 8192 are accepted here: reading a header only reports what it says, and the
  // limit on the sides belongs to plan_decode.
  for (const auto& c : sound) {
    auto header = remote_image::read_picture_header(c.bytes);
    ASSERT_TRUE(header) << header.error().chain();
    EXPECT_EQ(header->format, c.format);
    EXPECT_EQ(header->width, c.w);
    EXPECT_EQ(header->height, c.h);
    EXPECT_EQ(header->scaled_read, c.scaled_read);
  }
}
