#pragma once

// Key agreement and sealed datagrams of a peer-to-peer session.
//
// Each side makes a fresh X25519 key for the session and sends its public key in the offer or
// the answer. HKDF-SHA256 over the shared secret (salt: the session id; info: "halvolauncher p2p
// v1", a zero byte, the host's user id, a zero byte, the joiner's user id) gives one AES-256-GCM
// key and one 4-byte nonce prefix per direction. A sealed datagram is an 8-byte big-endian
// counter (per direction, from 0), then the ciphertext and the 16-byte tag; the nonce is the
// direction's prefix followed by the counter and the additional data is the counter. The opener
// refuses a datagram that fails authentication, repeats a counter or is older than the last
// 1,024 counters.
//
// Keys and secrets live only in these objects (wiped when they go) and never reach a log line.
// One object is used by one thread at a time.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace halvolauncher::core::p2p {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kPublicKeyBytes = 32;
inline constexpr std::size_t kCounterBytes = 8;
inline constexpr std::size_t kTagBytes = 16;
inline constexpr std::size_t kSealOverhead = kCounterBytes + kTagBytes;
inline constexpr std::size_t kReplayWindow = 1024;
inline constexpr std::string_view kKdfLabel = "halvolauncher p2p v1";

using SharedSecret = std::array<std::uint8_t, 32>;

// A session's own X25519 key.
class KeyPair {
 public:
  static base::Result<KeyPair> generate();
  KeyPair(const KeyPair&) = delete;
  KeyPair& operator=(const KeyPair&) = delete;
  KeyPair(KeyPair&&) noexcept;
  KeyPair& operator=(KeyPair&&) noexcept;
  ~KeyPair();

  // The public key as standard base64 of 32 bytes (the signals' `key`).
  std::string public_key_base64() const;
  // The shared secret with the peer's public key (base64 of 32 bytes); an error for a key of
  // another length and for an all-zero secret (a low-order peer key).
  base::Result<SharedSecret> agree(std::string_view peer_public_base64) const;

 private:
  KeyPair() = default;
  std::array<std::uint8_t, 32> private_key_{};
  std::array<std::uint8_t, kPublicKeyBytes> public_key_{};
};

struct DirectionKey {
  std::array<std::uint8_t, 32> key{};
  std::array<std::uint8_t, 4> nonce_prefix{};
};

struct SessionKeys {
  DirectionKey host_to_joiner;
  DirectionKey joiner_to_host;
};

// The 72 bytes of HKDF-SHA256 split into the two directions' keys and nonce prefixes.
base::Result<SessionKeys> derive_keys(const SharedSecret& secret, std::string_view session_id,
                                      std::string_view host_user_id,
                                      std::string_view joiner_user_id);

struct CipherState;

// Seals one direction's datagrams.
class Sealer {
 public:
  explicit Sealer(const DirectionKey& key);
  Sealer(Sealer&&) noexcept;
  Sealer& operator=(Sealer&&) noexcept;
  ~Sealer();
  // The sealed form of `plain`; an error when the cipher fails or the counter is used up.
  base::Result<Bytes> seal(std::span<const std::uint8_t> plain);
  // The same into `out` (resized; its storage is reused from one datagram to the next).
  base::Result<void> seal(std::span<const std::uint8_t> plain, Bytes& out);
  std::uint64_t next_counter() const { return next_; }

 private:
  std::unique_ptr<CipherState> cipher_;
  std::uint64_t next_ = 0;
};

enum class OpenFault : std::uint8_t { too_short, forged, replayed, too_old };
std::string_view describe(OpenFault fault);

// Opens the peer's datagrams of one direction.
class Opener {
 public:
  explicit Opener(const DirectionKey& key);
  Opener(Opener&&) noexcept;
  Opener& operator=(Opener&&) noexcept;
  ~Opener();
  // The datagram inside `sealed`; the window moves only for an authentic datagram.
  std::expected<Bytes, OpenFault> open(std::span<const std::uint8_t> sealed);
  // The same into `plain` (resized; its storage is reused from one datagram to the next).
  std::expected<void, OpenFault> open(std::span<const std::uint8_t> sealed, Bytes& plain);

 private:
  std::unique_ptr<CipherState> cipher_;
  bool any_ = false;
  std::uint64_t highest_ = 0;
  std::bitset<kReplayWindow> seen_;  // bit i: counter highest_ - i was accepted
};

}  // namespace halvolauncher::core::p2p
