/*
 * Tests a Blowfish block cipher and the hex-string cryptors built on it. BlowfishContext is
 * checked against known ECB vectors, against nettle in ECB, CBC and CFB-64 on random keys and
 * texts, and for its 56-byte key limit. The shared BlowfishCryptor is then checked for cipher
 * length after zero padding, the effect of its mode numbers, its hex case, its key handling and
 * its empty inputs, while SFCryptor's lower-case hex form must round-trip each mode.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include <nettle/blowfish.h>
#include <nettle/cbc.h>
#include <nettle/cfb.h>

#include "gateway/BlowfishCryptor.h"
#include "gateway/CryptoPrimitives.h"
#include "gateway/SFCryptor.h"
#include "support/Log.h"
#include "testing/HeadlessTest.h"

namespace quizdeck {
namespace {

using crypto::Bytes;
using Mode = BlowfishContext::Mode;

// Enciphers a copy of the buffer in place in ECB mode and returns upper-case hex, so callers pass
// whole 8-byte blocks.
std::string ecbHex(const std::string& key, const Bytes& plain) {
  Bytes data = plain;
  BlowfishContext(key).encrypt(Mode::ecb, data.data(), data.size());
  return crypto::hexUpper(data);
}

// Adapter with nettle's block-function signature, so cbc_encrypt and cfb_encrypt can drive the
// reference context.
void referenceBlocks(const void* ctx, std::size_t length, std::uint8_t* dst, const std::uint8_t* src) {
  blowfish_encrypt(static_cast<const blowfish_ctx*>(ctx), length, dst, src);
}

// Turns a hex key from the vector table into raw key bytes, because BlowfishContext takes its key
// as a byte string.
std::string bytesOf(const char* hex) {
  const Bytes b = crypto::hexDecodeLenient(hex);
  return std::string(b.begin(), b.end());
}

TEST(BlowfishContextTest, PublishedVectors) {
  struct Case {
    std::string key;
    const char* plain;
    const char* cipher;
  } cases[] = {
      // Eric Young's ECB set.
      {bytesOf("0000000000000000"), "0000000000000000", "4EF997456198DD78"},
      {bytesOf("FFFFFFFFFFFFFFFF"), "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {bytesOf("3000000000000000"), "1000000000000001", "7D856F9A613063F2"},
      {bytesOf("1111111111111111"), "1111111111111111", "2466DD878B963C9D"},
      {bytesOf("0123456789ABCDEF"), "1111111111111111", "61F9C3802281B096"},
      {bytesOf("FEDCBA9876543210"), "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
      // Schneier's text-key vectors.
      {"abcdefghijklmnopqrstuvwxyz", "424C4F5746495348", "324ED0FEF413A203"},
      {"Who is John Galt?", "FEDCBA9876543210", "CC91732B8022F684"},
  };
  // Each vector is checked both ways: encryption must give the cipher text and decryption the
  // plain text.
  for (const auto& c : cases) {
    EXPECT_EQ(ecbHex(c.key, crypto::hexDecodeLenient(c.plain)), c.cipher) << c.plain;
    Bytes back = crypto::hexDecodeLenient(c.cipher);
    BlowfishContext(c.key).decrypt(Mode::ecb, back.data(), back.size());
    EXPECT_EQ(crypto::hexUpper(back), c.plain);
  }
}

// Our cipher against nettle's in each mode, on random keys and texts.
TEST(BlowfishContextTest, AgreesWithReferenceOnRandomKeysAndTexts) {
  // A fixed seed makes a failing round repeat on every run.
  std::mt19937 rng(1993);
  for (int round = 0; round < 200; ++round) {
    // The key length is drawn from nettle's accepted range, both ends included.
    std::string key(BLOWFISH_MIN_KEY_SIZE + rng() % (BLOWFISH_MAX_KEY_SIZE - BLOWFISH_MIN_KEY_SIZE + 1), '\0');
    for (auto& ch : key) ch = static_cast<char>(rng());
    // One to sixteen whole blocks, since neither side pads here.
    Bytes plain(8 * (1 + rng() % 16));
    for (auto& b : plain) b = static_cast<std::uint8_t>(rng());

    blowfish_ctx reference;
    blowfish_set_key(&reference, key.size(), reinterpret_cast<const std::uint8_t*>(key.data()));
    const BlowfishContext ours(key);

    Bytes expected(plain.size());
    blowfish_encrypt(&reference, plain.size(), expected.data(), plain.data());
    Bytes got = plain;
    ours.encrypt(Mode::ecb, got.data(), got.size());
    ASSERT_EQ(got, expected) << "ECB round " << round;

    // The reference starts CBC from a zeroed vector, so agreement shows that our CBC starts from
    // the same vector.
    std::uint8_t iv[BLOWFISH_BLOCK_SIZE] = {};
    cbc_encrypt(&reference, referenceBlocks, BLOWFISH_BLOCK_SIZE, iv,
                plain.size(), expected.data(), plain.data());
    got = plain;
    ours.encrypt(Mode::cbc, got.data(), got.size());
    ASSERT_EQ(got, expected) << "CBC round " << round;
    // Decrypting the cipher text in place must give back the plain text.
    ours.decrypt(Mode::cbc, got.data(), got.size());
    ASSERT_EQ(got, plain);

    // cbc_encrypt advanced the vector, so it is zeroed again before the CFB run.
    std::fill(std::begin(iv), std::end(iv), 0);
    cfb_encrypt(&reference, referenceBlocks, BLOWFISH_BLOCK_SIZE, iv,
                plain.size(), expected.data(), plain.data());
    got = plain;
    ours.encrypt(Mode::cfb64, got.data(), got.size());
    ASSERT_EQ(got, expected) << "CFB round " << round;
    ours.decrypt(Mode::cfb64, got.data(), got.size());
    ASSERT_EQ(got, plain);
  }
}

TEST(BlowfishContextTest, KeysAreCutTo56Bytes) {
  std::string key56;
  for (int i = 0; i < 56; ++i) key56 += static_cast<char>('0' + i);
  // Bytes past the 56th leave the cipher unchanged while dropping the 56th changes it, so exactly
  // 56 key bytes take part.
  EXPECT_EQ(ecbHex(key56 + "extra", Bytes(8, 1)), ecbHex(key56, Bytes(8, 1)));
  EXPECT_NE(ecbHex(key56.substr(0, 55), Bytes(8, 1)), ecbHex(key56, Bytes(8, 1)));
}

class BlowfishCryptorTest : public testing::HeadlessTest {
 protected:
  BlowfishCryptor& cryptor() { return BlowfishCryptor::sharedCryptor(); }
};

// The hex digits are twice the cipher bytes: 1 to 8 text bytes pad to one 8-byte block (16
// digits), 9 to 16 to two (32 digits).
TEST_F(BlowfishCryptorTest, CipherLengthFollowsPaddedTextLength) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"a", 16}, {"abcdefgh", 16}, {"abcdefghi", 32}, {"1234567890123", 32},
      // Non-ASCII texts are enciphered by their whole UTF-8 form: 6 bytes,
      // then 9 bytes.
      {"考试", 16}, {"考试abc", 32},
  };
  for (const auto& [text, hexDigits] : cases) {
    const auto hex = cryptor().encryptString(text, "example.org", 0);
    ASSERT_TRUE(hex) << text;
    EXPECT_EQ(hex->size(), hexDigits) << text;
    EXPECT_EQ(hex->find_first_not_of("0123456789ABCDEF"), std::string::npos);
  }
}

TEST_F(BlowfishCryptorTest, ModesRoundTripThroughLowercaseHex) {
  // Upper-case letters come back as they were enciphered.
  const std::string texts[] = {"a", "abcdefgh", "Resource/12345?W=100", "考试 Exam 答案"};
  // Each listed mode number must decrypt its own lower-case hex back to the text under the same
  // key.
  for (int mode : {0, 1, 2, 7}) {
    for (const auto& text : texts) {
      const auto hex = SFCryptor::encryptUsingBlowfishWithKey(text, "qz.example.org", mode);
      ASSERT_TRUE(hex);
      EXPECT_EQ(hex->find_first_not_of("0123456789abcdef"), std::string::npos);
      EXPECT_EQ(SFCryptor::decryptUsingBlowfishWithKey(*hex, "qz.example.org", mode), text) << mode;
    }
  }
  // The modes differ once there is a second block, and every call starts
  // from the zero vector (the same call twice gives the same text).
  const std::string twoBlocks = "AAAAAAAAAAAAAAAA";
  const auto ecb = cryptor().encryptString(twoBlocks, "key1", 0);
  // In ECB two equal plain blocks give two equal cipher blocks of 16 hex digits each.
  EXPECT_EQ(ecb->substr(0, 16), ecb->substr(16));
  // The other two modes make the second cipher block depend on the first, so their text differs
  // from ECB.
  EXPECT_NE(cryptor().encryptString(twoBlocks, "key1", 1), ecb);
  EXPECT_NE(cryptor().encryptString(twoBlocks, "key1", 2), ecb);
  EXPECT_EQ(cryptor().encryptString(twoBlocks, "key1", 1), cryptor().encryptString(twoBlocks, "key1", 1));
  // ECB over zero-padded bytes is the plain cipher of those bytes.
  Bytes padded{'a', 'b', 'c', 0, 0, 0, 0, 0};
  BlowfishContext("key1").encrypt(Mode::ecb, padded.data(), padded.size());
  EXPECT_EQ(cryptor().encryptString("abc", "key1", 0), crypto::hexUpper(padded));
}

TEST_F(BlowfishCryptorTest, OddKeysGetZeroAppendedAndAreScheduledEveryTime) {
  cryptor().setKey("abc");
  EXPECT_EQ(cryptor().key(), "abc0");
  EXPECT_EQ(cryptor().keySchedules(), 1u);
  // The incoming key is compared before padding, so an odd-length key is scheduled again on every
  // call and the count reaches 2.
  cryptor().setKey("abc");  // differs from the stored "abc0"
  EXPECT_EQ(cryptor().keySchedules(), 2u);
  EXPECT_EQ(cryptor().encryptString("text", "abc", 0), cryptor().encryptString("text", "abc0", 0));
  cryptor().setKey("abcd");
  // An even key equal to the stored one, whether given to setKey or to encryptString, schedules
  // nothing new.
  const auto before = cryptor().keySchedules();
  cryptor().setKey("abcd");
  cryptor().encryptString("text", "abcd", 0);
  EXPECT_EQ(cryptor().keySchedules(), before);
  // Characters are counted, not bytes: "考" is one character, so "考0".
  cryptor().setKey("考");
  EXPECT_EQ(cryptor().key(), "考0");
}

TEST_F(BlowfishCryptorTest, EmptyInputsAreLoggedAndGiveNothing) {
  log::LogCapture capture;
  // Empty text gives nothing in either direction, each direction with its own log line.
  EXPECT_EQ(cryptor().encryptString("", "key1", 0), std::nullopt);
  EXPECT_TRUE(capture.contains("不能加密空字符"));
  EXPECT_EQ(cryptor().decryptString("", "key1", 0), std::nullopt);
  EXPECT_TRUE(capture.contains("不能解密空字符"));
  // An empty key is logged but still gives a working cipher.
  const auto hex = cryptor().encryptString("text", "", 0);
  EXPECT_TRUE(capture.contains("秘钥不能为空"));
  ASSERT_TRUE(hex);
  EXPECT_EQ(cryptor().decryptString(*hex, "", 0), "text");
  // A partial last block of hex is left out.
  EXPECT_EQ(cryptor().decryptString(hex->substr(0, 10), "key1", 0), "");
}

}  // namespace
}  // namespace quizdeck
