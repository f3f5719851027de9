/*
 * Sets up and runs an encrypted datagram channel between two peers, using X25519, HKDF-SHA256 and
 * AES-256-GCM. KeyPair::agree() turns the peer's public key into a shared secret, derive_keys()
 * expands that into one key and nonce prefix per direction, and each DirectionKey then serves a
 * Sealer at the sending end and an Opener at the receiving end. The Sealer puts its counter in
 * front of each datagram. The Opener rebuilds the nonce from it and remembers recent counters, so
 * datagrams may arrive out of order but count once. Both change their state without a lock, so
 * calls on one object must not overlap.
 */
#include "core/p2p/seal.h"

#include <algorithm>
#include <utility>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include "base/encoding.h"

namespace halvolauncher::core::p2p {

namespace {

// Deleters for the OpenSSL handles, so that each early error return below still frees what was
// allocated.
struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

// OPENSSL_cleanse is used because a plain memset before an object dies may be optimised away.
template <std::size_t N>
void wipe(std::array<std::uint8_t, N>& bytes) {
  OPENSSL_cleanse(bytes.data(), bytes.size());
}

// Writes the counter as 8 big-endian bytes, lowest byte last: 258 becomes six zero bytes, then 01
// 02. get_counter() must mirror this order.
void put_counter(std::uint64_t counter, std::uint8_t* out) {
  for (int i = 7; i >= 0; --i) {
    out[i] = static_cast<std::uint8_t>(counter & 0xff);
    counter >>= 8;
  }
}

std::uint64_t get_counter(const std::uint8_t* in) {
  std::uint64_t counter = 0;
  for (int i = 0; i < 8; ++i) counter = (counter << 8) | in[i];
  return counter;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Keys.

base::Result<KeyPair> KeyPair::generate() {
  PkeyCtx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr));
  // Keygen allocates the key when given a null pointer; the Pkey below then takes ownership.
  EVP_PKEY* raw = nullptr;
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1)
    return std::unexpected(base::Error("cannot generate an X25519 key"));
  Pkey key(raw);
  KeyPair pair;
  // The lengths go in as buffer capacities and come back as bytes written, hence the check after
  // the calls.
  std::size_t priv_len = pair.private_key_.size();
  std::size_t pub_len = pair.public_key_.size();
  if (EVP_PKEY_get_raw_private_key(key.get(), pair.private_key_.data(), &priv_len) != 1 ||
      EVP_PKEY_get_raw_public_key(key.get(), pair.public_key_.data(), &pub_len) != 1 ||
      priv_len != 32 || pub_len != kPublicKeyBytes)
    return std::unexpected(base::Error("cannot read the X25519 key"));
  return pair;
}

// A move copies the arrays and then wipes the source's private half, so only one live object holds
// the key. The source keeps its public key but can no longer agree on anything useful.
KeyPair::KeyPair(KeyPair&& other) noexcept
    : private_key_(other.private_key_), public_key_(other.public_key_) {
  wipe(other.private_key_);
}

KeyPair& KeyPair::operator=(KeyPair&& other) noexcept {
  // Without this test a self-assignment would wipe the object's own private key.
  if (this != &other) {
    private_key_ = other.private_key_;
    public_key_ = other.public_key_;
    wipe(other.private_key_);
  }
  return *this;
}

KeyPair::~KeyPair() { wipe(private_key_); }

std::string KeyPair::public_key_base64() const {
  return base::encoding::base64_encode(public_key_);
}

// Fails on bad base64 or a wrong length before OpenSSL sees the peer's key. Both sides reach the
// same secret, each from its own private key and the other's public key.
base::Result<SharedSecret> KeyPair::agree(std::string_view peer_public_base64) const {
  auto peer = base::encoding::base64_decode(peer_public_base64);
  if (!peer || peer->size() != kPublicKeyBytes)
    return std::unexpected(base::Error("the peer's key is not 32 bytes of base64"));
  Pkey own(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, private_key_.data(),
                                        private_key_.size()));
  Pkey other(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peer->data(), peer->size()));
  if (!own || !other) return std::unexpected(base::Error("cannot load the X25519 keys"));
  PkeyCtx ctx(EVP_PKEY_CTX_new(own.get(), nullptr));
  SharedSecret secret{};
  std::size_t len = secret.size();
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 ||
      EVP_PKEY_derive_set_peer(ctx.get(), other.get()) != 1 ||
      EVP_PKEY_derive(ctx.get(), secret.data(), &len) != 1 || len != secret.size())
    return std::unexpected(base::Error("the X25519 agreement failed"));
  // A low-order peer point gives zero whatever the private key is, so such a result would not
  // depend on this side's key.
  if (std::all_of(secret.begin(), secret.end(), [](std::uint8_t b) { return b == 0; }))
    return std::unexpected(base::Error("the X25519 agreement gave an all-zero secret"));
  return secret;
}

// Both peers must pass the same session id and the two user ids in the same host, joiner order;
// any difference gives unrelated keys and every datagram fails to open.
base::Result<SessionKeys> derive_keys(const SharedSecret& secret, std::string_view session_id,
                                      std::string_view host_user_id,
                                      std::string_view joiner_user_id) {
  std::string info(kKdfLabel);
  // The zero bytes keep the fields apart: without them the ids "ab" and "c" would give the same
  // info as "a" and "bc".
  info.push_back('\0');
  info.append(host_user_id);
  info.push_back('\0');
  info.append(joiner_user_id);
  // 72 bytes are two 32-byte keys plus two 4-byte nonce prefixes. Offsets 0 and 64 serve host to
  // joiner, 32 and 68 joiner to host. Changing this layout on one side alone breaks the channel.
  std::array<std::uint8_t, 72> out{};
  std::size_t len = out.size();
  PkeyCtx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
  const auto* salt = reinterpret_cast<const unsigned char*>(session_id.data());
  const auto* info_bytes = reinterpret_cast<const unsigned char*>(info.data());
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_hkdf_md(ctx.get(), EVP_sha256()) != 1 ||
      EVP_PKEY_CTX_set1_hkdf_salt(ctx.get(), salt, static_cast<int>(session_id.size())) != 1 ||
      EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), secret.data(), static_cast<int>(secret.size())) != 1 ||
      EVP_PKEY_CTX_add1_hkdf_info(ctx.get(), info_bytes, static_cast<int>(info.size())) != 1 ||
      EVP_PKEY_derive(ctx.get(), out.data(), &len) != 1 || len != out.size()) {
    wipe(out);
    return std::unexpected(base::Error("HKDF-SHA256 failed"));
  }
  SessionKeys keys;
  auto at = out.begin();
  std::copy_n(at, 32, keys.host_to_joiner.key.begin());
  std::copy_n(at + 32, 32, keys.joiner_to_host.key.begin());
  std::copy_n(at + 64, 4, keys.host_to_joiner.nonce_prefix.begin());
  std::copy_n(at + 68, 4, keys.joiner_to_host.nonce_prefix.begin());
  wipe(out);
  return keys;
}

// ---------------------------------------------------------------------------------------------
// Sealing.

// One direction's AES-256-GCM context with its key loaded once; each datagram sets only its
// nonce.
struct CipherState {
  EVP_CIPHER_CTX* ctx = nullptr;
  std::array<std::uint8_t, 4> prefix{};
  bool ready = false;

  // The cipher and nonce length are set before the key. Any failure leaves ready false, which
  // seal() and open() test before they use ctx.
  CipherState(const DirectionKey& key, bool encrypt) : ctx(EVP_CIPHER_CTX_new()) {
    prefix = key.nonce_prefix;
    if (ctx == nullptr) return;
    const int ok = encrypt ? EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr)
                           : EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
    if (ok != 1 || EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) != 1) return;
    ready = (encrypt ? EVP_EncryptInit_ex(ctx, nullptr, nullptr, key.key.data(), nullptr)
                     : EVP_DecryptInit_ex(ctx, nullptr, nullptr, key.key.data(), nullptr)) == 1;
  }
  ~CipherState() { EVP_CIPHER_CTX_free(ctx); }
  // ctx is a raw owning pointer, so a copy would free it twice.
  CipherState(const CipherState&) = delete;
  CipherState& operator=(const CipherState&) = delete;

  // The 12-byte nonce is the 4-byte direction prefix followed by the 8 counter bytes exactly as
  // they stand in the datagram.
  std::array<std::uint8_t, 12> nonce(const std::uint8_t* counter) const {
    std::array<std::uint8_t, 12> n{};
    std::copy(prefix.begin(), prefix.end(), n.begin());
    std::copy_n(counter, kCounterBytes, n.begin() + 4);
    return n;
  }
};

Sealer::Sealer(const DirectionKey& key) : cipher_(std::make_unique<CipherState>(key, true)) {}
// Defaulted here, where CipherState is complete, as its deletion requires. A moved-from Sealer has
// no cipher and seal() reports it as not ready.
Sealer::Sealer(Sealer&&) noexcept = default;
Sealer& Sealer::operator=(Sealer&&) noexcept = default;
Sealer::~Sealer() = default;

base::Result<Bytes> Sealer::seal(std::span<const std::uint8_t> plain) {
  Bytes out;
  if (auto sealed = seal(plain, out); !sealed) return std::unexpected(sealed.error());
  return out;
}

// Output is counter, ciphertext, tag. `plain` must not point into `out`, which is resized and
// overwritten before the input is read.
base::Result<void> Sealer::seal(std::span<const std::uint8_t> plain, Bytes& out) {
  if (!cipher_ || !cipher_->ready)
    return std::unexpected(base::Error("the sealing cipher is not ready"));
  // The last counter is never used, so that no nonce can repeat under this key.
  if (next_ == UINT64_MAX) return std::unexpected(base::Error("the session's counter is used up"));
  out.resize(kCounterBytes + plain.size() + kTagBytes);
  put_counter(next_, out.data());
  const auto iv = cipher_->nonce(out.data());
  EVP_CIPHER_CTX* ctx = cipher_->ctx;
  int len = 0;
  int final_len = 0;
  // Passing only the nonce keeps the loaded key. The update with a null output feeds the counter
  // as authenticated but unencrypted data. GCM adds no padding, so the ciphertext is as long as
  // the plaintext.
  if (EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, iv.data()) != 1 ||
      EVP_EncryptUpdate(ctx, nullptr, &len, out.data(), kCounterBytes) != 1 ||
      EVP_EncryptUpdate(ctx, out.data() + kCounterBytes, &len, plain.data(),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx, out.data() + kCounterBytes + len, &final_len) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagBytes,
                          out.data() + kCounterBytes + plain.size()) != 1)
    return std::unexpected(base::Error("AES-256-GCM sealing failed"));
  ++next_;
  return {};
}

std::string_view describe(OpenFault fault) {
  switch (fault) {
    case OpenFault::too_short:
      return "too short";
    case OpenFault::forged:
      return "failed authentication";
    case OpenFault::replayed:
      return "repeated counter";
    case OpenFault::too_old:
      return "counter older than the replay window";
  }
  // Reached only by a value outside the enumerators.
  return "unknown";
}

Opener::Opener(const DirectionKey& key) : cipher_(std::make_unique<CipherState>(key, false)) {}
Opener::Opener(Opener&&) noexcept = default;
Opener& Opener::operator=(Opener&&) noexcept = default;
Opener::~Opener() = default;

std::expected<Bytes, OpenFault> Opener::open(std::span<const std::uint8_t> sealed) {
  Bytes plain;
  if (auto opened = open(sealed, plain); !opened) return std::unexpected(opened.error());
  return plain;
}

// `plain` is resized and written before the tag is checked, so its contents mean something only
// when this succeeds.
std::expected<void, OpenFault> Opener::open(std::span<const std::uint8_t> sealed, Bytes& plain) {
  if (sealed.size() < kSealOverhead) return std::unexpected(OpenFault::too_short);
  const std::uint64_t counter = get_counter(sealed.data());
  // The window is checked before the cipher runs and moved only after it authenticates.
  if (any_ && counter <= highest_) {
    // Bit n of seen_ stands for counter highest_ - n. With highest_ at 100, counter 97 has age 3
    // and is refused if bit 3 is set. The age test comes first, keeping the index inside the
    // window.
    const std::uint64_t age = highest_ - counter;
    if (age >= kReplayWindow) return std::unexpected(OpenFault::too_old);
    if (seen_.test(age)) return std::unexpected(OpenFault::replayed);
  }
  // An unusable cipher, such as that of a moved-from Opener, is also reported as forged.
  if (!cipher_ || !cipher_->ready) return std::unexpected(OpenFault::forged);
  const std::size_t body = sealed.size() - kSealOverhead;
  plain.resize(body);
  const auto iv = cipher_->nonce(sealed.data());
  EVP_CIPHER_CTX* ctx = cipher_->ctx;
  int len = 0;
  int final_len = 0;
  std::array<std::uint8_t, kTagBytes> tag{};
  std::copy_n(sealed.data() + kCounterBytes + body, kTagBytes, tag.begin());
  // The tag must be set before the final call, which is where it is compared.
  if (EVP_DecryptInit_ex(ctx, nullptr, nullptr, nullptr, iv.data()) != 1 ||
      EVP_DecryptUpdate(ctx, nullptr, &len, sealed.data(), kCounterBytes) != 1 ||
      EVP_DecryptUpdate(ctx, plain.data(), &len, sealed.data() + kCounterBytes,
                        static_cast<int>(body)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx, plain.data() + len, &final_len) != 1)
    return std::unexpected(OpenFault::forged);
  // The first authenticated datagram sets the window's top, whatever its counter is; slightly
  // older ones can still follow.
  if (!any_) {
    any_ = true;
    highest_ = counter;
    seen_.reset();
    seen_.set(0);
  } else if (counter > highest_) {
    // Moving the top from 100 to 103 shifts the bits by 3, so 100 moves from bit 0 to bit 3. A
    // jump of a whole window or more leaves no old counter to remember.
    const std::uint64_t shift = counter - highest_;
    if (shift >= kReplayWindow)
      seen_.reset();
    else
      seen_ <<= static_cast<std::size_t>(shift);
    seen_.set(0);
    highest_ = counter;
  } else {
    // A late datagram only marks its own bit; the top stays where it is.
    seen_.set(static_cast<std::size_t>(highest_ - counter));
  }
  return {};
}

}  // namespace halvolauncher::core::p2p
