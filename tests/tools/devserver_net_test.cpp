// The devserver's "net" area: the ICE servers given at start, answered to signed-in users only.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/devserver.h"

namespace {

// Each option value is one ICE server as JSON text, with "urls" as an array. The reply is compared
// as parsed JSON, so key order and spacing don't matter, but the servers must keep the order
// given.
TEST(DevServerNet, IceServersComeFromTheStartOptionsForSignedInUsers) {
  const nlohmann::json stun = {{"urls", {"stun:127.0.0.1:3478"}}};
  const nlohmann::json turn = {
      {"urls", {"turn:127.0.0.1:3478"}}, {"username", "halvo"}, {"credential", "segredo"}};
  halvotest::DevServerOptions options;
  options.extra_args = {"--ice-server", stun.dump(), "--ice-server", turn.dump()};
  halvotest::DevServer server(options);
  EXPECT_EQ(server.call("GET", "/api/net/ice-servers").status, 401);
  const std::string token = server.login("alice", "alice123");
  auto reply = server.call("GET", "/api/net/ice-servers", "", {"Authorization: Bearer " + token});
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(nlohmann::json::parse(reply.body), nlohmann::json::array({stun, turn}));

  // With no --ice-server option a signed-in user still gets 200-style JSON, an empty array.
  halvotest::DevServer plain;
  auto none = plain.call("GET", "/api/net/ice-servers", "",
                         {"Authorization: Bearer " + plain.login("bruno", "bruno123")});
  EXPECT_EQ(nlohmann::json::parse(none.body), nlohmann::json::array());
}

TEST(DevServerNet, MalformedIceServersAreRefusedAtStart) {
  // One broken rule per text: empty list, http scheme, urls as a plain string, numeric username,
  // array instead of object, cut-off JSON. Any of them must make the constructor throw.
  for (const char* bad : {R"({"urls":[]})", R"({"urls":["http://x"]})", R"({"urls":"stun:x:1"})",
                          R"({"urls":["stun:x:1"],"username":5})", "[]", "{"}) {
    SCOPED_TRACE(bad);
    halvotest::DevServerOptions options;
    options.extra_args = {"--ice-server", bad};
    EXPECT_THROW(halvotest::DevServer{options}, std::runtime_error);
  }
}

}  // namespace
