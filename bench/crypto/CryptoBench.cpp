// Our cipher routines beside nettle's own, in the same run. MD5 and DES are
// nettle underneath (the difference is our padding, copies and hex); the
// Blowfish cipher and key schedule are ours against nettle's.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include <nettle/blowfish.h>
#include <nettle/des.h>
#include <nettle/md5.h>

#include "gateway/BlowfishCryptor.h"
#include "gateway/CryptoPrimitives.h"
#include "gateway/DESCryptor.h"
#include "gateway/SFCryptor.h"

namespace {

using quizdeck::BlowfishContext;
namespace crypto = quizdeck::crypto;

// The fixed seed gives every benchmark and every run the same text, which makes figures
// comparable. Each byte is one of the 26 lowercase letters, picked by rng() % 26; a size of 1024
// gives 1024 letters.
std::string randomText(std::size_t size) {
  std::mt19937 rng(42);
  std::string text(size, '\0');
  for (auto& c : text) c = static_cast<char>('a' + rng() % 26);
  return text;
}

// This key is shared by the Blowfish benchmarks, both ours and nettle's, so each side schedules
// the same key.
const std::string kBlowfishKey = "resource.example.org";  // even length: scheduled once

// --- MD5 ---
void BM_Md5_Ours(benchmark::State& state) {
  const std::string text = randomText(static_cast<std::size_t>(state.range(0)));
  // Each iteration returns a fresh result, so padding, copies and hex output are timed along with
  // the digest.
  for (auto _ : state) benchmark::DoNotOptimize(quizdeck::SFCryptor::encryptUsingMD5(text));
  // The bytes processed are iterations times the text size, so 1000 iterations at 1 KiB report
  // 1,024,000 bytes and the table shows throughput.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
void BM_Md5_Nettle(benchmark::State& state) {
  const std::string text = randomText(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // The context is set up inside the loop, so each iteration hashes the whole text from a clean
    // start, as the routine above does.
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, text.size(), reinterpret_cast<const std::uint8_t*>(text.data()));
    std::uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&ctx, sizeof digest, digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// --- DES, ECB ---
void BM_Des_Ours(benchmark::State& state) {
  const std::string text = randomText(static_cast<std::size_t>(state.range(0)));
  // The key is derived once, outside the timed loop; only the ECB encryption is measured.
  const auto key = crypto::desKeyFromText("tkpa5820");
  for (auto _ : state) benchmark::DoNotOptimize(crypto::desEcbEncrypt(key, text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
void BM_DesHexText_Ours(benchmark::State& state) {
  const std::string text = randomText(static_cast<std::size_t>(state.range(0)));
  // Takes the key as text on each call, so any key handling inside that routine is part of the
  // time.
  for (auto _ : state) benchmark::DoNotOptimize(quizdeck::DESCryptor::DESEncryptWithKey(text, "tkpa5820"));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
void BM_Des_Nettle(benchmark::State& state) {
  const std::string text = randomText(static_cast<std::size_t>(state.range(0)));
  // The output buffer is allocated once; 1 KiB and 1 MiB are whole multiples of the 8-byte DES
  // block, so no padding is needed.
  std::vector<std::uint8_t> out(text.size());
  for (auto _ : state) {
    des_ctx ctx;
    // des_set_key runs inside the timed loop, so each iteration pays for its key setup.
    des_set_key(&ctx, reinterpret_cast<const std::uint8_t*>("tkpa5820"));
    des_encrypt(&ctx, text.size(), out.data(), reinterpret_cast<const std::uint8_t*>(text.data()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// --- Blowfish, ECB, key already scheduled ---
void BM_Blowfish_Ours(benchmark::State& state) {
  // The text is mutable because it is encrypted in place. Each iteration encrypts the previous
  // iteration's ciphertext, which costs the same as plain text.
  std::string text = randomText(static_cast<std::size_t>(state.range(0)));
  // The key is scheduled once, before the loop, so only block encryption is timed.
  const BlowfishContext ctx(kBlowfishKey);
  for (auto _ : state) {
    ctx.encrypt(BlowfishContext::Mode::ecb, reinterpret_cast<std::uint8_t*>(text.data()), text.size());
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
void BM_Blowfish_Nettle(benchmark::State& state) {
  std::string text = randomText(static_cast<std::size_t>(state.range(0)));
  blowfish_ctx ctx;
  // 1024 bytes is 128 blocks of 8, so both sizes split into whole Blowfish blocks.
  blowfish_set_key(&ctx, kBlowfishKey.size(), reinterpret_cast<const std::uint8_t*>(kBlowfishKey.data()));
  for (auto _ : state) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(text.data());
    blowfish_encrypt(&ctx, text.size(), bytes, bytes);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
// The whole text routine: padding, cipher and hex, key cached.
void BM_BlowfishHexText_Ours(benchmark::State& state) {
  const std::string text = randomText(static_cast<std::size_t>(state.range(0)));
  // The shared cryptor keeps its key cache across iterations, so only the first call schedules the
  // key.
  auto& cryptor = quizdeck::BlowfishCryptor::sharedCryptor();
  for (auto _ : state) benchmark::DoNotOptimize(cryptor.encryptString(text, kBlowfishKey, 0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// --- Blowfish key schedule (521 block encryptions) ---
void BM_BlowfishKeySchedule_Ours(benchmark::State& state) {
  for (auto _ : state) {
    // The context is built and destroyed in each iteration, so the time is one full key schedule.
    BlowfishContext ctx(kBlowfishKey);
    benchmark::DoNotOptimize(&ctx);
  }
}
void BM_BlowfishKeySchedule_Nettle(benchmark::State& state) {
  for (auto _ : state) {
    blowfish_ctx ctx;
    blowfish_set_key(&ctx, kBlowfishKey.size(), reinterpret_cast<const std::uint8_t*>(kBlowfishKey.data()));
    benchmark::DoNotOptimize(&ctx);
  }
}
// An odd-length key is scheduled on every call: what a resource token costs then.
void BM_BlowfishOddKeyToken_Ours(benchmark::State& state) {
  auto& cryptor = quizdeck::BlowfishCryptor::sharedCryptor();
  // Inputs are fixed and no bytes are counted; the figure is time per call.
  for (auto _ : state) benchmark::DoNotOptimize(cryptor.encryptString("resource/12345", "odd.example.org", 0));
}

constexpr std::int64_t kKiB = 1024;
// 1,048,576 bytes. The two sizes show both per-call overhead and steady throughput.
constexpr std::int64_t kMiB = 1024 * 1024;

}  // namespace

// Each Arg adds a separate run, so every sized benchmark is measured at 1 KiB and at 1 MiB.
BENCHMARK(BM_Md5_Ours)->Arg(kKiB)->Arg(kMiB);
BENCHMARK(BM_Md5_Nettle)->Arg(kKiB)->Arg(kMiB);
BENCHMARK(BM_Des_Ours)->Arg(kKiB)->Arg(kMiB);
BENCHMARK(BM_DesHexText_Ours)->Arg(kKiB)->Arg(kMiB);
BENCHMARK(BM_Des_Nettle)->Arg(kKiB)->Arg(kMiB);
BENCHMARK(BM_Blowfish_Ours)->Arg(kKiB)->Arg(kMiB);
BENCHMARK(BM_Blowfish_Nettle)->Arg(kKiB)->Arg(kMiB);
BENCHMARK(BM_BlowfishHexText_Ours)->Arg(kKiB)->Arg(kMiB);
// The key schedule benchmarks take no size; their time is per schedule.
BENCHMARK(BM_BlowfishKeySchedule_Ours);
BENCHMARK(BM_BlowfishKeySchedule_Nettle);
BENCHMARK(BM_BlowfishOddKeyToken_Ours);

// Supplies main(), which runs every benchmark registered above.
BENCHMARK_MAIN();
