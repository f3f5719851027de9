// End-to-end install of a ~2 GiB release (encrypted, compressed) with the launcher's engine: the
// devserver signs in, hands out the manifest and the key and points its presigned URLs at a
// private nginx on 127.0.0.1 that serves the release folder (--content-base). The floor of each
// round is the slower of two references, since no install ends before either: curl --parallel
// --parallel-max 8 fetching the same objects to disk from nginx (the transfer), and SHA-256 over
// as many bytes as the largest file holds on one thread (its hash, one stream that starts with
// the file's first bytes and ends after its last). The install and the references alternate, the
// order swapped every round, curl from the devserver's own /store/ after them (only printed); the
// figure is the median over the rounds of the floor's time over the install's time in the same
// round. The install's peak memory is
// the highest VmHWM of this process over the installs (reset before each); its CPU time is that
// of this process (user + system) over each install, per GiB of the installed files, a figure
// the machine's load moves far less than the time.
//
//   install_bench [--rounds N]      (default 5; --benchmark_* options are ignored)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <sys/resource.h>
#include <time.h>

#include "base/encoding.h"
#include "bench_data.h"
#include "bench_support.h"
#include "core/content/manifest.h"
#include "core/content_api.h"
#include "core/content_crypto/digest.h"
#include "core/downloader/decode.h"
#include "core/downloader/engine.h"
#include "core/downloader/verify.h"
#include "core/installer/staging.h"
#include "core/runtime.h"
#include "platform/memory.h"
#include "support/devserver.h"
#include "support/nginx.h"
#include "support/temp_dir.h"

using namespace halvolauncher::core;
using namespace halvolauncher::base;
namespace fs = std::filesystem;
namespace dl = halvolauncher::core::downloader;
namespace content = halvolauncher::core::content;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCurlParallel = 8;  // the transfer floor's transfers in flight
// floor time / install time, median of the rounds. The floor's two references are measured in the
// same round, beside the install, in wall time: a busy machine slows them as it slows the
// install, so one target holds on every machine.
constexpr double kTarget = 0.9;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// User + system CPU seconds and minor page faults of this process so far (its threads, not its
// children).
struct Usage {
  double cpu = 0;
  long faults = 0;
};
Usage usage() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto secs = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return {secs(u.ru_utime) + secs(u.ru_stime), u.ru_minflt};
}

std::uint64_t vm_hwm_kib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6));
  return 0;
}

struct Bench {
  halvotest::TempDir dir;
  std::unique_ptr<halvotest::Nginx> nginx;
  std::unique_ptr<halvotest::DevServer> cdn_server;    // presigned URLs on nginx
  std::unique_ptr<halvotest::DevServer> store_server;  // presigned URLs on its own /store/
  std::string cdn_token, store_token;
  content::GameManifest manifest;
  content_crypto::ContentKey key{};
  std::vector<std::string> objects;          // every object of the release, in plan order
  std::uint64_t bytes = 0;                   // transfer bytes of the whole release
  std::size_t connections = 0;               // the engine's fetches in flight
  std::uint64_t installed = 0;               // bytes of the installed files
  std::vector<double> cpu_per_gib;           // each install's CPU seconds per installed GiB
  halvolauncher::core::runtime::Runtime rt;  // the launcher's, running before any download

  Bench() {
    fs::copy(halvotest::demo_data_dir(), dir / "data", fs::copy_options::recursive);
    halvotest::write_file(
        dir / "data/content/games.json",
        R"([{"id": "demo", "name": "Demo", "description": "benchmark", "release": ")" +
            halvobench::release_dir().string() +
            R"(", "key_version": "v1", "content_key_file": ")" +
            (halvobench::dev_keys() / "content-v1.key").string() + R"("}])");
    nginx = std::make_unique<halvotest::Nginx>(
        halvotest::NginxOptions{halvobench::release_dir(), /*workers=*/4});
    halvotest::DevServerOptions o;
    o.data_dir = dir / "data";
    store_server = std::make_unique<halvotest::DevServer>(o);
    o.extra_args = {"--content-base", nginx->base_url()};
    cdn_server = std::make_unique<halvotest::DevServer>(o);
    cdn_token = cdn_server->login("alice", "alice123");
    store_token = store_server->login("alice", "alice123");

    content_api::ContentApiClient client(cdn_server->base_url(), cdn_token);
    auto urls = content_api::get_json(client, "/api/content/demo/linux/manifest");
    auto loc = json::read<content_api::ManifestUrls>(*urls->body);
    auto bytes_of = content_api::fetch_bytes(client, loc->manifest_url);
    auto sig = content_api::fetch_bytes(client, loc->signature_url);
    auto m = content::parse_verified_manifest("demo", "linux", **bytes_of, *sig);
    if (!m) throw std::runtime_error(m.error().chain());
    manifest = std::move(*m);
    auto k = json::read<content_api::KeyResponse>(
        *content_api::get_json(client, "/api/content/demo/keys/v1")->body);
    auto raw = encoding::base64_decode(k->key);
    std::copy(raw->begin(), raw->end(), key.begin());

    auto plan = dl::verify_local_files(manifest, dir / "none", false);
    bytes = plan.bytes_to_fetch;
    for (const auto& f : manifest.files) installed += f.size;
    for (const auto& p : plan.planned)
      for (auto& path : dl::object_paths(p)) objects.push_back(path);
    connections = std::max<std::size_t>(dl::Downloader(rt).chunk_fetches, 1);
  }

  std::shared_ptr<content_api::UrlSigner> signer(const halvotest::DevServer& server,
                                                 const std::string& token) const {
    return std::make_shared<content_api::UrlSigner>(
        content_api::ContentApiClient(server.base_url(), token), "demo", "linux", objects);
  }

  // The engine's install from nothing, signing included; the seconds, or an error.
  Result<double> install(std::uint64_t& peak_kib) {
    auto game = dir / "games/demo", staging = dir / "downloading/demo";
    fs::remove_all(game);
    fs::remove_all(staging);
    std::ofstream("/proc/self/clear_refs") << "5";  // restart the peak-memory count
    auto start = Clock::now();
    const Usage used_before = usage();
    auto report = dl::verify_local_files(manifest, game, false);
    auto plan = dl::stage_plan(std::move(report.planned), staging, game);
    if (!plan) return std::unexpected(plan.error());
    dl::Downloader d(rt);
    dl::DownloadSource src{std::nullopt, signer(*cdn_server, cdn_token), key};
    // When each kind of file had its first and its last record, from the start: files of every
    // kind run side by side, so the last record of a kind tells which one the install waits for.
    std::map<std::string, std::pair<double, double>> per_kind;
    double big_body_end = 0;
    auto note = [&](const halvolauncher::core::job::JobProgress& p) {
      const std::string kind =
          p.detail.file_name.starts_with("small/") ? "small files" : p.detail.file_name;
      const double at = seconds_since(start);
      auto [it, first] = per_kind.try_emplace(kind.substr(0, kind.find(' ')), at, at);
      if (!first) it->second.second = at;
      // The large whole file's body ends with its last "downloading" record; its check and
      // decoding end with its "verifying" one.
      if (p.detail.file_name == "big.bin" &&
          p.phase == halvolauncher::core::job::JobPhase::downloading)
        big_body_end = at;
    };
    auto s = dl::download_files(d, {}, src, *plan, report.bytes_to_fetch, note).status();
    if (!s) return std::unexpected(s.error());
    const double engine_end = seconds_since(start);
    if (auto c = installer::commit_staging(staging, game, manifest); !c)
      return std::unexpected(c.error());
    double t = seconds_since(start);
    const Usage used_after = usage();
    const double cpu = used_after.cpu - used_before.cpu;
    cpu_per_gib.push_back(cpu / (installed / 1073741824.0));
    peak_kib = std::max(peak_kib, vm_hwm_kib());
    std::printf("    CPU time %.2f s (%.2f s per installed GiB), %ld minor page faults\n", cpu,
                cpu_per_gib.back(), used_after.faults - used_before.faults);
    for (const auto& [k, v] : per_kind)
      std::printf("    %s: records from %.2f s to %.2f s\n", k.c_str(), v.first, v.second);
    std::printf("    big.bin body received by %.2f s; engine done at %.2f s, commit %.2f s\n",
                big_body_end, engine_end, t - engine_end);
    fs::remove_all(game);
    return t;
  }

  // The largest file's sequential work on one pinned thread, its CPU time (best of `runs`): its
  // object decrypted, decompressed and the decoded bytes hashed, one step after the other (read
  // from the release folder in the page cache, nothing written); and SHA-256 alone over as many
  // bytes as the file holds. No install of that file can finish before its
  // decoded bytes are hashed, so the first is the floor of a one-thread file, the second that of
  // any file whose hash is one stream.
  struct Floor {
    std::string file;
    double sequential = 1e9, hash = 1e9;
  };
  Result<Floor> floor(int runs) const {
    const auto* big = &manifest.files.front();
    for (const auto& f : manifest.files)
      if (f.size > big->size) big = &f;
    const std::string remote = content::remote_object_path(*big);
    auto thread_cpu = [] {
      timespec ts{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
      return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
    };
    Floor out{big->path};
    halvobench::PinnedToOneCpu pinned;
    for (int i = 0; i < runs; ++i) {
      auto in = byte_io::FileReader::open(halvobench::release_dir() / remote);
      if (!in) return std::unexpected(in.error());
      auto length = (*in)->size();
      if (!length) return std::unexpected(length.error());
      double start = thread_cpu();
      auto d = dl::decode_stream(std::move(*in), *length, std::nullopt, key, remote,
                                 content::ends_with_zst(remote), big->size);
      if (!d) return std::unexpected(d.error());
      out.sequential = std::min(out.sequential, thread_cpu() - start);
      if (d->sha256 != big->sha256) return fail("floor: digest mismatch", big->path);
      // As many bytes as the file through SHA-256 from one buffer in memory, so that no read
      // counts: the rate does not depend on the bytes.
      std::vector<std::uint8_t> buf(16u << 20, 0x5a);
      start = thread_cpu();
      content_crypto::Sha256 sha;
      for (std::uint64_t done = 0; done < big->size; done += buf.size())
        sha.update(buf.data(),
                   static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), big->size - done)));
      (void)sha.finish();
      out.hash = std::min(out.hash, thread_cpu() - start);
    }
    return out;
  }

  // SHA-256 over as many bytes as the largest file holds, on this thread, from one buffer in
  // memory (no read counts; the rate does not depend on the bytes): its wall seconds.
  double largest_hash_seconds() const {
    std::uint64_t size = 0;
    for (const auto& f : manifest.files) size = std::max(size, f.size);
    std::vector<std::uint8_t> buf(16u << 20, 0x5a);
    const auto start = Clock::now();
    content_crypto::Sha256 sha;
    for (std::uint64_t done = 0; done < size; done += buf.size())
      sha.update(buf.data(),
                 static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), size - done)));
    (void)sha.finish();
    return seconds_since(start);
  }

  // curl --parallel fetching every object through `server`'s presigned URLs to disk.
  Result<double> curl(const halvotest::DevServer& server, const std::string& token,
                      const std::string& name) {
    auto sign = signer(server, token);
    auto out = dir / ("curl-" + name);
    std::ostringstream cfg;
    for (std::size_t i = 0; i < objects.size(); ++i) {
      auto url = sign->sign(objects[i]);
      if (!url) return std::unexpected(url.error());
      cfg << "url = \"" << *url << "\"\noutput = \"" << (out / std::to_string(i)).string()
          << "\"\n";
    }
    auto cfg_file = dir / ("curl-" + name + ".cfg");
    halvotest::write_file(cfg_file, cfg.str());
    fs::remove_all(out);
    fs::create_directories(out);
    std::string cmd = "curl -s --no-progress-meter -f --parallel --parallel-max " +
                      std::to_string(kCurlParallel) + " -K '" + cfg_file.string() + "'";
    auto start = Clock::now();
    int rc = std::system(cmd.c_str());
    double t = seconds_since(start);
    fs::remove_all(out);
    if (rc != 0) return fail("curl failed", name + ": exit status " + std::to_string(rc));
    return t;
  }
};

std::string list(const std::vector<double>& runs) {
  std::string s;
  for (double r : runs) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%.2f", s.empty() ? "" : " ", r);
    s += text;
  }
  return s;
}

// The rounds and the report; the exit status says whether both targets were met.
int run(int rounds) {
  Bench b;
  const double load_before = halvobench::load_average();
  const std::string curl_name = "curl --parallel --parallel-max " + std::to_string(kCurlParallel);
  std::printf("release: %.0f MiB to transfer in %zu objects; the engine's connections %zu\n",
              b.bytes / 1048576.0, b.objects.size(), b.connections);
  std::vector<double> from_devserver, ratios, transfers, hashes;
  std::uint64_t peak_kib = 0;
  bool failed = false;
  // Install and curl from nginx alternate (install first in odd rounds, curl first in even ones);
  // the devserver's curl runs after each pair and is only printed.
  auto a = halvobench::alternate(
      rounds,
      [&] {
        auto t = b.install(peak_kib);
        if (!t) {
          std::printf("failed: %s\n", t.error().chain().c_str());
          failed = true;
          return 1e9;
        }
        return *t;
      },
      [&] {
        auto n = b.curl(*b.cdn_server, b.cdn_token, "nginx");
        if (!n) {
          std::printf("failed: %s\n", n.error().chain().c_str());
          failed = true;
          return 1e-9;
        }
        transfers.push_back(*n);
        hashes.push_back(b.largest_hash_seconds());
        return std::max(transfers.back(), hashes.back());
      });
  for (std::size_t r = 0; r < a.subject.size() && !failed; ++r) {
    auto d = b.curl(*b.store_server, b.store_token, "devserver");
    if (!d) {
      std::printf("failed: %s\n", d.error().chain().c_str());
      return 2;
    }
    from_devserver.push_back(*d);
  }
  if (failed) return 2;
  for (std::size_t r = 0; r < a.subject.size(); ++r) {
    ratios.push_back(a.reference[r] / a.subject[r]);
    std::printf(
        "round %zu: install %.2f s, %s from nginx %.2f s, the largest file's SHA-256 %.2f s "
        "(%s first): floor %.2f s, %.3f\n",
        r + 1, a.subject[r], curl_name.c_str(), transfers[r], hashes[r],
        r % 2 ? "the floor" : "install", a.reference[r], ratios.back());
  }
  auto rate = [&](double s) { return b.bytes / s / 1e6; };
  const double install_median = halvobench::median(a.subject);
  const double nginx_median = halvobench::median(transfers);
  std::printf("install (engine, objects from nginx): median %.2f s (%.0f MB/s) of %s\n",
              install_median, rate(install_median), list(a.subject).c_str());
  std::printf("%s from nginx: median %.2f s (%.0f MB/s) of %s\n", curl_name.c_str(), nginx_median,
              rate(nginx_median), list(transfers).c_str());
  std::printf("the largest file's SHA-256 on one thread: median %.2f s of %s\n",
              halvobench::median(hashes), list(hashes).c_str());
  std::printf("floor (the slower of the two each round): median %.2f s of %s\n",
              halvobench::median(a.reference), list(a.reference).c_str());
  std::printf("install against curl from nginx alone: median ratio %.3f\n", [&] {
    std::vector<double> r;
    for (std::size_t i = 0; i < a.subject.size(); ++i) r.push_back(transfers[i] / a.subject[i]);
    return halvobench::median(r);
  }());
  std::printf("baseline %s from the devserver: median %.2f s (%.0f MB/s) of %s\n",
              curl_name.c_str(), halvobench::median(from_devserver),
              rate(halvobench::median(from_devserver)), list(from_devserver).c_str());
  std::printf("install against the devserver baseline: ratio %.3f\n",
              halvobench::median(from_devserver) / install_median);
  std::printf("install CPU time per installed GiB: median %.2f s of %s\n",
              halvobench::median(b.cpu_per_gib), list(b.cpu_per_gib).c_str());
  std::printf("install peak memory: %.0f MiB (target <= 200)\n", peak_kib / 1024.0);
  if (auto f = b.floor(2)) {
    std::printf(
        "pinned: %s's decrypt, decompress and SHA-256 one after the other on one thread "
        "%.2f s CPU (its SHA-256 alone %.2f s); curl from nginx median %.2f s: %.3f (%.3f "
        "against the SHA-256 alone)\n",
        f->file.c_str(), f->sequential, f->hash, nginx_median, nginx_median / f->sequential,
        nginx_median / f->hash);
  } else {
    std::printf("floor: %s\n", f.error().chain().c_str());
  }

  int mem = peak_kib / 1024.0 <= 200 ? 0 : 1;
  const double load = std::max(load_before, halvobench::load_average());
  std::printf("load average %.1f on %u CPUs\n", load,
              std::max(1u, std::thread::hardware_concurrency()));
  std::printf("install against the floor, median of the %zu rounds' ratios: %.3f\n", ratios.size(),
              halvobench::median(ratios));
  return halvobench::report_ratio("install", halvobench::median(ratios), ">=", kTarget) | mem;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++i]));
    else if (!a.starts_with("--benchmark_")) {
      std::fprintf(stderr, "usage: install_bench [--rounds N]\n");
      return 2;
    }
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // lines in order with curl's and the servers' output
  // The allocator settings of the launcher's own main.
  halvolauncher::platform::memory::tune_for_large_buffers();
  if (!halvobench::ensure_release()) return 2;
  try {
    return run(rounds);
  } catch (const std::exception& e) {
    std::printf("failed: %s\n", e.what());
    return 2;
  }
}
