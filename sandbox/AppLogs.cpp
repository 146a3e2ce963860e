// The analytics vendor's log endpoint: POST /app_logs takes an envelope file,
// checks it, opens its entity and answers with an imprint. Tests read what
// arrived with GET /__sandbox/analytics and choose the imprint of the next
// replies with POST /__sandbox/analytics/imprint ({"codex": "1", "defcon":
// "2", "anid": null} — null sends the name without a value).

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nettle/aes.h>
#include <nettle/cbc.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <zlib.h>

#include "Modules.h"
#include "SandboxCrypto.h"
#include "analytics_types.h"

namespace quizdeck::sandbox {
namespace {

using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::transport::TMemoryBuffer;

// The largest uncompressed payload accepted: inflate refuses a declared length equal to or above
// it, before allocating anything.
constexpr std::size_t kMaxPayloadBytes = 4194304;
// At most this many envelopes stay in `received`; each new one past the limit pushes out the
// oldest.
constexpr std::size_t kMaxKept = 200;
// The same CBC initial vector is used for every envelope, so only the key taken from each
// envelope's signature differs between decryptions.
constexpr std::uint8_t kIv[16] = {0x5d, 0x2e, 0x8b, 0x17, 0xc0, 0x4a, 0x96, 0xf3,
                                  0xe1, 0xb7, 0xd2, 0xc8, 0x5a, 0x0f, 0x43, 0x96};

// State shared by the upload route, the two test routes and the reset hook, each of which captures
// the same shared_ptr. The mutex guards every field. An empty `imprint` object means replies carry
// no imprint at all.
struct AppLogsState {
  std::mutex mutex;
  std::deque<nlohmann::json> received;
  nlohmann::json imprint = nlohmann::json::object();  // name -> text or null
  // Raised by one on each imprint POST. The reset hook leaves it alone, so versions keep rising
  // across resets.
  int imprintVersion = 1;
};

// Turns each pair of hex digits into one byte; a trailing odd digit is ignored, so "4a7" gives the
// single byte 0x4a. Text that std::stoi cannot read throws, and decrypt turns that into nullopt.
std::string hexDecode(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

std::optional<std::string> decrypt(const std::string& signatureHex, const std::string& cipher) {
  // The signature must be 64 hex digits (32 bytes), and the cipher text must be a non-empty whole
  // number of 16-byte AES blocks.
  if (signatureHex.size() != 64 || cipher.empty() || cipher.size() % 16 != 0) return std::nullopt;
  std::string signature;
  try {
    signature = hexDecode(signatureHex);
  } catch (...) {
    return std::nullopt;
  }
  aes128_ctx ctx;
  // The AES-128 key is the 16 decoded signature bytes starting at offset 1, that is, bytes 1 to 16
  // of the 32.
  aes128_set_decrypt_key(&ctx, reinterpret_cast<const std::uint8_t*>(signature.data() + 1));
  std::uint8_t iv[16];
  // Copied into a local buffer because cbc_decrypt advances the IV it is given; kIv itself must
  // stay unchanged for the next call.
  std::copy(std::begin(kIv), std::end(kIv), iv);
  std::string plain(cipher.size(), '\0');
  cbc_decrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(aes128_decrypt), AES_BLOCK_SIZE, iv, cipher.size(),
              reinterpret_cast<std::uint8_t*>(plain.data()), reinterpret_cast<const std::uint8_t*>(cipher.data()));
  // Padding check: the last byte n must be 1 to 16, and the last n bytes must all equal n. For
  // example, a block ending 03 03 03 loses those three bytes, while one ending 00 is refused.
  const auto pad = static_cast<unsigned char>(plain.back());
  if (pad == 0 || pad > 16) return std::nullopt;
  for (std::size_t i = plain.size() - pad; i < plain.size(); ++i)
    if (static_cast<unsigned char>(plain[i]) != pad) return std::nullopt;
  plain.resize(plain.size() - pad);
  return plain;
}

// `length` is the envelope's declared uncompressed size, and the output is sized to exactly that.
// If the data inflates to 90 bytes when 100 were declared, the size check fails. If it inflates to
// more than 100, uncompress does not return Z_OK. Either way the result is nullopt.
std::optional<std::string> inflate(const std::string& compressed, std::int32_t length) {
  if (length < 0 || static_cast<std::size_t>(length) >= kMaxPayloadBytes) return std::nullopt;
  std::string out(static_cast<std::size_t>(length), '\0');
  uLongf size = out.size();
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(compressed.data()),
                 compressed.size()) != Z_OK || size != out.size())
    return std::nullopt;
  return out;
}

// Builds one entry per wanted name, all sharing a single timestamp. A string value is set, while
// null or any other type leaves the value unset. Each guid is the md5 of the name followed by that
// timestamp.
ANTImprint imprintFrom(const nlohmann::json& wanted, int version) {
  ANTImprint imprint;
  std::int64_t ts = nowMilliseconds();
  for (const auto& [name, value] : wanted.items()) {
    ANTImprintValue entry;
    if (value.is_string()) entry.__set_value(value.get<std::string>());
    entry.ts = ts;
    entry.guid = md5Hex(name + std::to_string(ts));
    imprint.property[name] = entry;
  }
  imprint.version = version;
  // The checksum the client verifies: names sorted ignoring case; name,
  // value when set, ts and guid of each; then the version.
  std::vector<std::string> names;
  for (const auto& entry : imprint.property) names.push_back(entry.first);
  auto lower = [](std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  // Orders names case-insensitively, and names equal apart from case in byte order. For example,
  // "b", "a", "A" become "A", "a", "b".
  std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    return lower(a) != lower(b) ? lower(a) < lower(b) : a < b;
  });
  std::string text;
  for (const auto& name : names) {
    const auto& entry = imprint.property[name];
    text += name;
    if (entry.__isset.value) text += entry.value;
    text += std::to_string(entry.ts) + entry.guid;
  }
  // For example, one name "codex" with value "1" gives md5 of "codex1" followed by the ts digits,
  // the guid and the version digits.
  imprint.checksum = md5Hex(text + std::to_string(version));
  return imprint;
}

void handleAppLogs(AppLogsState& state, const httplib::Request& request, httplib::Response& response) {
  // Returns without touching the response while statusFaultPending() is true.
  if (statusFaultPending()) return;
  ANEnvelope envelope;
  try {
    auto* data = reinterpret_cast<std::uint8_t*>(const_cast<char*>(request.body.data()));
    auto buffer = std::make_shared<TMemoryBuffer>(data, static_cast<std::uint32_t>(request.body.size()),
                                                  TMemoryBuffer::OBSERVE);
    const auto limit = static_cast<std::int32_t>(request.body.size());
    // The string and container size limits are set to the body length, so a declared length inside
    // the envelope cannot exceed the bytes actually sent.
    TBinaryProtocol protocol(buffer, limit, limit, false, true);
    envelope.read(&protocol);
  } catch (const std::exception& e) {
    response.status = 400;
    response.set_content(std::string("bad envelope: ") + e.what(), "text/plain");
    return;
  }
  // The checksum is recomputed as the md5 of signature, serial_num, ts_secs, length and guid
  // concatenated in that order, and must match the envelope's own.
  const auto checksum = md5Hex(envelope.signature + std::to_string(envelope.serial_num) +
                               std::to_string(envelope.ts_secs) + std::to_string(envelope.length) + envelope.guid);
  if (checksum != envelope.checksum) {
    response.status = 400;
    response.set_content("bad checksum", "text/plain");
    return;
  }
  // Only a codex that is set and equal to 1 means encrypted. Any other entity is passed straight
  // to inflate as zlib data.
  const bool encrypted = envelope.__isset.codex && envelope.codex == 1;
  std::optional<std::string> compressed = envelope.entity;
  if (encrypted) compressed = decrypt(envelope.signature, envelope.entity);
  const auto payload = compressed ? inflate(*compressed, envelope.length) : std::nullopt;
  if (!payload) {
    response.status = 400;
    response.set_content("entity unreadable", "text/plain");
    return;
  }

  ANTResponse reply;
  reply.resp_code = 1;
  reply.__set_msg("ok");
  {
    std::lock_guard lock(state.mutex);
    // Missing headers are stored as empty strings, which is what httplib's get_header_value
    // returns for them.
    state.received.push_back({{"serial_num", envelope.serial_num},
                              {"ts_secs", envelope.ts_secs},
                              {"codex", encrypted ? 1 : 0},
                              {"signature", envelope.signature},
                              {"guid", envelope.guid},
                              {"address", envelope.address},
                              {"length", envelope.length},
                              {"payload", *payload},
                              {"sdk", request.get_header_value("X-Analytics-Sdk")},
                              {"utc", request.get_header_value("X-Analytics-UTC")},
                              {"msg_type", request.get_header_value("Msg-Type")}});
    while (state.received.size() > kMaxKept) state.received.pop_front();
    // The imprint is built afresh on each reply, so its ts, guids and checksum change from reply
    // to reply even when the names stay the same.
    if (!state.imprint.empty()) reply.__set_imprint(imprintFrom(state.imprint, state.imprintVersion));
  }
  auto out = std::make_shared<TMemoryBuffer>();
  TBinaryProtocol writer(out);
  reply.write(&writer);
  response.set_content(out->getBufferAsString(), "application/thrift");
}

}  // namespace

void registerAppLogs(SandboxContext& context) {
  auto state = std::make_shared<AppLogsState>();
  // Every route lambda holds its own copy of the shared_ptr, which keeps the state alive as long
  // as the server keeps the handlers.
  context.server.Post("/app_logs", [state](const httplib::Request& request, httplib::Response& response) {
    handleAppLogs(*state, request, response);
  });
  context.server.Get("/__sandbox/analytics", [state](const httplib::Request&, httplib::Response& response) {
    std::lock_guard lock(state->mutex);
    replyJson(response, nlohmann::json(state->received));
  });
  context.server.Post("/__sandbox/analytics/imprint",
                      [state](const httplib::Request& request, httplib::Response& response) {
                        // Parses without throwing: invalid JSON yields a discarded value, which
                        // also fails the is_object check and gets a 400.
                        const auto wanted = nlohmann::json::parse(request.body, nullptr, false);
                        if (!wanted.is_object()) {
                          replyJson(response, {{"error", "a JSON object of names is expected"}}, 400);
                          return;
                        }
                        std::lock_guard lock(state->mutex);
                        state->imprint = wanted;
                        ++state->imprintVersion;
                        replyJson(response, {{"imprint", wanted}});
                      });
  // Clears what arrived and stops sending imprints, but keeps imprintVersion.
  context.onReset([state] {
    std::lock_guard lock(state->mutex);
    state->received.clear();
    state->imprint = nlohmann::json::object();
  });
}

}  // namespace quizdeck::sandbox
