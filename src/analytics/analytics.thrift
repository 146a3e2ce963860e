// The analytics transport's wire structures, written with the binary protocol.
// The vendor's log endpoint reads ANEnvelope and answers with ANTResponse.

namespace cpp quizdeck

struct ANEnvelope {
  1: required string version
  2: required string address
  3: required string signature
  4: required i32 serial_num
  5: required i32 ts_secs
  6: required i32 length
  7: required binary entity
  8: required string guid
  9: required string checksum
  10: optional i32 codex
}

struct ANTImprintValue {
  1: optional string value
  2: required i64 ts
  3: required string guid
}

struct ANTImprint {
  1: required map<string, ANTImprintValue> property
  2: required i32 version
  3: required string checksum
}

struct ANTResponse {
  1: required i32 resp_code
  2: optional string msg
  3: optional ANTImprint imprint
}
