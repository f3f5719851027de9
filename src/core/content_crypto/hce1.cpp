/*
 * Reads and writes an encrypted container: a 16-byte header, then segments sealed with
 * AES-256-GCM, each followed by its tag. The header and the object's name are authenticated with
 * every segment, and each nonce carries the segment's number and a last-segment flag, so
 * reordered, renamed or cut-off data fails to decrypt. File and memory input share one setup step,
 * after which read pulls segments one at a time through open_next. encrypt_stream writes the
 * matching layout.
 */
#include "core/content_crypto/hce1.h"

#include <algorithm>
#include <cstring>

#include <openssl/evp.h>

namespace halvolauncher::core::content_crypto {

namespace {

// Fetched once and kept for the process; a null fetch falls back to the EVP_aes_256_gcm object.
const EVP_CIPHER* aes_gcm() {
  static EVP_CIPHER* c = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
  return c ? c : EVP_aes_256_gcm();
}

std::uint32_t read_u32_le(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

// Builds the 12-byte GCM nonce: 7 prefix bytes, the counter in big-endian order (the header's
// segment size is little-endian), then the last-segment flag. Counter 258 on a segment that is not
// the last gives the ending 01 02 00. Reader and writer must both build it here, as any difference
// makes the tag check fail.
void make_nonce(std::uint8_t nonce[12], const std::uint8_t prefix[7], std::uint32_t counter,
                bool last) {
  std::memcpy(nonce, prefix, 7);
  nonce[7] = static_cast<std::uint8_t>(counter >> 24);
  nonce[8] = static_cast<std::uint8_t>(counter >> 16);
  nonce[9] = static_cast<std::uint8_t>(counter >> 8);
  nonce[10] = static_cast<std::uint8_t>(counter);
  nonce[11] = last ? 1 : 0;
}

// Checks the 16 header bytes and keys a cipher context; `name` is for the error texts.
base::Status check_header(const std::uint8_t* header, std::string_view name) {
  if (std::memcmp(header, "HCE1", 4) != 0)
    return base::fail("Formato de conteúdo criptografado desconhecido: " + std::string(name));
  // The header is not authenticated yet at this point, so the size is bounded before open_next
  // sizes its buffers from it.
  std::uint32_t s = read_u32_le(header + 4);
  if (s < kMinSegmentSize || s > kMaxSegmentSize)
    return base::fail("Tamanho de segmento inválido em " + std::string(name));
  return {};
}

}  // namespace

EncryptedContentReader::~EncryptedContentReader() { EVP_CIPHER_CTX_free(ctx_); }

// Decrypts the next segment, straight into the caller's buffer when its whole plaintext fits,
// otherwise into plain_ for read to hand out in pieces; written stays 0 in that second case. The
// tag is checked last, so the output counts as plaintext only when this returns success.
base::Status EncryptedContentReader::open_next(std::uint8_t* direct, std::size_t room,
                                               std::size_t& written) {
  written = 0;
  std::uint64_t full = std::uint64_t(segment_size_) + kTagSize;
  // The final segment may be shorter than a full one, so the size is capped by what is left.
  std::size_t k = static_cast<std::size_t>(std::min(full, remaining_));
  if (k < kTagSize) return base::fail(std::string(kSegmentTruncated));
  // The nonce has 32 bits for the counter; a larger value would wrap in the cast below and repeat
  // an earlier nonce.
  if (counter_ > 0xffffffffull) return base::fail(std::string(kAuthFailed));
  const std::uint8_t* sealed;
  if (memory_source_) {
    auto got = memory_source_->take(k);
    if (got.size() < k) return base::fail(std::string(kContentTruncated));
    // sealed is used after got goes out of scope, so it must point into storage that the source
    // keeps alive.
    sealed = got.data();
  } else if (source_) {
    if (sealed_.size() < k) sealed_.resize(k);
    auto got = source_->read_full(sealed_.data(), k);
    if (!got) return std::unexpected(got.error());
    if (*got < k) return base::fail(std::string(kContentTruncated));
    sealed = sealed_.data();
  } else {
    if (memory_.size() - memory_pos_ < k) return base::fail(std::string(kContentTruncated));
    sealed = memory_.data() + memory_pos_;
    memory_pos_ += k;
  }
  // remaining_ still includes this segment, so this holds when nothing follows it. If a file is
  // cut at a segment boundary, and its length with it, the flag becomes 1 where sealing used 0,
  // and authentication fails.
  bool last = remaining_ <= full;
  std::uint8_t nonce[12];
  make_nonce(nonce, prefix_.data(), static_cast<std::uint32_t>(counter_), last);
  std::size_t plain_len = k - kTagSize;
  std::uint8_t* out;
  if (direct && room >= plain_len) {
    out = direct;
  } else {
    if (plain_.size() < plain_len) plain_.resize(plain_len);
    out = plain_.data();
  }
  int len = 0;
  // GCM needs this order: nonce, associated data (null output), ciphertext, expected tag, and then
  // the final call that compares it. The key stays in the context from setup, so only the nonce is
  // passed here.
  bool ok =
      EVP_DecryptInit_ex(ctx_, nullptr, nullptr, nullptr, nonce) == 1 &&
      EVP_DecryptUpdate(ctx_, nullptr, &len, aad_.data(), static_cast<int>(aad_.size())) == 1 &&
      (plain_len == 0 ||
       EVP_DecryptUpdate(ctx_, out, &len, sealed, static_cast<int>(plain_len)) == 1) &&
      EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_GCM_SET_TAG, kTagSize,
                          const_cast<std::uint8_t*>(sealed + plain_len)) == 1 &&
      EVP_DecryptFinal_ex(ctx_, out + plain_len, &len) == 1;
  if (!ok) return base::fail(std::string(kAuthFailed));
  remaining_ -= k;
  ++counter_;
  finished_ = last;
  if (out == direct) {
    written = plain_len;
  } else {
    plain_pos_ = 0;
    plain_len_ = plain_len;
  }
  return {};
}

// Serves buffered plaintext first and may return less than n: with 100 bytes buffered and n = 60,
// two calls give 60 and then 40. It loops because open_next may have filled plain_ rather than
// dst. For a nonzero n, 0 means the end of the content.
base::Result<std::size_t> EncryptedContentReader::read(std::uint8_t* dst, std::size_t n) {
  for (;;) {
    if (plain_pos_ < plain_len_) {
      std::size_t k = std::min(n, plain_len_ - plain_pos_);
      std::memcpy(dst, plain_.data() + plain_pos_, k);
      plain_pos_ += k;
      return k;
    }
    if (finished_ || n == 0) return 0;
    std::size_t written = 0;
    if (auto s = open_next(dst, n, written); !s) return std::unexpected(s.error());
    if (written) return written;
  }
}

// Shared by the file and the memory variant: everything but where the bytes come from.
struct ReaderSetup {
  // length counts the whole object, header included. Callers make sure it covers the header and
  // one tag first, otherwise the subtraction for remaining_ would wrap.
  static base::Status setup(EncryptedContentReader& r, const ContentKey& key, std::string_view name,
                            const std::uint8_t* header, std::uint64_t length) {
    if (auto s = check_header(header, name); !s) return s;
    r.ctx_ = EVP_CIPHER_CTX_new();
    if (!r.ctx_ || EVP_DecryptInit_ex(r.ctx_, aes_gcm(), nullptr, key.data(), nullptr) != 1)
      return base::fail("Falha ao inicializar a decifragem AES-256-GCM");
    r.segment_size_ = read_u32_le(header + 4);
    // The associated data is the header followed by the name, so the name given here must match
    // the one used for sealing, byte for byte.
    r.aad_.assign(header, header + kHeaderSize);
    r.aad_.insert(r.aad_.end(), name.begin(), name.end());
    std::memcpy(r.prefix_.data(), header + 8, 7);
    r.remaining_ = length - kHeaderSize;
    return {};
  }
};

base::Result<std::unique_ptr<EncryptedContentReader>> open_encrypted(
    const ContentKey& key, std::string_view name, std::unique_ptr<byte_io::ByteReader> source,
    std::uint64_t length) {
  if (length < kHeaderSize + kTagSize)
    return base::fail("Arquivo criptografado truncado: " + std::string(name));
  std::uint8_t header[kHeaderSize];
  auto got = source->read_full(header, kHeaderSize);
  if (!got) return std::unexpected(got.error());
  if (*got < kHeaderSize) return base::fail("Arquivo criptografado truncado: " + std::string(name));
  std::unique_ptr<EncryptedContentReader> r(new EncryptedContentReader());
  if (auto s = ReaderSetup::setup(*r, key, name, header, length); !s)
    return std::unexpected(s.error());
  // source is empty after the move on the next line, so as_memory has to be called first; source_
  // then keeps the reader alive as long as r.
  r->memory_source_ = source->as_memory();
  r->source_ = std::move(source);
  return r;
}

base::Result<std::size_t> decrypt_chunk_into(const ContentKey& key, std::string_view name,
                                             std::span<const std::uint8_t> object,
                                             std::span<std::uint8_t> out) {
  if (object.size() < kHeaderSize + kTagSize)
    return base::fail("Arquivo criptografado truncado: " + std::string(name));
  EncryptedContentReader r;
  if (auto s = ReaderSetup::setup(r, key, name, object.data(), object.size()); !s)
    return std::unexpected(s.error());
  // No source is set, so open_next takes its last path and decrypts directly from the caller's
  // span without copying the sealed bytes.
  r.memory_ = object.subspan(kHeaderSize);
  std::size_t used = 0;
  for (;;) {
    auto n = r.read(out.data() + used, out.size() - used);
    if (!n) return base::fail("Falha ao descriptografar bloco", n.error());
    if (*n == 0) break;
    used += *n;
  }
  if (!r.finished_) return base::fail("Falha ao descriptografar bloco", "output buffer too small");
  return used;
}

base::Result<Bytes> decrypt_chunk(const ContentKey& key, std::string_view name,
                                  std::span<const std::uint8_t> object) {
  Bytes out(object.size());  // the plaintext is always shorter
  auto n = decrypt_chunk_into(key, name, object, out);
  if (!n) return std::unexpected(n.error());
  out.resize(*n);
  return out;
}

// Rounds the segment count up, and counts one segment for empty content because encrypt_stream
// writes one then too. For 150000 bytes in segments of 65536 that is 3 segments: the header,
// 150000 bytes and 3 tags.
std::uint64_t encrypted_length(std::uint64_t plain_length, std::uint32_t segment_size) {
  std::uint64_t segments = plain_length == 0 ? 1 : (plain_length + segment_size - 1) / segment_size;
  return kHeaderSize + plain_length + segments * kTagSize;
}

// Takes exactly plain_length bytes from in and fails if it ends sooner. The header and earlier
// segments may already be written by then, so after an error the caller has to discard the output.
base::Status encrypt_stream(const ContentKey& key, std::string_view name, byte_io::ByteReader& in,
                            std::uint64_t plain_length, byte_io::ByteWriter& out,
                            std::uint32_t segment_size) {
  if (segment_size < kMinSegmentSize || segment_size > kMaxSegmentSize)
    return base::fail("Tamanho de segmento inválido em " + std::string(name));
  // A fresh prefix for each object keeps nonces apart when several objects share a key, since
  // their counters all start at 0.
  auto prefix = random_bytes(7);
  if (!prefix) return std::unexpected(prefix.error());
  std::uint8_t header[kHeaderSize] = {'H', 'C', 'E', '1'};
  header[4] = static_cast<std::uint8_t>(segment_size);
  header[5] = static_cast<std::uint8_t>(segment_size >> 8);
  header[6] = static_cast<std::uint8_t>(segment_size >> 16);
  header[7] = static_cast<std::uint8_t>(segment_size >> 24);
  std::memcpy(header + 8, prefix->data(), 7);
  header[15] = 0;
  if (auto s = out.write(header, kHeaderSize); !s) return s;

  Bytes aad(header, header + kHeaderSize);
  aad.insert(aad.end(), name.begin(), name.end());
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      EVP_CIPHER_CTX_free);
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), aes_gcm(), nullptr, key.data(), nullptr) != 1)
    return base::fail("Falha ao inicializar a cifragem AES-256-GCM");
  Bytes plain(segment_size), sealed(std::size_t(segment_size) + kTagSize);
  std::uint64_t left = plain_length;
  std::uint64_t counter = 0;
  // The body runs at least once, so empty content still yields one segment made of a tag alone,
  // which the readers' minimum length expects.
  do {
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, segment_size));
    auto got = in.read_full(plain.data(), n);
    if (!got) return std::unexpected(got.error());
    if (*got < n) return base::fail(std::string(kContentTruncated));
    left -= n;
    // Content that is an exact multiple of the segment size ends on a full flagged segment, with
    // no empty one after it: 131072 bytes at 65536 give counters 0 and 1, the flag on 1.
    bool last = left == 0;
    std::uint8_t nonce[12];
    make_nonce(nonce, prefix->data(), static_cast<std::uint32_t>(counter), last);
    int len = 0;
    // When sealing, the tag exists only after the final call, so it is fetched last and placed
    // right behind the ciphertext, where open_next looks for it.
    bool ok =
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, nullptr, nonce) == 1 &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, aad.data(), static_cast<int>(aad.size())) ==
            1 &&
        (n == 0 || EVP_EncryptUpdate(ctx.get(), sealed.data(), &len, plain.data(),
                                     static_cast<int>(n)) == 1) &&
        EVP_EncryptFinal_ex(ctx.get(), sealed.data() + n, &len) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, sealed.data() + n) == 1;
    if (!ok) return base::fail("Falha ao cifrar " + std::string(name));
    if (auto s = out.write(sealed.data(), n + kTagSize); !s) return s;
    ++counter;
  } while (left > 0);
  return {};
}

// Runs encrypt_stream over memory; on failure the partly filled vector is dropped and the error
// alone is returned.
base::Result<Bytes> encrypt_object(const ContentKey& key, std::string_view name,
                                   std::span<const std::uint8_t> plain,
                                   std::uint32_t segment_size) {
  Bytes out;
  out.reserve(static_cast<std::size_t>(encrypted_length(plain.size(), segment_size)));
  byte_io::MemoryReader in(plain);
  byte_io::VectorWriter w(out);
  if (auto s = encrypt_stream(key, name, in, plain.size(), w, segment_size); !s)
    return std::unexpected(s.error());
  return out;
}

}  // namespace halvolauncher::core::content_crypto
