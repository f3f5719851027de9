// Key agreement and sealed datagrams: both sides derive the same keys, every datagram opens
// byte-exact in its own direction only, and tampered, replayed, too old or foreign datagrams
// are refused without moving the replay window.
#include "core/p2p/seal.h"

#include <gtest/gtest.h>

#include "base/encoding.h"

using namespace halvolauncher::core;
using namespace halvolauncher::base;
using namespace halvolauncher::core::p2p;

namespace {

constexpr const char* kSession = "0123456789abcdef0123456789abcdef";
constexpr const char* kHost = "host-user";
constexpr const char* kJoiner = "joiner-user";

struct Pair {
  SessionKeys host;
  SessionKeys joiner;
};

Pair agreed_keys(std::string_view session = kSession) {
  auto host_key = KeyPair::generate();
  auto joiner_key = KeyPair::generate();
  EXPECT_TRUE(host_key && joiner_key);
  auto host_secret = host_key->agree(joiner_key->public_key_base64());
  auto joiner_secret = joiner_key->agree(host_key->public_key_base64());
  EXPECT_TRUE(host_secret && joiner_secret);
  EXPECT_EQ(*host_secret, *joiner_secret);
  auto host = derive_keys(*host_secret, session, kHost, kJoiner);
  auto joiner = derive_keys(*joiner_secret, session, kHost, kJoiner);
  EXPECT_TRUE(host && joiner);
  return {*host, *joiner};
}

Bytes bytes_of(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
  return b;
}

TEST(Seal, PublicKeysAreBase64Of32BytesAndFreshPerSession) {
  auto a = KeyPair::generate();
  auto b = KeyPair::generate();
  ASSERT_TRUE(a && b);
  auto decoded = encoding::base64_decode(a->public_key_base64());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->size(), 32u);
  EXPECT_NE(a->public_key_base64(), b->public_key_base64());
}

TEST(Seal, BadPeerKeysAreRefused) {
  auto own = KeyPair::generate();
  ASSERT_TRUE(own);
  const Bytes zero(32, 0);
  const Bytes short_key(31, 9);
  for (const std::string& peer : {std::string("not base64!"), encoding::base64_encode(short_key),
                                  encoding::base64_encode(bytes_of(33, 1)),
                                  // The all-zero point gives an all-zero secret.
                                  encoding::base64_encode(zero)}) {
    SCOPED_TRACE(peer);
    EXPECT_FALSE(own->agree(peer));
  }
}

TEST(Seal, KeysAreBoundToTheSessionAndBothUsers) {
  auto a = KeyPair::generate();
  auto b = KeyPair::generate();
  ASSERT_TRUE(a && b);
  auto secret = a->agree(b->public_key_base64());
  ASSERT_TRUE(secret);
  auto base = derive_keys(*secret, kSession, kHost, kJoiner);
  ASSERT_TRUE(base);
  EXPECT_NE(base->host_to_joiner.key, base->joiner_to_host.key);
  struct Case {
    const char* session;
    const char* host;
    const char* joiner;
  } cases[] = {{"ffffffffffffffffffffffffffffffff", kHost, kJoiner},
               {kSession, kJoiner, kHost},
               {kSession, "host-use", "rjoiner-user"},
               {kSession, kHost, "someone-else"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.session) + " " + c.host + " " + c.joiner);
    auto other = derive_keys(*secret, c.session, c.host, c.joiner);
    ASSERT_TRUE(other);
    EXPECT_NE(other->host_to_joiner.key, base->host_to_joiner.key);
    EXPECT_NE(other->joiner_to_host.key, base->joiner_to_host.key);
  }
}

TEST(Seal, DatagramsOpenByteExactInTheirOwnDirection) {
  auto keys = agreed_keys();
  Sealer to_joiner(keys.host.host_to_joiner);
  Opener at_joiner(keys.joiner.host_to_joiner);
  Sealer to_host(keys.joiner.joiner_to_host);
  Opener at_host(keys.host.joiner_to_host);
  for (std::size_t size : {0u, 1u, 15u, 16u, 17u, 1200u, 1400u}) {
    SCOPED_TRACE(size);
    const Bytes plain = bytes_of(size, static_cast<std::uint8_t>(size));
    auto sealed = to_joiner.seal(plain);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->size(), size + kSealOverhead);
    auto opened = at_joiner.open(*sealed);
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, plain);
    // The other direction's opener does not accept it.
    EXPECT_EQ(at_host.open(*sealed).error(), OpenFault::forged);
    auto back = to_host.seal(plain);
    ASSERT_TRUE(back);
    EXPECT_EQ(at_host.open(*back).value(), plain);
  }
}

// The relay seals and opens into buffers it keeps: each datagram, longer or shorter than the one
// before, comes out whole, and the other forms read what the buffer forms wrote.
TEST(Seal, ReusedBuffersHoldEachDatagramWhole) {
  auto keys = agreed_keys();
  Sealer sealer(keys.host.host_to_joiner);
  Opener opener(keys.joiner.host_to_joiner);
  Opener other(keys.joiner.host_to_joiner);
  Bytes sealed;
  Bytes plain;
  for (std::size_t size : {1400u, 1u, 600u, 0u, 1200u}) {
    SCOPED_TRACE(size);
    const Bytes d = bytes_of(size, static_cast<std::uint8_t>(size + 3));
    ASSERT_TRUE(sealer.seal(d, sealed));
    EXPECT_EQ(sealed.size(), size + kSealOverhead);
    ASSERT_TRUE(opener.open(sealed, plain));
    EXPECT_EQ(plain, d);
    EXPECT_EQ(other.open(sealed).value(), d);
    // Opened once, the same datagram is refused as a repeat, with the buffer form too.
    EXPECT_EQ(opener.open(sealed, plain).error(), OpenFault::replayed);
  }
}

TEST(Seal, CountersStartAtZeroBigEndianAndNeverRepeat) {
  auto keys = agreed_keys();
  Sealer sealer(keys.host.host_to_joiner);
  auto first = sealer.seal(bytes_of(4, 1));
  auto second = sealer.seal(bytes_of(4, 1));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(Bytes(first->begin(), first->begin() + 8), Bytes(8, 0));
  EXPECT_EQ(Bytes(second->begin(), second->begin() + 8), (Bytes{0, 0, 0, 0, 0, 0, 0, 1}));
  // The same datagram seals differently under the next counter.
  EXPECT_NE(Bytes(first->begin() + 8, first->end()), Bytes(second->begin() + 8, second->end()));
}

TEST(Seal, TamperedDatagramsAreRefused) {
  auto keys = agreed_keys();
  Sealer sealer(keys.host.host_to_joiner);
  Opener opener(keys.joiner.host_to_joiner);
  auto sealed = sealer.seal(bytes_of(64, 3));
  ASSERT_TRUE(sealed);
  // A flipped bit in the counter, the ciphertext and the tag; and a cut datagram.
  for (std::size_t at : {std::size_t{7}, std::size_t{8}, std::size_t{40}, sealed->size() - 1}) {
    SCOPED_TRACE(at);
    Bytes bad = *sealed;
    bad[at] ^= 0x01;
    EXPECT_EQ(opener.open(bad).error(), OpenFault::forged);
  }
  EXPECT_EQ(opener.open(std::span(*sealed).first(kSealOverhead - 1)).error(), OpenFault::too_short);
  Bytes cut(sealed->begin(), sealed->end() - 1);
  EXPECT_EQ(opener.open(cut).error(), OpenFault::forged);
  // None of that moved the window: the real datagram still opens.
  EXPECT_TRUE(opener.open(*sealed));
}

TEST(Seal, TheReplayWindowAcceptsLateDatagramsOnce) {
  auto keys = agreed_keys();
  Sealer sealer(keys.host.host_to_joiner);
  Opener opener(keys.joiner.host_to_joiner);
  std::vector<Bytes> sealed;
  for (int i = 0; i < 1100; ++i) sealed.push_back(*sealer.seal(bytes_of(8, 0)));
  ASSERT_TRUE(opener.open(sealed[5]));
  EXPECT_EQ(opener.open(sealed[5]).error(), OpenFault::replayed);
  // Earlier counters within the window arrive late and open once.
  ASSERT_TRUE(opener.open(sealed[2]));
  EXPECT_EQ(opener.open(sealed[2]).error(), OpenFault::replayed);
  ASSERT_TRUE(opener.open(sealed[1029]));
  // 1029 - 5 = 1024: counter 5 is now outside the window, 6 is its oldest member.
  EXPECT_EQ(opener.open(sealed[5]).error(), OpenFault::too_old);
  EXPECT_EQ(opener.open(sealed[4]).error(), OpenFault::too_old);
  EXPECT_TRUE(opener.open(sealed[6]));
  EXPECT_EQ(opener.open(sealed[6]).error(), OpenFault::replayed);
  ASSERT_TRUE(opener.open(sealed[1099]));
  EXPECT_EQ(opener.open(sealed[1029]).error(), OpenFault::replayed);
}

}  // namespace
