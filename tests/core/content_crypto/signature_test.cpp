// Detached Ed25519 signatures: message layout, text form of the signature, key handling.
#include "core/content_crypto/signature.h"

#include <gtest/gtest.h>

#include "base/encoding.h"

using namespace halvolauncher::core;
using namespace halvolauncher::base;
using namespace halvolauncher::core::content_crypto;
using namespace halvolauncher::base::encoding;

namespace {

// Members are initialised in the order they are declared, and sig is made from keys, fields and
// digest, so it has to stay below them. Every instance has its own new key pair, which lets a test
// use a second one as a foreign signer.
struct Signed {
  Ed25519KeyPair keys = *generate_ed25519();
  std::string pub_hex = to_hex(keys.public_key);
  Digest digest = sha256(as_bytes("manifest bytes"));
  std::vector<std::string> fields{"demo-game", "windows"};
  std::string sig = *sign_detached(keys.private_key, manifest_label(), fields, digest);

  // Keeps everything but the signature text at the signed values, so a failure can only come from
  // that text.
  Status verify(std::string_view signature) const {
    return verify_signature_with_key(pub_hex, manifest_label(), fields, digest, signature);
  }
};

}  // namespace

TEST(Signature, MessageLayout) {
  Digest d{};
  d.fill(0xab);
  // The tag, the label and each field end in a zero byte, and the 32 raw bytes of the digest
  // follow. In the expected text the zero is added as a char, because adding the literal "\0"
  // would append nothing.
  auto m = signed_message("lbl", {"g", "windows"}, d);
  std::string expect =
      std::string(domain_tag()) + '\0' + "lbl" + '\0' + "g" + '\0' + "windows" + '\0';
  ASSERT_EQ(m.size(), expect.size() + 32);
  EXPECT_EQ(std::string(m.begin(), m.begin() + expect.size()), expect);
  EXPECT_EQ(m.back(), 0xab);
  // The sizes pin the constants: they are part of the signed bytes, so another text would make
  // existing signatures fail.
  EXPECT_EQ(domain_tag().size(), 18u);
  EXPECT_EQ(manifest_label().size(), 13u);
  EXPECT_EQ(launcher_update_label().size(), 15u);
}

TEST(Signature, AcceptsValidSignatureWithSurroundingWhiteSpace) {
  Signed s;
  EXPECT_TRUE(s.verify(s.sig).has_value());
  EXPECT_TRUE(s.verify(s.sig + "\n").has_value());
  EXPECT_TRUE(s.verify("  " + s.sig + " \r\n").has_value());
  // These two spaces lie outside ASCII and take several bytes in UTF-8, so trimming single ASCII
  // characters is not enough.
  EXPECT_TRUE(s.verify("\u00a0" + s.sig + "\u3000").has_value());
}

TEST(Signature, MalformedTextIsAFormatError) {
  Signed s;
  auto raw = *base64_decode(s.sig);
  // The first two are valid Base64 of 63 and 65 bytes, so the decoded length has to be checked as
  // well. The full text has 88 characters, the last two of them padding.
  std::vector<std::string> bad = {
      base64_encode(std::span(raw).first(63)),
      [&] {
        auto r = raw;
        r.push_back(1);
        return base64_encode(r);
      }(),
      s.sig.substr(0, 86),  // padding missing
      "",
      "not base64 at all!!",
  };
  // URL-safe alphabet: find a signature with '+' or '/' and translate it.
  for (int i = 0; i < 64; ++i) {
    Signed t;
    // Without either character the text is the same in both alphabets and would pass as well
    // formed, so another signature is drawn.
    if (t.sig.find_first_of("+/") == std::string::npos) continue;
    std::string url = t.sig;
    for (char& c : url) c = c == '+' ? '-' : c == '/' ? '_' : c;
    bad.push_back(url);
    break;
  }
  // Non-zero trailing bits before the padding.
  std::string noncanon = s.sig;
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // 64 bytes leave one byte for the last group, spread over 6 + 2 bits, so the low four bits of
  // character 85 are zero. Setting the lowest turns an 'A' into a 'B', which a lax decoder would
  // read as the same bytes.
  noncanon[85] = alphabet[alphabet.find(noncanon[85]) | 1];
  bad.push_back(noncanon);
  for (const auto& text : bad) {
    SCOPED_TRACE(text);
    auto r = s.verify(text);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), kBadSignatureFormat);
  }
}

TEST(Signature, BindsDigestLabelAndFields) {
  Signed s;
  // Each case departs from the signed values in one respect. The last joins both fields into one:
  // the text is the same, but the zero byte between them is gone, so the message differs.
  struct Case {
    std::string label;
    std::vector<std::string> fields;
    std::string content;
  } cases[] = {
      {std::string(manifest_label()), {"other-game", "windows"}, "manifest bytes"},
      {std::string(manifest_label()), {"demo-game", "linux"}, "manifest bytes"},
      {std::string(launcher_update_label()), {"demo-game", "windows"}, "manifest bytes"},
      {std::string(manifest_label()), {"demo-game", "windows"}, "manifest bytes "},
      {std::string(manifest_label()), {"demo-gamewindows"}, "manifest bytes"},
  };
  for (const auto& c : cases) {
    auto r =
        verify_signature_with_key(s.pub_hex, c.label, c.fields, sha256(as_bytes(c.content)), s.sig);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), kBadSignature);
  }
  // Another key.
  Signed other;
  auto r = verify_signature_with_key(other.pub_hex, manifest_label(), s.fields, s.digest, s.sig);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), kBadSignature);
}

TEST(Signature, BadPublicKey) {
  Signed s;
  // A key with characters that are not hex digits, one of 31 bytes, and an empty one. The
  // signature is valid, so the error has to come from the key.
  for (std::string key :
       {std::string("zz") + s.pub_hex.substr(2), s.pub_hex.substr(2), std::string()}) {
    auto r = verify_signature_with_key(key, manifest_label(), s.fields, s.digest, s.sig);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), kBadPublicKey);
  }
}

TEST(Signature, NonCanonicalScalarIsRejected) {
  Signed s;
  auto raw = *base64_decode(s.sig);
  // S + L (the group order) is the same point equation but not a canonical scalar.
  static const std::uint8_t order[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58,
                                         0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
                                         0,    0,    0,    0,    0,    0,    0,    0,
                                         0,    0,    0,    0,    0,    0,    0,    0x10};
  unsigned carry = 0;
  // Adds the order to the scalar, the second half of the signature, lowest byte first: 0x20 + 0xed
  // = 0x10d stores 0x0d and carries 1.
  for (int i = 0; i < 32; ++i) {
    unsigned v = raw[32 + i] + order[i] + carry;
    raw[32 + i] = static_cast<std::uint8_t>(v);
    carry = v >> 8;
  }
  if (carry) GTEST_SKIP() << "S + L does not fit";
  auto r = s.verify(base64_encode(raw));
  ASSERT_FALSE(r.has_value());
  // The text is still 64 bytes of proper Base64, so this is a bad signature and not a format
  // error.
  EXPECT_EQ(r.error().message(), kBadSignature);
}

TEST(Base64, StrictRoundTrip) {
  // Lengths 0 to 6 cover no padding, two padding characters and one, each at least twice.
  for (std::string s : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
    auto enc = base64_encode(as_bytes(s));
    auto dec = base64_decode(enc);
    ASSERT_TRUE(dec.has_value()) << enc;
    EXPECT_EQ(std::string(dec->begin(), dec->end()), s);
  }
  // One padding character is missing here. Below, "Zg==Zg==" goes on after its padding, and the
  // single character in "Z===" holds only 6 bits, too few for a byte.
  EXPECT_FALSE(base64_decode("Zg=").has_value());
  EXPECT_FALSE(base64_decode("Zh==").has_value());  // trailing bits set
  EXPECT_FALSE(base64_decode("Zg==Zg==").has_value());
  EXPECT_FALSE(base64_decode("Z===").has_value());
}
