// The download engine against a real loopback server: whole files with resume (206 and 200),
// 403 once then re-sign, encrypted and compressed objects, pause inside a transfer, stalls,
// chunk assembly with local reuse, the delta patch.
#include "core/downloader/engine.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <signal.h>

#include "base/encoding.h"
#include "core/content/manifest.h"
#include "core/content/zstd.h"
#include "core/content_api.h"
#include "core/content_crypto/hce1.h"
#include "core/downloader/delta.h"
#include "core/runtime.h"
#include "support/child.h"
#include "support/content_fixture.h"
#include "support/devserver.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

using namespace halvolauncher::core;
using namespace halvolauncher::base;
using namespace halvolauncher::core::downloader;
using namespace halvolauncher::core::content;
using namespace halvotest;
namespace fs = std::filesystem;

namespace {

// The iterator-range constructor copies the full length, so zero bytes inside compressed or
// encrypted objects survive the trip into an HTTP reply body.
std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }

// What one call of run leaves for the checks: the progress records in the order they were
// delivered, the outcome turned into a Status, and how the job ended. The end starts as done and
// run overwrites it, so the default says nothing about a finished job.
struct Outcome {
  std::vector<job::JobProgress> records;
  Status status;
  job::JobEnd end = job::JobEnd::done;
};

// Runs one plan to its end and gathers what the engine reported. Without a control argument the
// job gets a fresh JobControl on which no stop was requested; that temporary lives until the call
// returns, which is as long as the engine needs it. Tests that must stop a job from inside the
// callback call download_files themselves.
Outcome run(Downloader& d, const DownloadSource& src, const std::vector<PlannedFile>& plan,
            std::uint64_t total, const job::JobControl& control = {}) {
  Outcome r;
  // The callback holds a reference to the local result, which works because download_files hands
  // back its outcome before the result is returned.
  auto outcome = download_files(d, control, src, plan, total,
                                [&](const job::JobProgress& p) { r.records.push_back(p); });
  r.status = outcome.status();
  r.end = outcome.end;
  return r;
}

// Builds a plan entry for a file fetched as one object. The engine picks its path by the action:
// Missing for a file the plan has no local copy of, Replace when asked for. The chunk tests build
// their entries by hand, since Assemble and Patch carry more data.
PlannedFile whole(const ManifestFile& f, const fs::path& dest, bool replace = false) {
  if (replace) return {f, dest, file_action::Replace{}};
  return {f, dest, file_action::Missing{}};
}

// A fixed key whose bytes run 1, 4, 7, 10 and so on. Being computed the same way at each call, it
// lets a test encrypt objects with one call and hand the engine the matching key with another,
// without keeping a copy.
content_crypto::ContentKey test_key() {
  content_crypto::ContentKey k;
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(i * 3 + 1);
  return k;
}

// Counts requests for one exact path, adding each comparison as 0 or 1. The path must carry its
// leading slash and any prefix of the server URL, as in "/c/403".
std::size_t count_path(const HttpServer& s, const std::string& path) {
  std::size_t n = 0;
  for (const auto& r : s.received()) n += r.path == path;
  return n;
}

}  // namespace

// A planned file is refused when a link (to a file outside, or dangling) is at its name or at
// any of the engine's temporary names beside it; the refusal names that link.
TEST(DownloadEngine, ALinkAtTheFileOrAnyOfItsTemporaryNamesIsRefused) {
  // The empty suffix stands for the file's own name. The others come from the engine's list, so a
  // temporary name added to kEngineSuffixes is covered here without an edit.
  std::vector<std::string> suffixes{""};
  for (auto s : kEngineSuffixes) suffixes.emplace_back(s);
  for (const auto& suffix : suffixes)
    for (const bool dangling : {false, true}) {
      SCOPED_TRACE("\"" + suffix + "\"" + (dangling ? ", dangling" : ""));
      TempDir dir;
      write_file(dir / "outside/victim", "theirs");
      fs::create_directories(dir / "staging/data");
      const fs::path at = dir / "staging/data" / ("file.bin" + suffix);
      // The link's target comes first and the link itself second. In the dangling round nothing
      // was created at outside/gone, so a check that follows links would find no file there and
      // let the name pass; the link itself has to be examined.
      fs::create_symlink(dangling ? dir / "outside/gone" : dir / "outside/victim", at);
      PlannedFile p;
      p.file.path = "data/file.bin";
      // The staging root is the directory the manifest path is relative to, so dest is root plus
      // path. The directories between them are real ones, which leaves the name under test as the
      // one link on the way.
      p.root = dir / "staging";
      p.dest = dir / "staging/data/file.bin";
      auto s = refuse_links(p);
      ASSERT_FALSE(s.has_value());
      EXPECT_EQ(s.error().message(), "Link simbólico recusado: " + at.string());
      EXPECT_EQ(read_file(dir / "outside/victim"), "theirs");
    }
  // The counterpart to the refusals: an ordinary file at a temporary name is accepted. A resume
  // depends on this, because the partial download it continues from sits at just such a name.
  TempDir dir;
  fs::create_directories(dir / "staging/data");
  write_file(dir / "staging/data/file.bin.part", "a file");
  PlannedFile p;
  p.file.path = "data/file.bin";
  p.root = dir / "staging";
  p.dest = dir / "staging/data/file.bin";
  EXPECT_TRUE(refuse_links(p).has_value());
}

TEST(DownloadEngine, EmptyPlanSendsNothing) {
  halvolauncher::core::runtime::Runtime rt;
  Downloader d(rt);
  // The source has neither a base URL nor a signer, so nothing here could serve a request. The run
  // succeeds all the same and sends no record, not even a closing "verifying" one.
  DownloadSource src;
  auto r = run(d, src, {}, 0);
  EXPECT_TRUE(r.status.has_value());
  EXPECT_TRUE(r.records.empty());
}

TEST(DownloadEngine, WholeFileAndAlreadyInPlace) {
  HttpServer server;
  TempDir dir;
  auto data = noise_bytes(300000, 1);
  server.route("/c/data/a.bin", text_reply(str(data)));
  auto f = manifest_entry("data/a.bin", data, false);
  halvolauncher::core::runtime::Runtime rt;
  Downloader d(rt);
  // The three fields are the base URL, the URL signer and the content key. With a base URL alone,
  // objects are asked for directly below it and are taken as unencrypted.
  DownloadSource src{server.url("/c"), nullptr, std::nullopt};
  auto r = run(d, src, {whole(f, dir / "data/a.bin")}, data.size());
  ASSERT_TRUE(r.status.has_value()) << r.status.error().chain();
  EXPECT_EQ(read_bytes(dir / "data/a.bin"), data);
  ASSERT_FALSE(r.records.empty());
  EXPECT_EQ(r.records.back().phase, job::JobPhase::verifying);
  // The total given to run is the object's size, so the count of bytes done has to arrive at
  // 300000 of 300000 and the fraction at 1. A count that left out the last piece, or counted one
  // twice, would miss both.
  EXPECT_EQ(r.records.back().done, data.size());
  EXPECT_FLOAT_EQ(r.records.back().fraction(), 1.0f);

  // Second run: nothing requested, one "verifying" record.
  auto before = server.received().size();
  r = run(d, src, {whole(f, dir / "data/a.bin")}, data.size());
  ASSERT_TRUE(r.status.has_value());
  EXPECT_EQ(server.received().size(), before);
  ASSERT_EQ(r.records.size(), 1u);
  EXPECT_EQ(r.records[0].phase, job::JobPhase::verifying);

  // A digest mismatch removes the output and names both digests.
  auto bad = f;
  // Sixty-four letters A have the form of a SHA-256 digest but do not match the data. The entry
  // keeps its manifest path, so the request still reaches the route above and the message names
  // data/a.bin although the destination is b.bin.
  bad.sha256 = std::string(64, 'A');
  auto e = run(d, src, {whole(bad, dir / "b.bin")}, data.size());
  ASSERT_FALSE(e.status.has_value());
  EXPECT_TRUE(e.status.error().message().starts_with(
      "Falha na verificação de hash do arquivo: data/a.bin\nEsperado: "));
  EXPECT_FALSE(fs::exists(dir / "b.bin.part"));
  EXPECT_FALSE(fs::exists(dir / "b.bin"));
}

// A destination that already holds the file is counted as done without a request, whether the
// file would come whole into memory (small, no partial download) or streamed to disk (large, or
// a partial download left beside it).
TEST(DownloadEngine, AFileAlreadyInPlaceIsCountedWithoutARequest) {
  // The size and the leftover partial file decide which receiving path the engine would choose;
  // the check for a file already in place must come before that choice in both.
  struct Case {
    const char* name;
    std::size_t size;
    bool partial_left;
  };
  // The first two cases stay below 4 MiB (4194304 bytes) at 300000 bytes, and the last lies above
  // it at 5242880.
  const Case cases[] = {{"small", 300000, false},
                        {"small with a partial download", 300000, true},
                        {"large", 5u << 20, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServer server;
    TempDir dir;
    auto data = noise_bytes(c.size, 3);
    server.route("/c/a.bin", text_reply(str(data)));
    write_bytes(dir / "a.bin", data);
    // Ten correct bytes beside a complete file. An engine that looked at the partial download
    // before the destination would send "bytes=10-" here, and the check for zero requests would
    // fail.
    if (c.partial_left) write_bytes(dir / "a.bin.part", Bytes(data.begin(), data.begin() + 10));
    auto f = manifest_entry("a.bin", data, false);
    halvolauncher::core::runtime::Runtime rt;
    Downloader d(rt);
    auto r =
        run(d, {server.url("/c"), nullptr, std::nullopt}, {whole(f, dir / "a.bin")}, data.size());
    ASSERT_TRUE(r.status.has_value()) << r.status.error().chain();
    EXPECT_TRUE(server.received().empty());
    // One record stands for the whole file: it is already in the verifying phase and counts the
    // full size, so progress over a plan still adds up when files are skipped.
    ASSERT_EQ(r.records.size(), 1u);
    EXPECT_EQ(r.records[0].phase, job::JobPhase::verifying);
    EXPECT_EQ(r.records[0].done, data.size());
    EXPECT_EQ(read_bytes(dir / "a.bin"), data);
  }
}

TEST(DownloadEngine, ResumesWithRange206And200) {
  TempDir dir;
  auto data = noise_bytes(100, 2);
  auto f = manifest_entry("obj.bin", data, false);
  for (bool honour : {true, false}) {
    SCOPED_TRACE(honour);
    HttpServer server;
    // The handler decides at request time: ranged answers the requested part with 206, while
    // text_reply sends all 100 bytes with 200, as a server without range support does.
    server.route("/obj.bin", [&](const ReceivedRequest& q) {
      return honour ? ranged(q, str(data)) : text_reply(str(data));
    });
    auto dest = dir / (honour ? "a" : "b") / "obj.bin";
    fs::path raw = dest;
    // The suffix is appended to the file name itself, giving "obj.bin.part"; the slash operator
    // would make it a separate path component.
    raw += ".part";
    // These ten bytes are the object's true beginning. With a 206 the engine adds the remaining 90
    // to them; with a 200 it has to drop them, or the file would come out 110 bytes long with its
    // start doubled.
    write_bytes(raw, Bytes(data.begin(), data.begin() + 10));
    halvolauncher::core::runtime::Runtime rt;
    Downloader d(rt);
    DownloadSource src{server.base_url(), nullptr, std::nullopt};
    auto r = run(d, src, {whole(f, dest)}, 100);
    ASSERT_TRUE(r.status.has_value()) << r.status.error().chain();
    EXPECT_EQ(server.received().at(0).header("range"), "bytes=10-");
    EXPECT_EQ(read_bytes(dest), data);
    // The limit matters when the range is ignored: ten held bytes plus a full body of 100 would
    // count 110 unless the held ones are taken back when the 200 arrives.
    for (const auto& rec : r.records) EXPECT_LE(rec.done, 100u);
    EXPECT_EQ(r.records.back().done, 100u);
  }
  // A raw file as long as the object starts over without a Range header.
  HttpServer server;
  server.route("/obj.bin", text_reply(str(data)));
  auto dest = dir / "c/obj.bin";
  fs::path raw = dest;
  raw += ".part";
  // The leftover is 150 bytes of unrelated noise against an object of 100. A request for
  // "bytes=150-" would lie past the object's end, so the file is fetched from the start, and the
  // final comparison shows that none of the noise stayed.
  write_bytes(raw, noise_bytes(150, 9));
  halvolauncher::core::runtime::Runtime rt;
  Downloader d(rt);
  auto r = run(d, {server.base_url(), nullptr, std::nullopt}, {whole(f, dest)}, 100);
  ASSERT_TRUE(r.status.has_value());
  EXPECT_FALSE(server.received().at(0).has_header("range"));
  EXPECT_EQ(read_bytes(dest), data);
}

TEST(DownloadEngine, Url403OnceThenResigned) {
  HttpServer server;
  TempDir dir;
  auto data = noise_bytes(5000, 3);
  // The counters are atomic because the server's handlers update them while the test body reads
  // them. In the first run signing returns sig=1, the first get is refused (1 <= 1), signing
  // returns sig=2 and the second get (2 <= 1 is false) delivers the file.
  std::atomic<int> signs{0}, gets{0};
  int refusals = 1;
  // The reply grants an hour of validity, so no URL in this test runs out by time. A second
  // signing can therefore come only from the 403, and the number in the query tells the two URLs
  // apart.
  server.route("/api/content/g/windows/urls", [&](const ReceivedRequest&) {
    int n = ++signs;
    return text_reply(R"({"urls": {"f.bin": ")" + server.url("/store/f.bin") +
                      "?sig=" + std::to_string(n) + R"("}, "expires_in": 3600})");
  });
  server.route("/store/f.bin", [&](const ReceivedRequest&) {
    return ++gets <= refusals ? text_reply("expired", 403) : text_reply(str(data));
  });
  auto signer = std::make_shared<content_api::UrlSigner>(
      content_api::ContentApiClient(server.base_url(), "tok"), "g", "windows",
      std::vector<std::string>{"f.bin"});
  auto f = manifest_entry("f.bin", data, false);
  halvolauncher::core::runtime::Runtime rt;
  Downloader d(rt);
  // No base URL is given, so the signer is the one way to reach the object.
  DownloadSource src{std::nullopt, signer, std::nullopt};
  auto r = run(d, src, {whole(f, dir / "f.bin")}, data.size());
  ASSERT_TRUE(r.status.has_value()) << r.status.error().chain();
  EXPECT_EQ(signs.load(), 2);
  EXPECT_EQ(read_bytes(dir / "f.bin"), data);

  // Refused twice: the error of a rejected URL.
  refusals = 100;
  // A new destination is needed: f.bin already holds the right bytes and would be counted as done
  // without any request.
  auto e = run(d, src, {whole(f, dir / "g.bin")}, data.size());
  ASSERT_FALSE(e.status.has_value());
  EXPECT_EQ(e.status.error().message(), kUrlRejectedText);
}

TEST(DownloadEngine, EncryptedCompressedWholeFile) {
  HttpServer server;
  TempDir dir;
  auto data = text_bytes(2u << 20, 4);
  auto f = manifest_entry("big.bin", data, false);
  // The object's remote name differs from the file's path. The ".zst" ending tells the engine to
  // decompress, and the same name goes into encrypt_object below, so that sealing and opening use
  // one name.
  f.download_path = "big.bin.zst";
  // Compression comes first and encryption second, so the engine has to decrypt before it can
  // decompress. The two dereferences rely on both helpers succeeding on this input.
  auto object =
      *content_crypto::encrypt_object(test_key(), "big.bin.zst", *content::compress(data, 3));
  f.encrypted_size = object.size();
  server.route("/big.bin.zst", text_reply(str(object)));
  halvolauncher::core::runtime::Runtime rt;
  Downloader d(rt);
  DownloadSource src{server.base_url(), nullptr, test_key()};
  // The total counts bytes on the wire, so it is the sealed object's size and not the 2 MiB the
  // file has once decoded.
  auto r = run(d, src, {whole(f, dir / "big.bin")}, object.size());
  ASSERT_TRUE(r.status.has_value()) << r.status.error().chain();
  EXPECT_EQ(read_bytes(dir / "big.bin"), data);
  // An encrypted object is received under ".dl.part" next to the destination, and that file must
  // be gone once the decoded file has taken its name.
  EXPECT_FALSE(fs::exists(dir / "big.bin.dl.part"));
  bool saw_decompressing = false;
  for (const auto& rec : r.records) saw_decompressing |= rec.phase == job::JobPhase::decompressing;
  EXPECT_TRUE(saw_decompressing);
}

// Objects of 4 MiB and more are checked while they arrive: the held prefix of a resumed raw file
// and the body both reach the check, and a wrong body never becomes the file.
TEST(DownloadEngine, LargeObjectsAreCheckedAsTheyArriveAlsoWhenResumed) {
  TempDir dir;
  // Noise hardly shrinks under compression, so the compressed and sealed forms of these 8 MiB
  // remain above the 4 MiB limit as well. The assertion further down confirms it for every case;
  // below the limit this test would exercise the in-memory path instead.
  auto data = noise_bytes(8u << 20, 77);
  struct Case {
    const char* name;
    bool zstd, key;
    std::size_t held;  // bytes of the object already in the raw file
    bool honour_range;
    bool corrupt;
  };
  // Several held lengths sit just off a round figure: 1048699, 2097157 and 1048577 bytes. A
  // restart of the digest, the decompressor or the decryption that worked only at aligned offsets
  // would show up here.
  const Case cases[] = {
      {"plain", false, false, 0, true, false},
      {"plain-resumed", false, false, (1u << 20) + 123, true, false},
      {"plain-range-ignored", false, false, 777, false, false},
      {"zstd-resumed", true, false, (2u << 20) + 5, true, false},
      {"zstd-range-ignored", true, false, 4096, false, false},
      {"sealed-resumed", true, true, (1u << 20) + 1, true, false},
      {"sealed-range-ignored", true, true, 10, false, false},
      {"plain-corrupt", false, false, 0, true, true},
      {"sealed-corrupt", true, true, 0, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = manifest_entry(std::string(c.name) + ".bin", data, false);
    std::string remote = f.path;
    Bytes object = data;
    // The object is built in the same order as a published one, compressed and then sealed. A case
    // with compression alone leaves encrypted_size unset, so its transfer size has to come from
    // elsewhere in the entry.
    if (c.zstd) {
      remote += ".zst";
      f.download_path = remote;
      object = *content::compress(data, 1);
    }
    if (c.key) {
      object = *content_crypto::encrypt_object(test_key(), remote, object);
      f.encrypted_size = object.size();
    }
    ASSERT_GE(content::transfer_size(f), 4u << 20);
    Bytes served = object;
    // One flipped bit in the middle leaves the length as it was, so neither the size nor the HTTP
    // layer can notice it. The check has to find it in the content.
    if (c.corrupt) served[served.size() / 2] ^= 0x40;
    HttpServer server;
    server.route("/" + remote, [&](const ReceivedRequest& q) {
      return c.honour_range ? ranged(q, str(served)) : text_reply(str(served));
    });
    auto dest = dir / f.path;
    fs::path raw = dest;
    // The key is tested first because the sealed cases are compressed too: they use ".dl.part", a
    // compressed object without encryption uses ".zst.part", and a plain one ".part". Writing the
    // held bytes to another name would turn a resume into a fresh download.
    raw += c.key ? ".dl.part" : c.zstd ? ".zst.part" : ".part";
    // The held bytes are cut from the correct object. Since neither corrupt case holds any, a
    // failure there comes from the body alone.
    if (c.held) write_bytes(raw, Bytes(object.begin(), object.begin() + c.held));
    halvolauncher::core::runtime::Runtime rt;
    Downloader d(rt);
    DownloadSource src{server.base_url(), nullptr,
                       c.key ? std::optional(test_key()) : std::nullopt};
    auto r = run(d, src, {whole(f, dest)}, object.size());
    // The Range header goes out in the ignored cases too: the client learns that the server will
    // not honour it only from the answer.
    if (c.held) {
      EXPECT_EQ(server.received().at(0).header("range"), "bytes=" + std::to_string(c.held) + "-");
    }
    // For a corrupt body the job ends as failed and the destination is absent. The checks below
    // describe a finished file, so the case stops here.
    if (c.corrupt) {
      ASSERT_FALSE(r.status.has_value());
      EXPECT_EQ(r.end, job::JobEnd::failed);
      EXPECT_FALSE(fs::exists(dest));
      continue;
    }
    ASSERT_TRUE(r.status.has_value()) << r.status.error().chain();
    EXPECT_EQ(read_bytes(dest), data);
    EXPECT_FALSE(fs::exists(raw));
    // The count ends at the object's size whether the held prefix was used or replaced by a full
    // body.
    EXPECT_EQ(r.records.back().done, object.size());
  }
}

// A pause inside a body keeps the bytes received so far and the next attempt resumes from them:
// a small object received in memory, a larger one streamed through its check, plain and sealed.
TEST(DownloadEngine, PauseStopsInsideTheTransferAndResumes) {
  HttpServer server;
  TempDir dir;
  struct Case {
    const char* name;
    std::size_t size;
    bool sealed;
  };
  // One Runtime and one Downloader serve all the cases, so a paused job also has to leave them fit
  // for the next one.
  halvolauncher::core::runtime::Runtime rt;
  Downloader d(rt);
  for (const auto& c :
       {Case{"small", 400000, false}, Case{"small-sealed", 400000, true},
        Case{"streamed", 6u << 20, false}, Case{"streamed-sealed", 6u << 20, true}}) {
    SCOPED_TRACE(c.name);
    auto data = noise_bytes(c.size, 5);
    auto f = manifest_entry(std::string(c.name) + ".bin", data, false);
    Bytes object = data;
    // Only the sealed cases get a separate remote name; the plain ones are served under the file's
    // own path, and remote_object_path below yields the right one for both.
    if (c.sealed) {
      f.download_path = f.path + ".zst";
      object = *content_crypto::encrypt_object(test_key(), *f.download_path,
                                               *content::compress(data, 1));
      f.encrypted_size = object.size();
    }
    const std::string remote = content::remote_object_path(f);
    // The object and size are captured by value because the server outlives the loop iteration
    // that created them.
    server.route("/" + remote, [object, size = c.size](const ReceivedRequest& q) {
      Reply r = ranged(q, str(object));
      // The body is slowed down to leave room for the pause. For 400000 bytes that is 20000 at a
      // time with 15 ms between pieces, so about twenty pieces and 300 ms in all; sent at full
      // speed it could be complete before the pause was noticed.
      r.chunk_size = size / 20;
      r.chunk_delay = std::chrono::milliseconds(15);
      return r;
    });
    DownloadSource src{server.base_url(), nullptr,
                       c.sealed ? std::optional(test_key()) : std::nullopt};
    const auto dest = dir / f.path;
    fs::path raw = dest;
    raw += c.sealed ? ".dl.part" : ".part";
    job::JobControl control;
    auto outcome = download_files(d, control, src, {whole(f, dest)}, object.size(),
                                  [&](const job::JobProgress& p) {
                                    // The pause waits for a download record with bytes counted.
                                    // Pausing at a record with none could end the transfer before
                                    // any data came, and then there would be nothing to resume
                                    // from.
                                    if (p.phase == job::JobPhase::downloading && p.done > 0)
                                      control.pause();
                                  });
    EXPECT_EQ(outcome.end, job::JobEnd::paused);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->message(), job::kPausedText);
    ASSERT_TRUE(fs::exists(raw));
    // The amount kept depends on timing, so it is measured and not fixed. It must lie strictly
    // between nothing and the whole object, and the bytes must equal the object's beginning, since
    // the next request skips exactly that many.
    auto kept = fs::file_size(raw);
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, object.size());
    EXPECT_EQ(read_bytes(raw), Bytes(object.begin(), object.begin() + kept));
    EXPECT_FALSE(fs::exists(dest));

    // This run uses a fresh control, because the pause requested on the first one would stop it
    // again.
    auto again = run(d, src, {whole(f, dest)}, object.size());
    ASSERT_TRUE(again.status.has_value()) << again.status.error().chain();
    EXPECT_EQ(server.received().back().header("range"), "bytes=" + std::to_string(kept) + "-");
    EXPECT_EQ(read_bytes(dest), data);
    EXPECT_FALSE(fs::exists(raw));
    EXPECT_EQ(again.records.back().done, object.size());
  }

  auto data = noise_bytes(400000, 5);
  auto f = manifest_entry("small.bin", data, false);
  DownloadSource src{server.base_url(), nullptr, std::nullopt};
  // Stops requested before a file: the pause wins over a cancel.
  struct Stop {
    bool pause, cancel;
    job::JobEnd end;
    std::string_view text;
  };
  for (const auto& c : {Stop{true, true, job::JobEnd::paused, job::kPausedText},
                        Stop{false, true, job::JobEnd::cancelled, job::kCancelledText},
                        Stop{true, false, job::JobEnd::paused, job::kPausedText}}) {
    job::JobControl stop;
    if (c.cancel) stop.cancel();
    if (c.pause) stop.pause();
    // The destination is new and its object is served, so without the stop a transfer would start.
    // The stop is seen before that, and the placeholder total of 1 plays no part.
    auto r = run(d, src, {whole(f, dir / "x.bin")}, 1, stop);
    EXPECT_EQ(r.end, c.end);
    EXPECT_EQ(r.status.error().message(), c.text);
    EXPECT_FALSE(fs::exists(dir / "x.bin"));
  }
}

TEST(DownloadEngine, StalledTransferEnds) {
  HttpServer server;
  TempDir dir;
  auto data = noise_bytes(100000, 6);
  // The reply announces the full 100000 bytes but goes quiet after 1000, which keeps the
  // connection open without ending the body.
  server.route("/stall.bin", [&](const ReceivedRequest&) {
    Reply r = text_reply(str(data));
    r.stall_after = 1000;
    return r;
  });
  http::ClientOptions o;
  // Without data for one second the client gives up. The job then fails with the error of a broken
  // receive, which is different from the paused and cancelled endings and needs no stop request
  // from outside.
  o.stall_time = std::chrono::seconds(1);
  halvolauncher::core::runtime::Runtime rt;
  Downloader d(rt, o);
  auto r = run(d, {server.base_url(), nullptr, std::nullopt},
               {whole(manifest_entry("stall.bin", data, false), dir / "stall.bin")}, data.size());
  ASSERT_FALSE(r.status.has_value());
  EXPECT_EQ(r.status.error().message(), "Erro ao receber pedaço do download");
}

TEST(ChunkAssembly, ReusesLocalChunksAndFetchesTheRest) {
  HttpServer server;
  TempDir dir;
  // The new version has 5000 bytes inserted at offset 3000000, so everything behind that point
  // moves. Local chunks from there on can be reused only when they are found by digest at another
  // offset, which is what the chunk map is for.
  auto old_data = noise_bytes(9u << 20, 7);
  auto new_data = old_data;
  auto insert = noise_bytes(5000, 8);
  new_data.insert(new_data.begin() + 3000000, insert.begin(), insert.end());
  auto f = manifest_entry("pak.bin", new_data, true, true);
  // Chunk objects: compressed, then encrypted under their own names.
  std::mutex mu;
  // The loop needs references to the real chunks: encrypted_size is written back into the manifest
  // entry, and the last chunk is recognised by its address.
  for (auto& c : *f.chunks) {
    auto plain = Bytes(new_data.begin() + c.offset, new_data.begin() + c.offset + c.size);
    auto obj =
        *content_crypto::encrypt_object(test_key(), *c.chunk_url, *content::compress(plain, 1));
    c.encrypted_size = obj.size();
    std::string path = "/" + *c.chunk_url;
    bool refuse_first = &c == &f.chunks->back();
    // The flag sits behind a shared pointer so that copies of the handler share it; an atomic held
    // by value would also make the handler impossible to copy.
    auto refused = std::make_shared<std::atomic<bool>>(false);
    server.route(path, [obj = str(obj), refuse_first, refused](const ReceivedRequest&) {
      // Exchange returns the former value. The first request finds false, sets true and gets 403;
      // the second finds true and gets the object. This happens for the last chunk alone.
      if (refuse_first && !refused->exchange(true)) return text_reply("no", 403);
      return text_reply(obj);
    });
  }
  auto game = dir / "game/pak.bin";
  write_bytes(game, old_data);
  auto index = *content::chunk_local_file(game);
  auto map = content::build_chunk_map(index);
  // A chunk counts as a fetch when its digest is missing from the local map, and it costs its
  // encrypted size, since that is what crosses the wire. The two assertions below make sure the
  // plan mixes both sources; with all or none of the chunks local the test would prove little.
  std::uint64_t to_fetch = 0;
  std::size_t expected_fetches = 0;
  for (const auto& c : *f.chunks)
    if (!map->contains(c.sha256)) {
      to_fetch += *c.encrypted_size;
      ++expected_fetches;
    }
  ASSERT_GT(expected_fetches, 0u);
  ASSERT_LT(expected_fetches, f.chunks->size());
  PlannedFile p{f, dir / "staging/pak.bin", file_action::Assemble{game, map, to_fetch}};
  halvolauncher::core::runtime::Runtime rt;
  Downloader d(rt);
  d.chunk_fetches = 3;
  auto r = run(d, {server.base_url(), nullptr, test_key()}, {p}, to_fetch);
  ASSERT_TRUE(r.status.has_value()) << r.status.error().chain();
  EXPECT_EQ(read_bytes(dir / "staging/pak.bin"), new_data);
  // One request per fetched chunk, plus the repeat after the 403 if the last chunk is among them.
  // With four chunks to fetch including the last, the server sees five requests.
  EXPECT_EQ(server.received().size(),
            expected_fetches + (map->contains(f.chunks->back().sha256) ? 0 : 1));
  if (!r.records.empty()) {
    EXPECT_LE(r.records.back().done, to_fetch);
  }

  // In place already: nothing fetched, no record.
  auto before = server.received().size();
  auto again = run(d, {server.base_url(), nullptr, test_key()}, {p}, to_fetch);
  ASSERT_TRUE(again.status.has_value());
  EXPECT_EQ(server.received().size(), before);
  EXPECT_TRUE(again.records.empty());

  // A chunk with the right digest but another length is an integrity failure.
  auto wrong = f;
  (*wrong.chunks)[0].size += 1;
  // The length was raised by one while the digest stayed, so the digest comparison alone would
  // accept the chunk. Its size has to be checked too, because a wrong length would shift
  // everything written after it.
  PlannedFile w{wrong, dir / "staging/w.bin", file_action::Assemble{game, map, 0}};
  auto e = run(d, {server.base_url(), nullptr, test_key()}, {w}, 0);
  ASSERT_FALSE(e.status.has_value());
  EXPECT_TRUE(e.status.error().message().starts_with("Falha de integridade no bloco "))
      << e.status.error().message();
  // ".asm.part" is the file the chunks are put together in. After an integrity failure it is
  // removed, so a later attempt does not build on it.
  EXPECT_FALSE(fs::exists(dir / "staging/w.bin.asm.part"));

  // A downloaded chunk whose bytes have another digest than the manifest's is refused too, and
  // nothing of the file stays.
  auto forged = f;
  // The search picks a chunk that has to be downloaded. Its URL stays as it was, so the object
  // arrives, decrypts and decompresses correctly, and the mismatch shows only when the decoded
  // bytes are compared with the forged digest.
  auto fetched = std::find_if(forged.chunks->begin(), forged.chunks->end(),
                              [&](const auto& c) { return !map->contains(c.sha256); });
  ASSERT_NE(fetched, forged.chunks->end());
  fetched->sha256 = std::string(64, 'a');
  PlannedFile g{forged, dir / "staging/g.bin", file_action::Assemble{game, map, to_fetch}};
  auto bad = run(d, {server.base_url(), nullptr, test_key()}, {g}, to_fetch);
  ASSERT_FALSE(bad.status.has_value());
  EXPECT_TRUE(
      bad.status.error().message().starts_with("Falha de integridade no bloco " + fetched->sha256))
      << bad.status.error().message();
  EXPECT_FALSE(fs::exists(dir / "staging/g.bin.asm.part"));
}

// A chunk object an earlier attempt received in part (into "<dest>.c<index>.part") goes on from
// its length with a Range request; bytes that do not make the chunk are dropped and the object is
// fetched again whole; a whole object left there is used when it decodes to the chunk.
TEST(ChunkAssembly, ChunkObjectsReceivedInPartGoOnByRange) {
  auto data = noise_bytes(5u << 20, 21);
  auto f = manifest_entry("big.bin", data, true, true);
  ASSERT_GE(f.chunks->size(), 3u);
  // The sealed objects are kept in chunk order so the cases can cut and change them, while
  // encrypted_size goes back into the entry for the engine to compare leftovers against.
  std::vector<std::string> objects;
  for (auto& c : *f.chunks) {
    auto plain = Bytes(data.begin() + c.offset, data.begin() + c.offset + c.size);
    auto obj =
        *content_crypto::encrypt_object(test_key(), *c.chunk_url, *content::compress(plain, 1));
    c.encrypted_size = obj.size();
    objects.push_back(str(obj));
  }
  const std::size_t k = 1;  // the chunk left in part
  // This refers to an element of the vector, which stays valid because no object is added after
  // this point.
  const std::string& held = objects[k];
  struct Case {
    const char* name;
    std::string left;  // what the earlier attempt left of chunk k's object
    bool honour_range;
    std::vector<std::string> ranges;  // the Range headers of the requests for chunk k ("" none)
  };
  std::string changed = held.substr(0, 1000);
  // Byte 500 lies inside the leftover. The rest fetched by range completes an object of the right
  // length whose content is wrong, which shows only once it is opened; hence the second, unranged
  // request in that case.
  changed[500] = static_cast<char>(changed[500] ^ 1);
  std::string whole_changed = held;
  whole_changed[held.size() / 2] = static_cast<char>(whole_changed[held.size() / 2] ^ 1);
  // The expected lists follow from the leftover's length. A shorter one asks for the rest from
  // byte 1000. One of full length is tried first without asking, and is fetched whole only if it
  // does not decode. One that is longer cannot be a part of the object, so it is dropped and
  // fetched whole at once.
  const Case cases[] = {
      {"first 1000 bytes, range honoured", held.substr(0, 1000), true, {"bytes=1000-"}},
      {"first 1000 bytes, range ignored", held.substr(0, 1000), false, {"bytes=1000-"}},
      {"1000 changed bytes", changed, true, {"bytes=1000-", ""}},
      {"the whole object", held, true, {}},
      {"the whole object changed", whole_changed, true, {""}},
      {"longer than the object", held + "x", true, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServer server;
    for (std::size_t i = 0; i < objects.size(); ++i)
      server.route("/" + *(*f.chunks)[i].chunk_url,
                   [obj = objects[i], honour = c.honour_range](const ReceivedRequest& q) {
                     return honour ? ranged(q, obj) : text_reply(obj);
                   });
    TempDir dir;
    const fs::path dest = dir / "staging/big.bin";
    fs::path left = dest;
    // The index in the name is the chunk's position in the file, so chunk 1 of big.bin has
    // "big.bin.c1.part".
    left += ".c" + std::to_string(k) + ".part";
    write_bytes(left, Bytes(c.left.begin(), c.left.end()));
    std::uint64_t to_fetch = 0;
    for (const auto& chunk : *f.chunks) to_fetch += transfer_size(chunk);
    // There is no local file and the chunk map is empty, so every chunk has to come from the
    // server or from the leftover.
    PlannedFile p{
        f, dest, file_action::Assemble{std::nullopt, std::make_shared<const ChunkMap>(), to_fetch}};
    halvolauncher::core::runtime::Runtime rt;
    Downloader d(rt);
    auto r = run(d, {server.base_url(), nullptr, test_key()}, {p}, to_fetch);
    ASSERT_TRUE(r.status.has_value()) << r.status.error().chain();
    // Comparing inside EXPECT_TRUE keeps a failure from printing 5 MiB of bytes twice.
    EXPECT_TRUE(read_bytes(dest) == data);
    std::vector<std::string> ranges;
    for (const auto& q : server.received())
      if (q.path == "/" + *(*f.chunks)[k].chunk_url) ranges.push_back(q.header("range"));
    // The lists are compared whole, so an extra request fails the test as much as a missing one. A
    // request without a Range header appears as an empty string.
    EXPECT_EQ(ranges, c.ranges);
    for (std::size_t i = 0; i < objects.size(); ++i) {
      // The leftover of one chunk must not affect the others, which are asked for exactly once in
      // all six cases.
      if (i != k) {
        EXPECT_EQ(count_path(server, "/" + *(*f.chunks)[i].chunk_url), 1u) << i;
      }
    }
    // Every chunk object goes once its chunk is written.
    for (const auto& e : fs::directory_iterator(dir / "staging"))
      EXPECT_EQ(e.path().filename(), "big.bin");
  }
}

// Chunk objects are received into memory. One cut short keeps what arrived in its raw file for
// the next attempt, which goes on from there with a Range request: written while its body stalls
// (long before the stall time-out ends it, so that even a killed process leaves it), and when
// the connection ends early.
TEST(ChunkAssembly, AChunkObjectCutShortKeepsWhatArrived) {
  auto data = noise_bytes(5u << 20, 23);
  auto f = manifest_entry("slow.bin", data, true, true);
  ASSERT_GE(f.chunks->size(), 3u);
  const std::size_t k = 1;  // the chunk whose first answer is cut short after 1000 bytes
  std::vector<std::string> objects;
  for (auto& c : *f.chunks) {
    auto plain = Bytes(data.begin() + c.offset, data.begin() + c.offset + c.size);
    objects.push_back(str(
        *content_crypto::encrypt_object(test_key(), *c.chunk_url, *content::compress(plain, 1))));
    c.encrypted_size = objects.back().size();
  }
  for (const bool stalls : {true, false}) {
    SCOPED_TRACE(stalls ? "the body stalls" : "the connection closes early");
    HttpServer server;
    for (std::size_t i = 0; i < objects.size(); ++i) {
      // Each route has its own counter, shared by copies of its handler, so that only the first
      // answer for that object can be cut short.
      auto asked = std::make_shared<std::atomic<int>>(0);
      server.route("/" + *(*f.chunks)[i].chunk_url,
                   [obj = objects[i], cut = i == k, stalls, asked](const ReceivedRequest& q) {
                     Reply r = ranged(q, obj);
                     // The conditional selects which member of the reply receives the 1000:
                     // stall_after holds the connection open and silent, close_after ends it.
                     // Since the cut flag is tested first, the counter moves for chunk 1 alone.
                     if (cut && asked->fetch_add(1) == 0)
                       (stalls ? r.stall_after : r.close_after) = 1000;
                     return r;
                   });
    }
    TempDir dir;
    const fs::path dest = dir / "staging/slow.bin";
    fs::path object = dest;
    object += ".c" + std::to_string(k) + ".part";
    std::uint64_t to_fetch = 0;
    for (const auto& chunk : *f.chunks) to_fetch += transfer_size(chunk);
    PlannedFile p{
        f, dest, file_action::Assemble{std::nullopt, std::make_shared<const ChunkMap>(), to_fetch}};
    http::ClientOptions o;
    // The stall limit of 60 seconds is far beyond the 10 seconds the test waits below. Bytes found
    // on disk within that wait were therefore written during the stall and not by the clean-up
    // after a time-out.
    o.stall_time = std::chrono::seconds(60);
    halvolauncher::core::runtime::Runtime rt;
    Downloader d(rt, o);
    const DownloadSource src{server.base_url(), nullptr, test_key()};
    job::JobControl control;
    job::JobOutcome first = job::JobOutcome::done();
    // The attempt runs on its own thread because it blocks while the body stalls and the test has
    // to look at the disk meanwhile. What it captures by reference is declared before it, and the
    // outcome is read only after the join.
    std::thread attempt([&] {
      first = download_files(d, control, src, {p}, to_fetch, [](const job::JobProgress&) {});
    });
    if (stalls) {
      // The error code form keeps the poll going while the file does not exist yet; the size must
      // be exactly the 1000 bytes the server let through.
      const bool on_disk = wait_until(
          [&] {
            std::error_code ec;
            return fs::file_size(object, ec) == 1000 && !ec;
          },
          std::chrono::seconds(10));
      EXPECT_TRUE(on_disk) << "the stalled object's bytes were not written while it waited";
      // The pause ends an attempt that would otherwise sit in the stall until its limit. A
      // connection that closes early needs no such help: the attempt fails by itself, which
      // explains the two different endings below.
      control.pause();
    }
    attempt.join();
    EXPECT_EQ(first.end, stalls ? job::JobEnd::paused : job::JobEnd::failed);
    ASSERT_TRUE(fs::exists(object));
    EXPECT_EQ(halvotest::read_file(object), objects[k].substr(0, 1000));

    auto again = run(d, src, {p}, to_fetch);
    ASSERT_TRUE(again.status.has_value()) << again.status.error().chain();
    EXPECT_TRUE(read_bytes(dest) == data);
    std::vector<std::string> ranges;
    for (const auto& q : server.received())
      if (q.path == "/" + *(*f.chunks)[k].chunk_url) ranges.push_back(q.header("range"));
    // The list spans both attempts: the first asked for the whole object and the second went on
    // from byte 1000. A new server is made for each round, so nothing from the round before is
    // counted.
    EXPECT_EQ(ranges, (std::vector<std::string>{"", "bytes=1000-"}));
    for (const auto& e : fs::directory_iterator(dir / "staging"))
      EXPECT_EQ(e.path().filename(), "slow.bin");
  }
}

// A process killed (SIGKILL: nothing of it runs at the end) while its chunk objects are on their
// way, each arriving slowly but without a pause that would count as a stall, leaves what had
// arrived of them in their raw files. The resume asks for each of those objects from its length
// with a Range request, for the others whole, for the chunks written before the kill not at all,
// and the file is the packed one.
TEST(ChunkAssembly, AKilledProcessLeavesWhatArrivedOfTheChunksInFlight) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP()
      << "a forked child of a threaded process starts threads, which the sanitizer refuses";
#endif
  using namespace std::chrono_literals;
  auto data = noise_bytes(8u << 20, 77);
  auto f = manifest_entry("world.pak", data, true, true);
  ASSERT_GE(f.chunks->size(), 3u);
  std::map<std::string, std::string> objects;  // request path -> object
  for (auto& c : *f.chunks) {
    auto plain = Bytes(data.begin() + c.offset, data.begin() + c.offset + c.size);
    auto obj =
        *content_crypto::encrypt_object(test_key(), *c.chunk_url, *content::compress(plain, 1));
    c.encrypted_size = obj.size();
    objects["/" + *c.chunk_url] = str(obj);
  }
  HttpServer server;
  // Registers all the objects at one of two speeds. It is called slowly before the child starts
  // and again at full speed before the resume, replacing the handlers under the same paths.
  auto serve = [&](bool slow) {
    for (const auto& [path, obj] : objects)
      server.route(path, [obj, slow](const ReceivedRequest& q) {
        Reply r = ranged(q, obj);
        // Pieces of 8 KiB with 20 ms between them give roughly 400 KiB per second, so an object of
        // 400 KiB is in flight for about one second. That leaves time to see a raw file grow,
        // while data arrives often enough not to count as a stall.
        if (slow) r.chunk_size = 8 << 10, r.chunk_delay = 20ms;
        return r;
      });
  };
  serve(true);
  TempDir dir;
  const fs::path dest = dir / "staging/world.pak";
  // The suffix is added to a copy of the path, so dest itself stays unchanged.
  auto raw = [&](std::size_t i) {
    return fs::path(dest).concat(".c" + std::to_string(i) + ".part");
  };
  // A file that is absent counts as length 0. The error code form is needed because raw files come
  // and go while the child works, and an exception in the middle of polling would end the test.
  auto size_of = [](const fs::path& p) {
    std::error_code ec;
    auto n = fs::file_size(p, ec);
    return ec ? std::uintmax_t(0) : n;
  };
  std::uint64_t to_fetch = 0;
  for (const auto& chunk : *f.chunks) to_fetch += transfer_size(chunk);
  const PlannedFile p{
      f, dest, file_action::Assemble{std::nullopt, std::make_shared<const ChunkMap>(), to_fetch}};
  const DownloadSource src{server.base_url(), nullptr, test_key()};
  // The Runtime and the Downloader are built inside the child: after a fork only the calling
  // thread exists there, so threads started earlier in the parent would be absent. The parent
  // creates its own pair later, for the resume.
  const pid_t child = halvotest::fork_child([&] {
    halvolauncher::core::runtime::Runtime rt;
    Downloader d(rt);
    return download_files(d, {}, src, {p}, to_fetch, {}).end == job::JobEnd::done ? 0 : 1;
  });
  ASSERT_GT(child, 0);
  auto some_kept = [&] {
    for (std::size_t i = 0; i < f.chunks->size(); ++i)
      if (size_of(raw(i)) > 0) return true;
    return false;
  };
  // The result is kept and asserted only after the kill and the wait, so that a failed assertion
  // cannot leave the child running and holding files in the temporary directory.
  const bool kept_in_flight = wait_until(some_kept, 30s);
  ::kill(child, SIGKILL);
  // A value of -1 marks an end by signal here; 0 or 1 would mean that the download finished or
  // failed before the kill.
  EXPECT_EQ(halvotest::wait_exit(child, 30s), -1);
  ASSERT_TRUE(kept_in_flight) << "no object in flight kept what had arrived of it";

  // What the kill left: the chunks written, and what arrived of objects in flight.
  const auto written = size_of(fs::path(dest).concat(".asm.part"));
  std::map<std::string, std::uint64_t> held;  // request path -> bytes kept
  for (std::size_t i = 0; i < f.chunks->size(); ++i)
    if (auto n = size_of(raw(i)); n > 0) held["/" + *(*f.chunks)[i].chunk_url] = n;
  serve(false);
  // The server also remembers the child's requests. This count separates them from those of the
  // resume.
  const std::size_t before = server.received().size();
  halvolauncher::core::runtime::Runtime rt;
  Downloader d(rt);
  auto again = run(d, src, {p}, to_fetch);
  ASSERT_TRUE(again.status.has_value()) << again.status.error().chain();
  EXPECT_TRUE(read_bytes(dest) == data);
  std::map<std::string, std::vector<std::string>> ranges;  // request path -> Range headers
  const auto received = server.received();
  for (std::size_t i = before; i < received.size(); ++i)
    ranges[received[i].path].push_back(received[i].header("range"));
  // Four situations are possible. With 2000000 bytes written, a chunk ending at 1900000 is not
  // asked for. One beyond that without a raw file is fetched whole, one with part of its object
  // goes on from that length, and one whose object had arrived completely needs no request either.
  for (const auto& c : *f.chunks) {
    const std::string path = "/" + *c.chunk_url;
    SCOPED_TRACE(path);
    if (c.offset + c.size <= written) {
      EXPECT_FALSE(ranges.contains(path));
    } else if (auto it = held.find(path); it == held.end()) {
      EXPECT_EQ(ranges[path], std::vector<std::string>{""});
    } else if (it->second < objects.at(path).size()) {
      EXPECT_EQ(ranges[path],
                std::vector<std::string>{"bytes=" + std::to_string(it->second) + "-"});
    } else {
      EXPECT_FALSE(ranges.contains(path));
    }
  }
  for (const auto& e : fs::directory_iterator(dir / "staging"))
    EXPECT_EQ(e.path().filename(), "world.pak");
}

// The leading chunks an earlier attempt wrote into the assembly file are kept only while each
// one's bytes match its digest: from a changed one on, every chunk is fetched again, and the file
// is the packed one.
TEST(ChunkAssembly, KeepsTheLeadingChunksOnlyWhileTheirDigestsMatch) {
  auto data = noise_bytes(5u << 20, 22);
  auto f = manifest_entry("lead.bin", data, true, true);
  ASSERT_GE(f.chunks->size(), 3u);
  // One server covers all three cases, since the objects are the same in each; the request count
  // taken before each run keeps their requests apart.
  HttpServer server;
  for (auto& c : *f.chunks) {
    auto plain = Bytes(data.begin() + c.offset, data.begin() + c.offset + c.size);
    auto obj =
        *content_crypto::encrypt_object(test_key(), *c.chunk_url, *content::compress(plain, 1));
    c.encrypted_size = obj.size();
    server.route("/" + *c.chunk_url, text_reply(str(obj)));
  }
  const auto& chunks = *f.chunks;
  // The second case keeps chunk 0 and fetches from 1 on. In the third, chunk 1 is intact on disk
  // and is fetched all the same, because what is kept must be an unbroken run from the start of
  // the file.
  struct Case {
    const char* name;
    std::optional<std::size_t> changed;  // the written chunk with one byte changed
    std::size_t first_fetched;           // chunks from this one on are fetched
  };
  const Case cases[] = {
      {"two chunks written as they were", std::nullopt, 2},
      {"the second chunk changed", 1, 1},
      {"the first chunk changed", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path dest = dir / "staging/lead.bin";
    // Cutting at the offset of chunk 2 leaves exactly chunks 0 and 1 in the assembly file, with no
    // partial chunk behind them.
    Bytes written(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(chunks[2].offset));
    // One byte in the middle of the chunk changes, so the file keeps its length and the damage can
    // be found only by recomputing the digest.
    if (c.changed) written[chunks[*c.changed].offset + chunks[*c.changed].size / 2] ^= 0x5a;
    fs::path part = dest;
    part += ".asm.part";
    write_bytes(part, written);
    const std::size_t before = server.received().size();
    std::uint64_t to_fetch = 0;
    for (const auto& chunk : chunks) to_fetch += transfer_size(chunk);
    PlannedFile p{
        f, dest, file_action::Assemble{std::nullopt, std::make_shared<const ChunkMap>(), to_fetch}};
    halvolauncher::core::runtime::Runtime rt;
    Downloader d(rt);
    auto r = run(d, {server.base_url(), nullptr, test_key()}, {p}, to_fetch);
    ASSERT_TRUE(r.status.has_value()) << r.status.error().chain();
    EXPECT_TRUE(read_bytes(dest) == data);
    std::set<std::string> asked;
    const auto received = server.received();
    for (std::size_t i = before; i < received.size(); ++i) asked.insert(received[i].path);
    // The engine must ask for a chunk exactly when its index has reached the first fetched one, so
    // both a needless request and a skipped one fail here.
    for (std::size_t i = 0; i < chunks.size(); ++i)
      EXPECT_EQ(asked.contains("/" + *chunks[i].chunk_url), i >= c.first_fetched) << i;
  }
}

TEST(ChunkFetch, ErrorsAndRetry) {
  HttpServer server;
  server.route("/c/404", text_reply("no", 404));
  server.route("/c/403", text_reply("no", 403));
  halvolauncher::core::runtime::Runtime rt;
  Downloader d(rt);
  DownloadSource src{server.url("/c"), nullptr, std::nullopt};
  // fetch_chunk is called directly here. The digest "abc" is no real one and serves to identify
  // the chunk in the messages; the last call returns data despite it, so comparing digests is left
  // to the callers.
  FileChunk c;
  c.sha256 = "abc";
  c.size = 2;
  // With no chunk URL there is nothing to ask the server for, and the call ends with its own
  // message.
  EXPECT_EQ(fetch_chunk(c, std::nullopt, d, {}, src).error().message(),
            "Bloco sem objeto no servidor");
  c.chunk_url = "404";
  EXPECT_EQ(fetch_chunk(c, std::nullopt, d, {}, src).error().message(),
            "Erro HTTP 404 ao baixar bloco abc");
  c.chunk_url = "403";
  EXPECT_EQ(fetch_chunk(c, std::nullopt, d, {}, src).error().message(),
            "Erro HTTP 403 ao baixar bloco abc");
  // A 403 is tried a second time, since it may mean an expired URL, while a 404 is final after one
  // request.
  EXPECT_EQ(count_path(server, "/c/403"), 2u);
  EXPECT_EQ(count_path(server, "/c/404"), 1u);
  // Upper-case ".ZST" is not decompressed.
  server.route("/c/x.ZST", text_reply("hi"));
  // The ending is matched by case: had it been taken as compressed, the two plain bytes "hi" would
  // not have decoded. The declared size of 2 fits them.
  c.chunk_url = "x.ZST";
  EXPECT_EQ(str(fetch_chunk(c, std::nullopt, d, {}, src)->data), "hi");
}

TEST(DeltaPatch, PatchesChangedChunksInPlace) {
  HttpServer server;
  TempDir dir;
  auto new_data = noise_bytes(5u << 20, 10);
  auto f = manifest_entry("game.pak", new_data, true, false);
  auto old_data = new_data;
  // The changed byte lies inside chunk 1, so this one chunk differs and the rest of the old file
  // can stay as it is.
  old_data[(*f.chunks)[1].offset + 7] ^= 0xff;
  old_data.resize(old_data.size() + 123);  // longer than the new size: cut at the end
  for (const auto& c : *f.chunks)
    server.route(
        "/" + *c.chunk_url,
        text_reply(str(Bytes(new_data.begin() + c.offset, new_data.begin() + c.offset + c.size))));
  write_bytes(dir / "game/game.pak", old_data);
  std::vector<FileChunk> missing{(*f.chunks)[1]};
  // The second field is the number of bytes to transfer. The chunk objects are neither compressed
  // nor encrypted here, so it equals the chunk's own size.
  PlannedFile p{f, dir / "game/game.pak", file_action::Patch{missing, missing[0].size}};
  // stage_plan moves the work from the installed file to the staging directory: the destination
  // becomes staging/game.pak, where the patch is then applied, and the installed old version
  // supplies the bytes to start from.
  auto staged = stage_plan({p}, dir / "staging", dir / "game");
  ASSERT_TRUE(staged.has_value());
  EXPECT_EQ((*staged)[0].dest, dir / "staging/game.pak");
  halvolauncher::core::runtime::Runtime rt;
  Downloader d(rt);
  auto r = run(d, {server.base_url(), nullptr, std::nullopt}, *staged, missing[0].size);
  ASSERT_TRUE(r.status.has_value()) << r.status.error().chain();
  EXPECT_EQ(read_bytes(dir / "staging/game.pak"), new_data);
  // One chunk gives one record, and the final check gives the second. The block number shown to
  // the user counts the chunks to be fetched, so chunk 1 of the file appears as "1/1".
  ASSERT_EQ(r.records.size(), 2u);
  EXPECT_EQ(r.records[0].phase, job::JobPhase::downloading_chunks);
  EXPECT_EQ(r.records[0].detail.file_name, "game.pak [Delta: Bloco 1/1]");
  EXPECT_EQ(r.records[1].phase, job::JobPhase::verifying);
  EXPECT_EQ(r.records[1].done, missing[0].size);
}

TEST(DeltaPatch, RangeRequestsAndFailures) {
  HttpServer server;
  TempDir dir;
  auto data = noise_bytes(3000, 11);
  auto f = manifest_entry("w.bin", data, false);
  // The chunk has no URL of its own, so its bytes have to be taken out of the whole-file object by
  // a byte range.
  FileChunk c;
  c.offset = 1000;
  c.size = 500;
  c.sha256 = content_crypto::sha256_hex(std::span(data).subspan(1000, 500));
  f.chunks = std::vector<FileChunk>{c};
  bool honour = true;
  server.route("/w.bin", [&](const ReceivedRequest& q) {
    return honour ? ranged(q, str(data)) : text_reply(str(data));
  });
  auto old_data = data;
  // Offset 1200 lies within the chunk, which covers 1000 up to but not including 1500.
  old_data[1200] ^= 1;
  write_bytes(dir / "s/w.bin", old_data);
  PlannedFile p{f, dir / "s/w.bin", file_action::Patch{{c}, 500}};
  halvolauncher::core::runtime::Runtime rt;
  Downloader d(rt);
  DownloadSource src{server.base_url(), nullptr, std::nullopt};
  auto r = run(d, src, {p}, 500);
  ASSERT_TRUE(r.status.has_value()) << r.status.error().chain();
  // The end of an HTTP range is inclusive, so 500 bytes from offset 1000 end at 1000 + 500 - 1 =
  // 1499.
  EXPECT_EQ(server.received().back().header("range"), "bytes=1000-1499");
  EXPECT_EQ(read_bytes(dir / "s/w.bin"), data);

  // The whole object in answer to the range: the chunk's digest differs.
  honour = false;
  // The first run has repaired the file, so the old content is put back; otherwise there would be
  // nothing left to patch.
  write_bytes(dir / "s/w.bin", old_data);
  auto e = run(d, src, {p}, 500);
  ASSERT_FALSE(e.status.has_value());
  EXPECT_TRUE(
      e.status.error().message().starts_with("Falha de integridade no bloco delta offset 1000"))
      << e.status.error().message();

  // A final digest mismatch removes the staged copy.
  honour = true;
  auto bad = p;
  // The chunk's digest still fits, so the patch itself goes through and only the check of the
  // complete file fails. This shows that the final check does not rely on the chunk checks before
  // it.
  bad.file.sha256 = std::string(64, '0');
  write_bytes(dir / "s/w.bin", old_data);
  auto m = run(d, src, {bad}, 500);
  ASSERT_FALSE(m.status.has_value());
  EXPECT_TRUE(m.status.error().message().starts_with(
      "Falha na validação final do arquivo após aplicar patch delta: w.bin"));
  EXPECT_FALSE(fs::exists(dir / "s/w.bin"));

  // With a content key, or a compressed whole-file object, a chunk without its own object takes
  // the whole-file path (no byte ranges of encoded objects).
  auto zf = f;
  zf.download_path = "w.bin.zst";
  server.route("/w.bin.zst", text_reply(str(*content::compress(data, 3))));
  write_bytes(dir / "s/w.bin", old_data);
  PlannedFile zp{zf, dir / "s/w.bin", file_action::Patch{{c}, 500}};
  auto z = run(d, src, {zp}, 500);
  ASSERT_TRUE(z.status.has_value()) << z.status.error().chain();
  // A byte range of the compressed object would not line up with offsets in the file, so the last
  // request asks for the object whole and the file is rebuilt from it.
  EXPECT_FALSE(server.received().back().has_header("range"));
  EXPECT_EQ(read_bytes(dir / "s/w.bin"), data);
}

TEST(DownloadEngine, SmallFilesRunTogetherAndReportTheFirstFailure) {
  HttpServer server;
  TempDir dir;
  std::vector<PlannedFile> plan;
  std::vector<Bytes> contents;
  for (int i = 0; i < 12; ++i) {
    auto data = noise_bytes(1000 + i, 20 + i);
    auto f = manifest_entry("s/" + std::to_string(i) + ".bin", data, false);
    // File 5 has no route, so its request is answered with 404 while its eleven neighbours are
    // served.
    if (i != 5) server.route("/s/" + std::to_string(i) + ".bin", text_reply(str(data)));
    plan.push_back(whole(f, dir / f.path));
    contents.push_back(data);
  }
  halvolauncher::core::runtime::Runtime rt;
  Downloader d(rt);
  DownloadSource src{server.base_url(), nullptr, std::nullopt};
  auto r = run(d, src, plan, 0);
  ASSERT_FALSE(r.status.has_value());
  EXPECT_EQ(r.status.error().message(), "Erro HTTP 404 ao baixar s/5.bin");
  // The files before the failure were started with it and finish; the failed one reports nothing.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(read_bytes(dir / ("s/" + std::to_string(i) + ".bin")), contents[i]);
  // The index in a record starts at 1, so the file made with i = 5 is number 6.
  for (const auto& rec : r.records) EXPECT_NE(rec.detail.file_index, 6u);
  // Once the object is there, the next attempt completes the set: the files in place send one
  // "verifying" record, the others their download and verification.
  std::set<std::uint64_t> in_place;
  // How many of the files after the failed one were completed depends on timing, so the expected
  // set is read from the disk before the second attempt. It holds 1-based indexes to match the
  // records.
  for (int i = 0; i < 12; ++i)
    if (fs::exists(dir / ("s/" + std::to_string(i) + ".bin"))) in_place.insert(i + 1);
  auto five = contents[5];
  server.route("/s/5.bin", text_reply(str(five)));
  r = run(d, src, plan, 0);
  ASSERT_TRUE(r.status.has_value()) << r.status.error().chain();
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(read_bytes(dir / ("s/" + std::to_string(i) + ".bin")), contents[i]);
  for (std::uint64_t k = 1; k <= 12; ++k) {
    std::vector<job::JobPhase> phases;
    // Records of different files may be mixed, since the files run together; picking out one index
    // restores the order of steps within that file.
    for (const auto& rec : r.records)
      if (rec.detail.file_index == k) phases.push_back(rec.phase);
    if (in_place.contains(k))
      EXPECT_EQ(phases, std::vector{job::JobPhase::verifying}) << k;
    else
      EXPECT_EQ(phases, (std::vector{job::JobPhase::downloading, job::JobPhase::verifying})) << k;
  }
}

// How a patch of two changed chunks ends: a cancel or a pause between the chunks, a server that
// refuses the byte range of a chunk without its own object, a chunk fetch that gets no answer, and
// compressed chunks that are decrypted first and decoded after.
TEST(DeltaPatch, EndingsOfAPatch) {
  auto new_data = noise_bytes(5u << 20, 12);
  // The same content is described twice, with plain chunk objects and with compressed ones, so
  // every case patches the same data and the cases differ in how the chunks are served.
  auto plain = manifest_entry("game.pak", new_data, true, false);
  auto zst = manifest_entry("game.pak", new_data, true, true);
  ASSERT_GE(plain.chunks->size(), 3u);
  auto chunk_bytes = [&](const FileChunk& c) {
    return Bytes(new_data.begin() + c.offset, new_data.begin() + c.offset + c.size);
  };

  enum class Stop { none, cancel, pause };
  // objects_dropped: the devserver closes every chunk connection before answering.
  enum class Serve { objects, encrypted_zst, range_refused, objects_dropped };
  struct Case {
    std::string name;
    Serve serve;
    Stop stop;
    job::JobEnd end;
    std::string text;  // the start of the message of an ending other than done
  };
  const std::vector<Case> cases{
      {"cancel", Serve::objects, Stop::cancel, job::JobEnd::cancelled,
       std::string(kDeltaCancelledText)},
      {"pause", Serve::objects, Stop::pause, job::JobEnd::paused, std::string(job::kPausedText)},
      {"range refused", Serve::range_refused, Stop::none, job::JobEnd::failed,
       "Servidor não aceitou HTTP Range para chunk delta (HTTP 416) em game.pak"},
      {"chunk connection dropped", Serve::objects_dropped, Stop::none, job::JobEnd::failed,
       "Falha ao baixar chunk: chunks/"},
      {"encrypted zst", Serve::encrypted_zst, Stop::none, job::JobEnd::done, ""},
  };
  halvolauncher::core::runtime::Runtime rt;
  Downloader d(rt);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServer server;
    TempDir dir;
    auto f = c.serve == Serve::encrypted_zst ? zst : plain;
    // Removing the chunk URLs sends the engine to byte ranges of the whole-file object, and the
    // route for /game.pak below answers those with 416.
    if (c.serve == Serve::range_refused)
      for (auto& chunk : *f.chunks) chunk.chunk_url.reset();
    DownloadSource src{server.base_url(), nullptr, std::nullopt};
    if (c.serve == Serve::encrypted_zst) src.content_key = test_key();
    for (const auto& chunk : *f.chunks) {
      if (!chunk.chunk_url) continue;
      auto body = chunk_bytes(chunk);
      if (c.serve == Serve::encrypted_zst)
        body = *content_crypto::encrypt_object(test_key(), *chunk.chunk_url,
                                               *content::compress(body, 3));
      Reply r = text_reply(str(body));
      server.route("/" + *chunk.chunk_url, r);
    }
    server.route("/game.pak", text_reply("", 416));
    std::optional<DevServer> dropping;
    // The chunks are asked for at a second server that drops the connection. The path pattern
    // covers the chunk objects, and the engine gets no status to report, only a failed transfer.
    if (c.serve == Serve::objects_dropped) {
      dropping.emplace();
      dropping->add_fault({{"path", "/chunks/*"}, {"drop", true}});
      src.base_url = dropping->base_url();
    }

    auto old_data = new_data;
    // Chunks 0 and 2 are damaged and chunk 1 between them is intact. Two chunks are the least that
    // leaves a point between chunks at which a stop can be noticed.
    std::vector<FileChunk> missing{(*f.chunks)[0], (*f.chunks)[2]};
    std::uint64_t to_fetch = 0;
    for (const auto& m : missing) {
      old_data[m.offset + 3] ^= 0x5a;
      to_fetch += content::transfer_size(m);
    }
    write_bytes(dir / "game.pak", old_data);
    PlannedFile p{f, dir / "game.pak", file_action::Patch{missing, to_fetch}};

    job::JobControl control;
    std::vector<job::JobProgress> records;
    auto outcome = download_files(d, control, src, {p}, to_fetch, [&](const job::JobProgress& r) {
      records.push_back(r);
      // The stop is requested at the first chunk record. The engine sees it before going on to the
      // next chunk, so the first one still reaches the file.
      if (r.phase != job::JobPhase::downloading_chunks) return;
      if (c.stop == Stop::cancel) control.cancel();
      if (c.stop == Stop::pause) control.pause();
    });
    EXPECT_EQ(outcome.end, c.end);
    if (c.end == job::JobEnd::done) {
      ASSERT_FALSE(outcome.error) << outcome.error->chain();
      EXPECT_EQ(read_bytes(dir / "game.pak"), new_data);
      ASSERT_FALSE(records.empty());
      EXPECT_EQ(records.back().phase, job::JobPhase::verifying);
      continue;
    }
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(outcome.error->message().starts_with(c.text)) << outcome.error->message();
    if (c.stop == Stop::none) continue;
    // Stopped after the first chunk: it is written, the second was never asked for.
    EXPECT_EQ(count_path(server, "/" + *missing[1].chunk_url), 0u);
    // The file is now half patched: chunk 0 is new and chunk 2 still old. It is left in that state
    // for a later attempt.
    EXPECT_NE(read_bytes(dir / "game.pak"), new_data);
    if (c.stop != Stop::pause) continue;
    // After a pause the same plan goes through again with a fresh control. The chunk already
    // patched must not disturb it, and the file ends up equal to the new version.
    auto again = run(d, src, {p}, to_fetch);
    ASSERT_TRUE(again.status.has_value()) << again.status.error().chain();
    EXPECT_EQ(again.end, job::JobEnd::done);
    EXPECT_EQ(read_bytes(dir / "game.pak"), new_data);
  }
}

namespace {

// A release of small encrypted and compressed files built by contentpack and served by the
// devserver through presigned URLs; one of them (`slow`) is incompressible and larger.
struct SmallRelease {
  static constexpr std::size_t kFiles = 24;
  static constexpr std::size_t kSlow = 9;
  TempDir dir;
  std::map<std::string, Bytes> sources;
  std::unique_ptr<DevServer> server;
  std::string token;
  content::GameManifest manifest;
  content_crypto::ContentKey key{};

  static fs::path keys() { return fs::path(HALVO_SOURCE_DIR) / "tools/devserver/dev-keys"; }
  // Starting at 100 keeps all the numbers three digits long, so sorting by name gives the same
  // order as sorting by number. The slow file, index 9, is "s/109.bin".
  static std::string name(std::size_t i) { return "s/" + std::to_string(100 + i) + ".bin"; }

  // The steps depend on each other: the sources are written before they are packed, the release
  // has to exist before the devserver is pointed at it, and the manifest and key are read last
  // from what was produced. A failure throws, so a test does not go on with half a release.
  SmallRelease() {
    for (std::size_t i = 0; i < kFiles; ++i) {
      // The text files grow from 2000 bytes at index 0 to 36500 at index 23 and compress well. The
      // slow one stays near its 300000 bytes, so its object is much longer than the 1000 bytes
      // sent before the stall.
      auto data = i == kSlow ? noise_bytes(300000, 70 + i) : text_bytes(2000 + i * 1500, 70 + i);
      write_bytes(dir / "src" / name(i), data);
      sources[name(i)] = data;
    }
    std::string cmd = std::string(HALVO_BIN_DIR) + "/contentpack '" + (dir / "src").string() +
                      "' '" + (dir / "release").string() +
                      "' --game-id demo --version 1.0.0 --compress 1 --no-chunks --key-file '" +
                      (keys() / "content-v1.key").string() + "' --signing-key '" +
                      (keys() / "publisher.key").string() + "' > /dev/null";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("contentpack failed");
    auto data = dir / "data";
    // The demo data is copied so that the games list written next goes into the temporary
    // directory and not into the source tree.
    fs::copy(demo_data_dir(), data, fs::copy_options::recursive);
    fs::create_directories(data / "content");
    std::ofstream(data / "content/games.json")
        << R"([{"id": "demo", "name": "Demo", "description": "d", "release": ")"
        << (dir / "release").string() << R"(", "key_version": "v1", "content_key_file": ")"
        << (keys() / "content-v1.key").string() << R"("}])";
    DevServerOptions options;
    options.data_dir = data;
    server = std::make_unique<DevServer>(options);
    token = server->login("alice", "alice123");
    auto m = read_bytes(dir / "release/manifest.json");
    auto sig = read_bytes(dir / "release/manifest.json.sig");
    // The signature is checked against the manifest's exact bytes, so both files are passed on as
    // read, without any reformatting.
    manifest = *content::parse_verified_manifest("demo", "linux", str(m), str(sig));
    auto hex = read_bytes(keys() / "content-v1.key");
    // The first 64 hex digits make the 32 key bytes; whatever follows them in the file, such as a
    // newline, is not decoded.
    auto raw = *encoding::from_hex(std::string(hex.begin(), hex.begin() + 64));
    std::copy(raw.begin(), raw.end(), key.begin());
  }

  // The entries keep the manifest's order. index_of relies on that: the position it finds in the
  // manifest is also the position in the plan.
  std::vector<PlannedFile> plan() const {
    std::vector<PlannedFile> out;
    for (const auto& f : manifest.files) out.push_back(whole(f, dir / "staging" / f.path));
    return out;
  }
  // Adds up the bytes on the wire, which is the unit the engine's count of bytes done uses.
  std::uint64_t total() const {
    std::uint64_t n = 0;
    for (const auto& f : manifest.files) n += content::transfer_size(f);
    return n;
  }
  // The signer is given all the object names of the plan in advance. The key travels in the
  // source, because the devserver hands out the objects still encrypted.
  DownloadSource source(const std::vector<PlannedFile>& plan) const {
    std::vector<std::string> paths;
    for (const auto& p : plan)
      for (auto& o : object_paths(p)) paths.push_back(o);
    return {std::nullopt,
            std::make_shared<content_api::UrlSigner>(
                content_api::ContentApiClient(server->base_url(), token), "demo", "linux", paths),
            key};
  }
  std::size_t index_of(const std::string& path) const {
    for (std::size_t k = 0; k < manifest.files.size(); ++k)
      if (manifest.files[k].path == path) return k;
    throw std::runtime_error("no such file");
  }
};

// The phases each file reported, by 1-based plan index.
std::map<std::uint64_t, std::vector<job::JobPhase>> phases_by_file(
    const std::vector<job::JobProgress>& records) {
  // Within a file the order of the records is kept, while the map itself is sorted by index. A
  // file that sent no record has no entry, which the callers use to tell that it stayed silent.
  std::map<std::uint64_t, std::vector<job::JobPhase>> out;
  for (const auto& r : records) out[r.detail.file_index].push_back(r.phase);
  return out;
}

// The phases with each run of download records as one: a body that takes longer than the
// progress interval (a slow or loaded machine) reports its download more than once.
std::vector<job::JobPhase> downloads_as_one(std::vector<job::JobPhase> phases) {
  // Only neighbouring download records are merged. Download, download, decompress, decompress,
  // verify becomes download, decompress, decompress, verify; the two decompressing records stay,
  // as the expected lists contain both.
  auto repeated = std::unique(phases.begin(), phases.end(), [](job::JobPhase a, job::JobPhase b) {
    return a == job::JobPhase::downloading && b == job::JobPhase::downloading;
  });
  phases.erase(repeated, phases.end());
  return phases;
}

}  // namespace

// Small files run together, and still each reports its download, its decoding and its check
// and counts in the bytes done. A pause or a cancel while one of them is mid-body keeps the files
// already in place and that file's received bytes in its raw download file; the next attempt
// fetches the rest of it with a Range request, skips the files in place and completes the set.
TEST(DownloadEngine, SmallFilesStoppedInsideTheirRunResume) {
  SmallRelease release;
  const auto fetched = std::vector{job::JobPhase::downloading, job::JobPhase::decompressing,
                                   job::JobPhase::decompressing, job::JobPhase::verifying};
  struct Case {
    const char* name;
    bool pause;
    job::JobEnd end;
    std::string_view text;
  };
  for (const auto& c : {Case{"pause", true, job::JobEnd::paused, job::kPausedText},
                        Case{"cancel", false, job::JobEnd::cancelled, job::kCancelledText}}) {
    SCOPED_TRACE(c.name);
    // Both cases share one release, so the files the first one completed have to go, or the second
    // would find them in place and transfer nothing.
    fs::remove_all(release.dir / "staging");
    auto plan = release.plan();
    // This index starts at 0, while the records count from 1; hence the comparison with slow + 1
    // in the callback.
    const auto slow = release.index_of(SmallRelease::name(SmallRelease::kSlow));
    const auto& slow_file = plan[slow];
    // The fault set on this path applies to one request. The first attempt uses it up, and the
    // resume gets its answer without the wait.
    const std::string slow_path = "/store/demo/" + content::remote_object_path(slow_file.file);
    // The slow object sends its first bytes, then waits before the rest.
    release.server->add_fault(
        {{"path", slow_path}, {"times", 1}, {"stall_after", 1000}, {"stall_ms", 500}});
    halvolauncher::core::runtime::Runtime rt;
    Downloader d(rt);
    auto src = release.source(plan);
    job::JobControl control;
    std::vector<job::JobProgress> records;
    // The mutex keeps the record list consistent while files running side by side report their
    // progress.
    std::mutex mu;
    auto outcome =
        download_files(d, control, src, plan, release.total(), [&](const job::JobProgress& p) {
          std::lock_guard lock(mu);
          records.push_back(p);
          // The stop is tied to the slow file's own download record. Stopping at another file's
          // record could come before this one had received anything, and there would be no partial
          // object to resume.
          if (p.detail.file_index == slow + 1 && p.phase == job::JobPhase::downloading) {
            if (c.pause)
              control.pause();
            else
              control.cancel();
          }
        });
    EXPECT_EQ(outcome.end, c.end);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->message(), c.text) << outcome.error->chain();
    for (std::size_t i = 1; i < records.size(); ++i)
      EXPECT_GE(records[i].done, records[i - 1].done);
    // Each file that took its name reported every step, and is right.
    std::set<std::string> in_place;
    for (const auto& [k, phases] : phases_by_file(records)) {
      const auto& f = plan[k - 1];
      // A last phase other than verifying means the file was stopped on its way. It is left out of
      // the set, and the next attempt is expected to fetch it.
      if (phases.back() != job::JobPhase::verifying) continue;
      EXPECT_EQ(downloads_as_one(phases), fetched) << f.file.path;
      EXPECT_EQ(read_bytes(f.dest), release.sources.at(f.file.path));
      in_place.insert(f.file.path);
    }
    EXPECT_FALSE(fs::exists(slow_file.dest));
    fs::path raw = slow_file.dest;
    raw += ".dl.part";
    ASSERT_TRUE(fs::exists(raw));
    const auto kept = fs::file_size(raw);
    // The server sent 1000 bytes before it went quiet, so at least those must have been kept. More
    // may have arrived if the stop was noticed after the wait.
    EXPECT_GE(kept, 1000u);
    EXPECT_LT(kept, content::transfer_size(slow_file.file));

    // The next attempt: the rest of the slow object, nothing of the files in place.
    release.server->clear_requests();
    Outcome again = run(d, src, plan, release.total());
    ASSERT_TRUE(again.status.has_value()) << again.status.error().chain();
    for (const auto& f : plan) EXPECT_EQ(read_bytes(f.dest), release.sources.at(f.file.path));
    EXPECT_FALSE(fs::exists(raw));
    ASSERT_FALSE(again.records.empty());
    // The files in place and the bytes held of the slow object count as well, so the resumed job
    // still ends at the full total although it transferred less.
    EXPECT_EQ(again.records.back().done, release.total());
    std::map<std::string, std::vector<std::string>> ranges;  // object path -> Range headers
    for (const auto& q : release.server->requests())
      if (q["path"].get<std::string>().starts_with("/store/"))
        ranges[q["path"]].push_back(q["headers"].value("range", ""));
    EXPECT_EQ(ranges[slow_path], std::vector<std::string>{"bytes=" + std::to_string(kept) + "-"});
    for (const auto& [k, phases] : phases_by_file(again.records)) {
      const auto& f = plan[k - 1];
      const std::string object = "/store/demo/" + content::remote_object_path(f.file);
      if (in_place.contains(f.file.path)) {
        EXPECT_EQ(phases, std::vector{job::JobPhase::verifying}) << f.file.path;
        EXPECT_FALSE(ranges.contains(object)) << f.file.path;
      } else {
        // Only the first and last phases are fixed here, and one request per object is allowed: a
        // file stopped in the first attempt may have kept some bytes too, and its request may then
        // carry a Range header.
        EXPECT_EQ(phases.front(), job::JobPhase::downloading) << f.file.path;
        EXPECT_EQ(phases.back(), job::JobPhase::verifying) << f.file.path;
        EXPECT_EQ(ranges[object].size(), 1u) << f.file.path;
      }
    }
    EXPECT_EQ(phases_by_file(again.records).size(), plan.size());
  }
}

// A plan of every kind at once (a streamed sealed file, a chunked file assembled from fetched
// chunks, small files) runs its files side by side: each file reports its records, the bytes
// done only grow and end at the total. A small file that fails is the result, and the files
// already running finish.
TEST(DownloadEngine, FilesOfEveryKindRunTogether) {
  for (bool missing_small : {false, true}) {
    SCOPED_TRACE(missing_small);
    HttpServer server;
    TempDir dir;
    std::vector<PlannedFile> plan;
    std::vector<Bytes> contents;
    std::uint64_t total = 0;

    auto big = text_bytes(6u << 20, 40);
    auto bf = manifest_entry("big.bin", big, false);
    bf.download_path = "big.bin.zst";
    auto sealed =
        *content_crypto::encrypt_object(test_key(), "big.bin.zst", *content::compress(big, 1));
    bf.encrypted_size = sealed.size();
    server.route("/big.bin.zst", [obj = str(sealed)](const ReceivedRequest& q) {
      Reply r = ranged(q, obj);
      // The pieces of 256 KiB with 5 ms between them keep the large file under way while the
      // chunks and the small files run beside it.
      r.chunk_size = 256 * 1024;
      r.chunk_delay = std::chrono::milliseconds(5);
      return r;
    });
    plan.push_back(whole(bf, dir / bf.path));
    contents.push_back(big);
    total += sealed.size();

    auto pak = noise_bytes(5u << 20, 41);
    auto pf = manifest_entry("pak.bin", pak, true, true);
    std::uint64_t pak_fetch = 0;
    for (auto& c : *pf.chunks) {
      auto plain = Bytes(pak.begin() + c.offset, pak.begin() + c.offset + c.size);
      auto obj =
          *content_crypto::encrypt_object(test_key(), *c.chunk_url, *content::compress(plain, 1));
      c.encrypted_size = obj.size();
      pak_fetch += obj.size();
      server.route("/" + *c.chunk_url, text_reply(str(obj)));
    }
    // With no local file and no chunk map, the assembly has nothing to reuse and fetches all its
    // chunks.
    plan.push_back({pf, dir / pf.path, file_action::Assemble{std::nullopt, nullptr, pak_fetch}});
    contents.push_back(pak);
    total += pak_fetch;

    for (int i = 0; i < 16; ++i) {
      auto data = text_bytes(3000 + 500 * i, 50 + i);
      auto f = manifest_entry("s/" + std::to_string(i) + ".bin", data, false);
      f.download_path = f.path + ".zst";
      auto obj = *content_crypto::encrypt_object(test_key(), *f.download_path,
                                                 *content::compress(data, 1));
      f.encrypted_size = obj.size();
      // The small files take plan positions 2 to 17. The one with i = 3 is therefore plan[5] and
      // reports as number 6, the two figures used in the checks below.
      if (!(missing_small && i == 3)) server.route("/" + *f.download_path, text_reply(str(obj)));
      plan.push_back(whole(f, dir / f.path));
      contents.push_back(data);
      total += obj.size();
    }

    halvolauncher::core::runtime::Runtime rt;
    Downloader d(rt);
    std::vector<job::JobProgress> records;
    std::mutex mu;
    auto outcome = download_files(d, {}, {server.base_url(), nullptr, test_key()}, plan, total,
                                  [&](const job::JobProgress& p) {
                                    std::lock_guard lock(mu);
                                    records.push_back(p);
                                  });
    // Files finish in no fixed order, but the count is shared by the whole job, so it must not
    // fall from one record to the next.
    for (std::size_t i = 1; i < records.size(); ++i)
      EXPECT_GE(records[i].done, records[i - 1].done);
    auto phases = phases_by_file(records);
    if (missing_small) {
      EXPECT_EQ(outcome.end, job::JobEnd::failed);
      ASSERT_TRUE(outcome.error);
      EXPECT_EQ(outcome.error->message(), "Erro HTTP 404 ao baixar s/3.bin");
      EXPECT_FALSE(fs::exists(plan[5].dest));
      // The failed file got no body, so it has no entry at all, not even a download record.
      EXPECT_FALSE(phases.contains(6));
      // The large files were running when the small one failed: they finish.
      EXPECT_EQ(read_bytes(plan[0].dest), contents[0]);
      EXPECT_EQ(read_bytes(plan[1].dest), contents[1]);
      continue;
    }
    ASSERT_TRUE(outcome.ok()) << outcome.error->chain();
    for (std::size_t k = 0; k < plan.size(); ++k)
      EXPECT_EQ(read_bytes(plan[k].dest), contents[k]) << plan[k].file.path;
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().done, total);
    // Every file reports, the assembly at least at its end.
    EXPECT_EQ(phases.size(), plan.size());
    // The assembled file is number 2. Its last record is a download one: the chunks are checked as
    // they are put in place, and no verifying record follows.
    EXPECT_EQ(phases[2].back(), job::JobPhase::downloading);
    ASSERT_TRUE(phases.contains(1));
    EXPECT_EQ(phases[1].front(), job::JobPhase::downloading);
    EXPECT_NE(std::find(phases[1].begin(), phases[1].end(), job::JobPhase::decompressing),
              phases[1].end());
    EXPECT_EQ(phases[1].back(), job::JobPhase::verifying);
    // Numbers 3 and up are the small files. Each passes through download, two decoding records and
    // the check, even though they overlap with one another and with the large files.
    for (std::uint64_t k = 3; k <= plan.size(); ++k)
      EXPECT_EQ(downloads_as_one(phases[k]),
                (std::vector{job::JobPhase::downloading, job::JobPhase::decompressing,
                             job::JobPhase::decompressing, job::JobPhase::verifying}))
          << k;
  }
}
