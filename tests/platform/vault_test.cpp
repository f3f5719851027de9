// The credential vault layer, run against each implementation: the session's real Secret Service
// (gnome-keyring inside ./test.sh) and the unavailable vault.
#include "platform/vault.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/keyring.h"
#include "support/temp_dir.h"

using halvolauncher::platform::make_secret_service_vault;
using halvolauncher::platform::make_unavailable_vault;
using halvolauncher::platform::Vault;

namespace {

using halvotest::VaultKind;

// Runs the same test bodies against each kind of vault. What differs is the expected outcome,
// which works() supplies: calls succeed on the Secret Service and return an error on the
// unavailable vault.
class VaultSuite : public ::testing::TestWithParam<VaultKind> {
 protected:
  void SetUp() override {
    // Only the real service depends on a keyring; the unavailable vault is tested without one.
    if (GetParam() == VaultKind::secret_service) HALVO_REQUIRE_KEYRING();
    vault_ = halvotest::make_vault(GetParam());
    // A fresh name keeps entries left by another run, or written by one at the same time, out of
    // this test.
    entry_ = halvotest::unique_name("session:vault-test");
  }
  void TearDown() override {
    // GoogleTest calls this even when SetUp stopped early, and then no vault exists. The result is
    // dropped because the entry may be gone already and the unavailable vault refuses the call
    // anyway.
    if (vault_) (void)vault_->remove(entry_);
  }
  bool works() const { return GetParam() == VaultKind::secret_service; }

  std::shared_ptr<Vault> vault_;
  std::string entry_;
};

TEST_P(VaultSuite, StoreReadReplaceRemove) {
  // The result has two layers: the outer one says whether the vault could be asked, the inner one
  // whether the entry exists. A missing entry is thus a success holding nullopt.
  auto missing = vault_->read(entry_);
  ASSERT_EQ(missing.has_value(), works());
  if (works()) {
    EXPECT_EQ(*missing, std::nullopt);
  }

  EXPECT_EQ(vault_->store(entry_, "first-token").has_value(), works());
  // Storing under an existing name replaces the value. The accented letters check that text beyond
  // ASCII comes back unchanged.
  EXPECT_EQ(vault_->store(entry_, "second-token çé").has_value(), works());
  auto read = vault_->read(entry_);
  ASSERT_EQ(read.has_value(), works());
  if (works()) {
    EXPECT_EQ(*read, std::optional<std::string>("second-token çé"));
  }

  EXPECT_EQ(vault_->remove(entry_).has_value(), works());
  if (works()) {
    EXPECT_EQ(vault_->read(entry_).value(), std::nullopt);
    // Removing what is not there is no error.
    EXPECT_TRUE(vault_->remove(entry_).has_value());
  }
}

TEST_P(VaultSuite, ErrorsNeverCarryTheSecret) {
  auto stored = vault_->store(entry_, "s3cr3t-value");
  // A store that succeeds has no error to inspect, so it is the failing kind that exercises this
  // check. The whole chain is searched, not just the outermost message.
  if (!stored) {
    EXPECT_EQ(stored.error().chain().find("s3cr3t"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Implementations, VaultSuite, HALVO_VAULT_KINDS,
                         halvotest::vault_kind_name);

TEST(SecretServiceVault, RefusesNamesItCannotStore) {
  auto vault = make_secret_service_vault();
  EXPECT_TRUE(vault->accepts("session:abc"));
  EXPECT_FALSE(vault->accepts(""));
  // The bytes 0xff and 0xfe never occur in UTF-8, so this name is not valid text.
  EXPECT_FALSE(vault->accepts("session:\xff\xfe"));
  // The explicit length of 11 counts the NUL: 9 bytes of "session:a", the NUL and "b". Without it
  // the string would end at the NUL and be an acceptable name.
  EXPECT_FALSE(vault->accepts(std::string("session:a\0b", 11)));
  // store refuses such a name itself, so a caller need not have asked accepts first.
  EXPECT_FALSE(vault->store("session:\xff", "x").has_value());
}

TEST(SecretServiceVault, EntriesCarryServiceAndEntryNameAttributes) {
  HALVO_REQUIRE_KEYRING();
  auto vault = make_secret_service_vault();
  std::string entry = halvotest::unique_name("session:attr-test");
  ASSERT_TRUE(vault->store(entry, "tok-attr").has_value());
  // Another program sees the item under service "halvolauncher" and the entry name.
  std::string command = "secret-tool lookup service halvolauncher username '" + entry + "'";
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
  }
  // secret-tool adds a newline only when it writes to a terminal, so through the pipe the bytes
  // match exactly. If the command could not be started, the output stays empty and this fails.
  EXPECT_EQ(out, "tok-attr");
  (void)vault->remove(entry);
}

TEST(SecretServiceVault, ServicesDoNotShareEntries) {
  HALVO_REQUIRE_KEYRING();
  auto ours = make_secret_service_vault();
  auto other = make_secret_service_vault(halvotest::unique_name("halvolauncher-other"));
  std::string entry = halvotest::unique_name("session:svc-test");
  ASSERT_TRUE(other->store(entry, "elsewhere").has_value());
  // The same entry name exists under the other service, so finding nothing here shows that the
  // service is part of the lookup.
  EXPECT_EQ(ours->read(entry).value(), std::nullopt);
  EXPECT_EQ(other->read(entry).value(), std::optional<std::string>("elsewhere"));
  (void)other->remove(entry);
}

TEST(SecretServiceVault, FailsAtOnceWithoutASessionBus) {
  // Both variables have to go: without the address GLib still looks for a socket named "bus" in
  // the runtime folder.
  halvotest::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
  halvotest::ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  auto vault = make_secret_service_vault();
  EXPECT_FALSE(vault->store("session:nobus", "x").has_value());
  EXPECT_FALSE(vault->read("session:nobus").has_value());
  EXPECT_FALSE(vault->remove("session:nobus").has_value());
}

// Runs in a child process (below), where libsecret has not connected yet, with the session bus
// address pointing at a socket that accepts and never answers, or at nothing at all.
TEST(VaultChild, GivesUpOnABusThatDoesNotAnswer) {
  // In an ordinary run of all tests the variable is not set and this test is skipped;
  // run_child_with_bus sets it.
  if (!std::getenv("HALVO_VAULT_CHILD")) GTEST_SKIP() << "runs only as a child of the test below";
  auto vault = make_secret_service_vault("halvolauncher", std::chrono::milliseconds(300));
  EXPECT_FALSE(vault->store("session:silent", "x").has_value());
  EXPECT_FALSE(vault->read("session:silent").has_value());
}

// Runs this same binary again for the one child test, on the given bus address. Returns the
// child's exit status, where 0 is a pass and 127 means the exec failed; -1 stands for a failed
// fork, -2 for a child killed after 30 seconds and -3 for one ended by a signal.
int run_child_with_bus(const std::string& address) {
  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e) {
    std::string_view kv(*e);
    // The old address is dropped so that the new one is the only entry of that name. GTEST_
    // settings, such as a filter, sharding or a report file, would otherwise act on the child too.
    if (kv.starts_with("DBUS_SESSION_BUS_ADDRESS=") || kv.starts_with("GTEST_")) continue;
    env_strings.emplace_back(kv);
  }
  env_strings.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
  env_strings.push_back("HALVO_VAULT_CHILD=1");
  // These pointers lead into env_strings, which must not change from here on. Everything is built
  // before the fork, so that the child does nothing but exec or exit, even if other threads held
  // locks at that moment.
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string filter = "--gtest_filter=VaultChild.GivesUpOnABusThatDoesNotAnswer";
  std::string self = "/proc/self/exe";
  char* argv[] = {self.data(), filter.data(), nullptr};

  pid_t pid = ::fork();
  if (pid == 0) {
    ::execve("/proc/self/exe", argv, envp.data());
    ::_exit(127);
  }
  if (pid < 0) return -1;
  // A hang would show as the child still running long after its 300 ms time-outs.
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int status = 0;
  // With WNOHANG, waitpid returns 0 as long as the child runs, so the loop can watch the deadline
  // between its 20 ms sleeps.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > give_up) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

TEST(SecretServiceVault, SilentBusTimesOut) {
  halvotest::TempDir dir;
  std::string path = (dir.path() / "silent-bus").string();
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Strictly less leaves room for the closing NUL, which the zeroed address already holds.
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  std::copy(path.begin(), path.end(), addr.sun_path);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // Nothing ever calls accept. The kernel still completes connections into the backlog, so the
  // client connects and then waits for an answer until its own time-out ends the call.
  ASSERT_EQ(::listen(fd, 8), 0);
  EXPECT_EQ(run_child_with_bus("unix:path=" + path), 0);
  ::close(fd);
}

TEST(SecretServiceVault, MissingBusSocketFails) {
  halvotest::TempDir dir;
  // The folder exists but the socket does not, so here connecting itself fails instead of a reply
  // staying out.
  EXPECT_EQ(run_child_with_bus("unix:path=" + (dir.path() / "no-such-bus").string()), 0);
}

}  // namespace
