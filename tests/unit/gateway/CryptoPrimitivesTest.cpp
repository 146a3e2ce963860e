/*
 * Tests the hash, cipher and encoding helpers against known vectors and an external tool. MD5 is
 * reached through three entry points, single DES runs in ECB with padding, and AES-128 runs in CBC
 * with padding. Hex decoding is lenient, and the base64 helpers include the cookie text form,
 * which is DES-enciphered and then base64-encoded. The DES reference test runs the openssl binary
 * and skips when the binary or its legacy provider cannot run.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "gateway/Base64codeFunc.h"
#include "gateway/CryptoPrimitives.h"
#include "gateway/DESCryptor.h"
#include "gateway/Encryption.h"
#include "gateway/HEX.h"
#include "gateway/SFCryptor.h"
#include "support/Base64.h"
#include "support/Log.h"

namespace quizdeck {
namespace {

using crypto::Bytes;

// Lenient hex decoding lets the vector tables be written as plain strings.
Bytes fromHex(const std::string& hex) { return crypto::hexDecodeLenient(hex); }

TEST(Md5Test, Rfc1321Vectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // All three MD5 entry points must give the same lower-case hex for every vector.
  for (const auto& [text, digest] : cases) {
    EXPECT_EQ(crypto::md5Hex(text), digest) << text;
    EXPECT_EQ(SFCryptor::encryptUsingMD5(text), digest) << text;
    EXPECT_EQ(Encryption::md5String(std::string(text)), digest) << text;
  }
}

TEST(Md5Test, SignatureDigestStopsAtZeroByteButTextDigestDoesNot) {
  const std::string withZero("abc\0def", 7);
  // encryptUsingMD5 digests only up to the first zero byte, while md5String digests all seven
  // bytes.
  EXPECT_EQ(SFCryptor::encryptUsingMD5(withZero), crypto::md5Hex("abc"));
  EXPECT_NE(*Encryption::md5String(withZero), crypto::md5Hex("abc"));
  // Non-ASCII text is digested as UTF-8.
  EXPECT_EQ(SFCryptor::encryptUsingMD5("考试"), crypto::md5Hex("\xe8\x80\x83\xe8\xaf\x95"));
}

TEST(Md5Test, TextDigestLogsAndJoinsKey) {
  log::LogCapture capture;
  // No text gives no digest.
  EXPECT_EQ(Encryption::md5String(std::nullopt), std::nullopt);
  const auto digest = Encryption::md5String(std::string("abc"));
  // md5String logs its result, so the log line carries the digest of "abc".
  EXPECT_TRUE(capture.contains("resultString2 === 900150983cd24fb0d6963f7d28e17f72"));
  // md5EncryptWithString appends the key to the text before digesting; with empty text only the
  // key is digested.
  EXPECT_EQ(Encryption::md5EncryptWithString("answersAB", "tkpa5820"), *Encryption::md5String("answersABtkpa5820"));
  EXPECT_EQ(Encryption::md5EncryptWithString("", "tkpa5820"), crypto::md5Hex("tkpa5820"));
}

TEST(DesTest, FipsVectorsFirstBlockThenPurePadding) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},  // "Now is t"
      {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
      {"0e329232ea6d0d73", "8787878787878787", "0000000000000000"},
      {"0101010101010101", "95f8a5e5dd31d900", "8000000000000000"},
      {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},
  };
  // Each vector key is copied into the fixed-size DES key; the output is two blocks because
  // padding always adds at least one byte.
  for (const auto& c : cases) {
    crypto::DesKey key{};
    const Bytes keyBytes = fromHex(c.key);
    std::copy(keyBytes.begin(), keyBytes.end(), key.begin());
    const Bytes plain = fromHex(c.plain);
    const Bytes out = crypto::desEcbEncrypt(key, plain.data(), plain.size());
    ASSERT_EQ(out.size(), 16u);
    // Only the first 8 bytes are the vector's block; the rest is padding.
    EXPECT_EQ(crypto::hexLower(out.data(), 8), c.cipher) << c.key;
    // The second block is a whole block of padding bytes 08.
    const Bytes padOnly = crypto::desEcbEncrypt(key, nullptr, 0);
    // An 8-byte input is one whole block, so its second cipher block equals the cipher of empty
    // input, which is that padding block alone.
    EXPECT_EQ(Bytes(out.begin() + 8, out.end()), padOnly);
    // Decryption strips the padding block and returns only the 8 plain bytes.
    EXPECT_EQ(crypto::desEcbDecrypt(key, out), plain);
  }
}

TEST(DesTest, TextFormsAndShortKeys) {
  // 8-byte text: 16 cipher bytes, 32 hex digits, upper in the streaming
  // form and lower in the token form.
  const std::string upper = DESCryptor::DESEncryptWithKey("12345678", "tkpa5820");
  EXPECT_EQ(upper.size(), 32u);
  EXPECT_EQ(upper.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  // Lower-casing the streaming form must give the token form exactly, so the two differ only in
  // hex case.
  std::string lower = upper;
  for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  EXPECT_EQ(SFCryptor::encryptUsingDESWithKey("12345678", "tkpa5820"), lower);
  // Only the first 8 bytes of the key count.
  EXPECT_EQ(DESCryptor::DESEncryptWithKey("x", "tkpa5820"), DESCryptor::DESEncryptWithKey("x", "tkpa5820-and-more"));
  // A key shorter than 8 bytes is padded with zero bytes.
  EXPECT_EQ(DESCryptor::DESEncryptWithKey("x", "abc"), DESCryptor::DESEncryptWithKey("x", std::string("abc\0\0\0\0\0", 8)));
  // With an empty key string the helper gives the same cipher as a default-constructed DesKey.
  EXPECT_EQ(Base64codeFunc::DESEncrypt(Bytes{1, 2, 3}, ""),
            crypto::desEcbEncrypt(crypto::DesKey{}, Bytes{1, 2, 3}.data(), 3));
  // n bytes give (n div 8 + 1) * 8 cipher bytes.
  for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 100u}) {
    // Padding adds 1 to 8 bytes: 0 bytes give 8, 8 give 16, 9 give 16, 16 give 24.
    EXPECT_EQ(crypto::desEcbEncrypt(crypto::DesKey{}, Bytes(n, 'a').data(), n).size(), (n / 8 + 1) * 8) << n;
  }
}

TEST(DesTest, DecryptionReportsBrokenCipherTextAsNothing) {
  const std::string key = "hbqe2019";
  // The optional result is taken as present for this short text.
  const Bytes cipher = *Base64codeFunc::DESEncrypt(crypto::toBytes("hello"), key);
  EXPECT_EQ(Base64codeFunc::DESDecrypt(cipher, key), crypto::toBytes("hello"));
  // Dropping the last byte leaves a partial block, which is refused.
  EXPECT_EQ(Base64codeFunc::DESDecrypt(Bytes(cipher.begin(), cipher.end() - 1), key), std::nullopt);  // partial
  EXPECT_EQ(Base64codeFunc::DESDecrypt(Bytes{}, key), std::nullopt);
  // A cipher text of a zero block decrypts to garbage whose padding is bad
  // under almost every key; try a wrong key on a real cipher text as well.
  int accepted = 0;
  // A wrong key yields random-looking bytes whose padding rarely checks out; allowing up to two
  // acceptances among 26 keys keeps the test stable.
  for (char k = 'a'; k <= 'z'; ++k) accepted += Base64codeFunc::DESDecrypt(cipher, std::string(8, k)).has_value();
  EXPECT_LT(accepted, 3);
}

// Runs `openssl enc` with the legacy provider: the reference for single DES.
std::optional<std::string> opensslDesEcbHex(const std::string& keyHex, const std::string& plain) {
  // mkstemp fills in the X's with a unique name and opens the file, so parallel runs never share a
  // file.
  char path[] = "/tmp/quizdeck-des-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return std::nullopt;
  FILE* f = fdopen(fd, "wb");
  std::fwrite(plain.data(), 1, plain.size(), f);
  std::fclose(f);
  // od and tr turn the cipher bytes into one unbroken line of lower-case hex, the same form that
  // hexLower gives.
  const std::string command = "openssl enc -des-ecb -provider legacy -provider default -K " + keyHex +
                              " -nosalt -in " + path + " 2>/dev/null | od -An -v -tx1 | tr -d ' \\n'";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  if (pipe) {
    char buffer[256];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // A failing command clears the output, so the caller gets nothing rather than partial hex.
    if (pclose(pipe) != 0) out.clear();
  }
  std::remove(path);
  if (out.empty()) return std::nullopt;
  return out;
}

TEST(DesTest, AgreesWithOpensslOnRandomKeysAndTexts) {
  // The test is skipped rather than failed when the tool or its legacy provider cannot run.
  if (std::system("openssl version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openssl binary";
  if (!opensslDesEcbHex("0123456789abcdef", "x")) GTEST_SKIP() << "openssl has no legacy provider";
  std::mt19937 rng(20190311);
  for (int round = 0; round < 12; ++round) {
    crypto::DesKey key{};
    for (auto& b : key) b = static_cast<std::uint8_t>(rng());
    // Lengths 0 to 39 cover empty, partial-block and whole-block texts; openssl pads by default,
    // so agreement also checks our padding.
    std::string plain(rng() % 40, '\0');
    for (auto& ch : plain) ch = static_cast<char>(rng());
    const auto expected = opensslDesEcbHex(crypto::hexLower(key), plain);
    ASSERT_TRUE(expected);
    EXPECT_EQ(crypto::hexLower(crypto::desEcbEncrypt(key, plain)), *expected) << "round " << round;
  }
}

TEST(AesTest, Sp800_38aCbcVectorAndRoundTrip) {
  crypto::Aes128Key key{};
  crypto::Aes128Iv iv{};
  const Bytes k = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
  std::copy(k.begin(), k.end(), key.begin());
  // The IV bytes are 00 to 0F, as the vector uses.
  for (std::size_t i = 0; i < iv.size(); ++i) iv[i] = static_cast<std::uint8_t>(i);
  const Bytes plain = fromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
  // Two whole blocks go in and three come out; the extra block is padding.
  const Bytes out = crypto::aes128CbcEncrypt(key, iv, plain);
  ASSERT_EQ(out.size(), 48u);
  // Only the first 32 bytes are checked against the vector.
  EXPECT_EQ(crypto::hexLower(out.data(), 32), "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2");
  EXPECT_EQ(crypto::aes128CbcDecrypt(key, iv, out), plain);
  // A truncated or empty cipher text gives nothing rather than garbage.
  EXPECT_EQ(crypto::aes128CbcDecrypt(key, iv, Bytes(out.begin(), out.end() - 1)), std::nullopt);
  EXPECT_EQ(crypto::aes128CbcDecrypt(key, iv, Bytes{}), std::nullopt);
  Bytes tampered = out;
  tampered[31] ^= 0x01;  // flips the last plain byte, the padding
  EXPECT_EQ(crypto::aes128CbcDecrypt(key, iv, tampered), std::nullopt);
  for (std::size_t n : {0u, 1u, 15u, 16u, 17u}) {
    const Bytes text(n, 0x5a);
    // 0 and 15 bytes pad to 16, 16 and 17 bytes pad to 32.
    EXPECT_EQ(crypto::aes128CbcEncrypt(key, iv, text).size(), (n / 16 + 1) * 16);
    EXPECT_EQ(crypto::aes128CbcDecrypt(key, iv, crypto::aes128CbcEncrypt(key, iv, text)), text);
  }
}

TEST(HexTest, EncodingAndLenientDecoding) {
  // Encoding gives upper-case hex.
  EXPECT_EQ(HEX::hexStringFromData(Bytes{0x0A, 0xFF}), "0AFF");
  EXPECT_EQ(HEX::hexStringFromData(Bytes{}), "");
  // Decoding accepts either case and drops a trailing odd digit; each pair is read as far as its
  // hex digits go, so "1z" gives 01 and a pair starting with a non-digit gives 00.
  const std::pair<const char*, Bytes> cases[] = {
      {"0aff", {0x0A, 0xFF}}, {"0AFF", {0x0A, 0xFF}}, {"0affe", {0x0A, 0xFF}}, {"1z", {0x01}},
      {"zz", {0x00}},         {"z1", {0x00}},         {"f", {}},               {"", {}},
      {"00ff7F80", {0x00, 0xFF, 0x7F, 0x80}},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(HEX::dataFromHexString(text), bytes) << text;
}

TEST(Base64codeFuncTest, DecodingErrorsAreValues) {
  // Absent input gives nothing, empty input gives no bytes, an invalid character gives nothing,
  // and whitespace is skipped.
  EXPECT_EQ(Base64codeFunc::dataWithBase64EncodedString(std::nullopt), std::nullopt);
  EXPECT_EQ(Base64codeFunc::dataWithBase64EncodedString(std::string()), Bytes{});
  EXPECT_EQ(Base64codeFunc::dataWithBase64EncodedString(std::string("QU*J")), std::nullopt);
  EXPECT_EQ(Base64codeFunc::dataWithBase64EncodedString(std::string("QUJD\n RA==")), crypto::toBytes("ABCD"));
  EXPECT_EQ(Base64codeFunc::base64EncodedStringFrom(crypto::toBytes("ABCD")), "QUJDRA==");
}

TEST(Base64codeFuncTest, CookieTextRoundTripsAndRejectsTampering) {
  // Absent and empty inputs both give an empty string in either direction.
  EXPECT_EQ(Base64codeFunc::base64StringFromText(std::nullopt), "");
  EXPECT_EQ(Base64codeFunc::base64StringFromText(std::string()), "");
  EXPECT_EQ(Base64codeFunc::textFromBase64String(std::nullopt), "");
  EXPECT_EQ(Base64codeFunc::textFromBase64String(std::string()), "");
  for (const std::string text : {"JSESSIONID=abc; path=/", "王小明", "12345678"}) {
    // The cookie form is DES under the fixed cookie key followed by base64.
    const std::string cookie = Base64codeFunc::base64StringFromText(text);
    // Only the first 8 bytes of the fixed key take effect.
    EXPECT_EQ(cookie, support::base64Encode(*Base64codeFunc::DESEncrypt(crypto::toBytes(text), "hbqe2019")));
    EXPECT_EQ(Base64codeFunc::textFromBase64String(cookie), text);
  }
  // Text that is not base64 gives nothing.
  EXPECT_EQ(Base64codeFunc::textFromBase64String(std::string("not base64!")), std::nullopt);
  EXPECT_EQ(Base64codeFunc::textFromBase64String(std::string("QUJD")), std::nullopt);  // 3 bytes: no whole block
  // Cipher bytes whose plain text is not UTF-8 give nothing.
  const Bytes latin1{0xE9, 't', 0xE9};
  // Bytes that are not valid UTF-8 decrypt with a good padding block but are refused as text.
  EXPECT_EQ(Base64codeFunc::textFromBase64String(
                support::base64Encode(*Base64codeFunc::DESEncrypt(latin1, Base64codeFunc::kCookieKey))),
            std::nullopt);
}

}  // namespace
}  // namespace quizdeck
