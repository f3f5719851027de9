// End-to-end install of a ~2 GiB release (encrypted, compressed) from the devserver on loopback
// against fetching the same objects with curl to disk in the same run; and the install's peak
// memory (VmHWM of this process, reset before the install).
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>

#include "bench_data.h"
#include "bench_support.h"
#include "core/content/manifest.h"
#include "core/content_api.h"
#include "core/content_crypto/digest.h"
#include "core/downloader/engine.h"
#include "core/downloader/verify.h"
#include "core/encoding.h"
#include "core/installer/staging.h"
#include "core/runtime.h"
#include "platform/memory.h"
#include "support/devserver.h"
#include "support/temp_dir.h"

using namespace halvolauncher::core;
namespace fs = std::filesystem;
namespace dl = halvolauncher::core::downloader;
namespace content = halvolauncher::core::content;

namespace {

struct Env {
  halvotest::TempDir dir;
  std::unique_ptr<halvotest::DevServer> server;
  std::string token;
  content::GameManifest manifest;
  content_crypto::ContentKey key{};
  std::uint64_t bytes = 0;  // transfer bytes of the whole release
  double install_seconds = 0, curl_seconds = 0;
  std::uint64_t peak_kib = 0;
};

Env& env() {
  static Env e;
  return e;
}

std::uint64_t vm_hwm_kib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6));
  return 0;
}

void setup() {
  auto& e = env();
  fs::copy(halvotest::demo_data_dir(), e.dir / "data", fs::copy_options::recursive);
  fs::create_directories(e.dir / "data/content");
  std::ofstream(e.dir / "data/content/games.json")
      << R"([{"id": "demo", "name": "Demo", "description": "benchmark", "release": ")"
      << halvobench::release_dir().string() << R"(", "key_version": "v1", "content_key_file": ")"
      << (halvobench::dev_keys() / "content-v1.key").string() << R"("}])";
  halvotest::DevServerOptions o;
  o.data_dir = e.dir / "data";
  e.server = std::make_unique<halvotest::DevServer>(o);
  e.token = e.server->login("alice", "alice123");
  auto bytes = byte_io::read_whole_file(halvobench::release_dir() / "manifest.json");
  auto sig = byte_io::read_whole_file(halvobench::release_dir() / "manifest.json.sig");
  e.manifest =
      *content::parse_verified_manifest("demo", "linux", std::string(bytes->begin(), bytes->end()),
                                        std::string(sig->begin(), sig->end()));
  std::ifstream k(halvobench::dev_keys() / "content-v1.key");
  std::string hex;
  k >> hex;
  auto raw = encoding::from_hex(hex);
  std::copy(raw->begin(), raw->end(), e.key.begin());
}

std::shared_ptr<content_api::UrlSigner> signer_for(const std::vector<dl::PlannedFile>& plan) {
  std::vector<std::string> paths;
  for (const auto& p : plan)
    for (auto& o : dl::object_paths(p)) paths.push_back(o);
  return std::make_shared<content_api::UrlSigner>(
      content_api::ContentApiClient(env().server->base_url(), env().token), "demo", "linux", paths);
}

void Install(benchmark::State& state) {
  auto& e = env();
  halvolauncher::core::runtime::Runtime rt;  // the launcher's, running before any download
  for (auto _ : state) {
    auto game = e.dir / "games/demo", staging = e.dir / "downloading/demo";
    fs::remove_all(game);
    fs::remove_all(staging);
    std::ofstream("/proc/self/clear_refs") << "5";  // restart the peak-memory count
    auto start = std::chrono::steady_clock::now();
    auto lap = [last = std::chrono::steady_clock::now()](const char* what) mutable {
      auto now = std::chrono::steady_clock::now();
      std::printf("  step %s: %.2f s\n", what, std::chrono::duration<double>(now - last).count());
      last = now;
    };
    auto report = dl::verify_local_files(e.manifest, game, false);
    lap("plan");
    e.bytes = report.bytes_to_fetch;
    auto plan = dl::stage_plan(std::move(report.planned), staging, game);
    dl::Downloader d(rt);
    dl::DownloadSource src{std::nullopt, signer_for(*plan), e.key};
    // Time per kind of file, from the first record of a file to the first of the next.
    std::map<std::string, double> per_kind;
    std::uint64_t current = 0;
    std::string kind;
    auto mark = std::chrono::steady_clock::now();
    auto note = [&](const halvolauncher::core::job::JobProgress& p) {
      if (p.detail.file_index == current) return;
      auto now = std::chrono::steady_clock::now();
      if (current)
        per_kind[kind] += std::chrono::duration<double>(now - mark).count();
      else
        per_kind["(before the first record)"] += std::chrono::duration<double>(now - mark).count();
      mark = now;
      current = p.detail.file_index;
      kind = p.detail.file_name.starts_with("small/") ? "small files" : p.detail.file_name;
    };
    auto s = dl::download_files(d, {}, src, *plan, e.bytes, note).status();
    if (current)
      per_kind[kind] +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - mark).count();
    for (const auto& [k, v] : per_kind) std::printf("  %s: %.2f s\n", k.c_str(), v);
    if (!s) {
      state.SkipWithError(s.error().chain().c_str());
      return;
    }
    lap("download");
    if (!installer::commit_staging(staging, game, e.manifest)) state.SkipWithError("commit failed");
    lap("commit");
    e.install_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    e.peak_kib = vm_hwm_kib();
    fs::remove_all(game);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(e.bytes));
}

void CurlToDisk(benchmark::State& state) {
  auto& e = env();
  auto plan = dl::verify_local_files(e.manifest, e.dir / "none", false).planned;
  auto signer = signer_for(plan);
  auto out = e.dir / "curl";
  std::ostringstream cfg;
  std::size_t n = 0;
  for (const auto& p : plan)
    for (const auto& o : dl::object_paths(p)) {
      cfg << "url = \"" << *signer->sign(o) << "\"\noutput = \""
          << (out / std::to_string(n++)).string() << "\"\n";
    }
  std::ofstream(e.dir / "curl.cfg") << cfg.str();
  for (auto _ : state) {
    fs::remove_all(out);
    fs::create_directories(out);
    auto start = std::chrono::steady_clock::now();
    std::string cmd = "curl -s -f -K '" + (e.dir / "curl.cfg").string() + "'";
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("curl failed");
    e.curl_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fs::remove_all(out);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(e.bytes));
}

BENCHMARK(Install)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2)->UseRealTime();
BENCHMARK(CurlToDisk)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The allocator settings of the launcher's own main.
  halvolauncher::platform::memory::tune_for_large_buffers();
  if (!halvobench::ensure_release()) return 2;
  setup();
  auto t = halvobench::run_all(argc, argv);
  (void)t;
  auto& e = env();
  double ours = e.bytes / e.install_seconds / 1e6, curl = e.bytes / e.curl_seconds / 1e6;
  std::printf(
      "release: %.0f MiB to transfer; install %.2f s (%.0f MB/s), curl %.2f s (%.0f MB/s)\n",
      e.bytes / 1048576.0, e.install_seconds, ours, e.curl_seconds, curl);
  std::printf("install peak memory: %.0f MiB (target <= 300)\n", e.peak_kib / 1024.0);
  int mem = e.peak_kib / 1024.0 <= 300 ? 0 : 1;
  return halvobench::report_ratio("install_e2e", ours / curl, ">=", 0.8) | mem;
}
