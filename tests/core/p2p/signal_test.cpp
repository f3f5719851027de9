// The signalling messages and ICE server records on the wire.
#include "core/p2p/signal.h"

#include <gtest/gtest.h>

using namespace halvolauncher::core::p2p;
using nlohmann::json;

namespace {

// Both directions are checked against the same literal JSON, so renaming a key in the writer and
// the reader together still fails here, which a plain round trip would let through.
TEST(Signal, EveryKindRoundTripsWithItsTag) {
  struct Case {
    Signal signal;
    json payload;
  } cases[] = {
      {signal::Offer{"nebula-drift", "uf", "pw", "a2V5"},
       {{"type", "offer"},
        {"game_id", "nebula-drift"},
        {"ufrag", "uf"},
        {"pwd", "pw"},
        {"key", "a2V5"}}},
      {signal::Answer{"uf", "pw", "a2V5"},
       {{"type", "answer"}, {"ufrag", "uf"}, {"pwd", "pw"}, {"key", "a2V5"}}},
      {signal::Candidate{"a=candidate:1 1 UDP 2013266431 127.0.0.1 40000 typ host"},
       {{"type", "candidate"},
        {"candidate", "a=candidate:1 1 UDP 2013266431 127.0.0.1 40000 typ host"}}},
      {signal::Reject{"o mundo está cheio"},
       {{"type", "reject"}, {"reason", "o mundo está cheio"}}},
      {signal::Bye{}, {{"type", "bye"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload.dump());
    // Whole objects are compared, so an extra key fails as well as a missing one: Bye has to write
    // its type and nothing else.
    EXPECT_EQ(write_signal(c.signal), c.payload);
    auto read = read_signal(c.payload);
    ASSERT_TRUE(read) << read.error().chain();
    EXPECT_EQ(*read, c.signal);
  }
}

TEST(Signal, PayloadsThatDoNotReadAreRefused) {
  // The cases run from values that are not objects, through a missing, unknown or non-string type,
  // to known types whose own field is absent (answer without key, reject without reason) or of the
  // wrong type (candidate 5).
  for (const json& bad :
       {json(nullptr), json("offer"), json::array(), json::object(), json{{"type", "hello"}},
        json{{"type", 1}}, json{{"type", "answer"}, {"ufrag", "u"}, {"pwd", "p"}},
        json{{"type", "candidate"}, {"candidate", 5}}, json{{"type", "reject"}}}) {
    SCOPED_TRACE(bad.dump());
    EXPECT_FALSE(read_signal(bad));
  }
  // Unknown keys are skipped.
  auto bye = read_signal(json{{"type", "bye"}, {"extra", {1, 2}}});
  ASSERT_TRUE(bye);
  EXPECT_TRUE(std::holds_alternative<signal::Bye>(*bye));
}

TEST(Signal, IceServersReadAndTheirAddressesParse) {
  auto servers = halvolauncher::base::json::read<std::vector<IceServer>>(
      R"([{"urls":["stun:127.0.0.1:3478"]},)"
      R"({"urls":["turn:relay.example:3478"],"username":"u","credential":"c"}])");
  ASSERT_TRUE(servers) << servers.error().chain();
  ASSERT_EQ(servers->size(), 2u);
  // The first record carries no username, which has to read as an empty optional and not fail the
  // whole list.
  EXPECT_FALSE((*servers)[0].username);
  EXPECT_EQ((*servers)[1].credential, std::optional<std::string>("c"));
  struct Case {
    const char* url;
    // An empty optional means the URL must be refused. Ports are tried on both sides of the upper
    // bound: 65535 parses, while 65536, 0 and the half-numeric 12a do not.
    std::optional<IceAddress> address;
  } cases[] = {{"stun:127.0.0.1:3478", IceAddress{false, "127.0.0.1", 3478}},
               {"turn:relay.example:65535", IceAddress{true, "relay.example", 65535}},
               {"turns:relay.example:5349", std::nullopt},
               {"stun:127.0.0.1", std::nullopt},
               {"stun::3478", std::nullopt},
               {"turn:host:0", std::nullopt},
               {"turn:host:65536", std::nullopt},
               {"turn:host:12a", std::nullopt},
               {"http://host:80", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(parse_ice_url(c.url), c.address);
  }
}

}  // namespace
