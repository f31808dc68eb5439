// Project files written out by hand, field by field, for the reader's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

inline void PutInt32(Bytes& bytes, std::int32_t value) {
  const auto raw = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8)
    bytes.push_back(static_cast<std::uint8_t>(raw >> shift));
}

// One entry; `length` is what the file claims the label's length is, `terminator` the byte after
// the label (0 in a good file).
inline Bytes Entry(std::int32_t id, std::int32_t comport, std::int32_t type,
                   const std::string& label, std::int32_t lo, std::int32_t hi, std::int32_t length,
                   std::uint8_t terminator = 0) {
  Bytes bytes;
  PutInt32(bytes, id);
  PutInt32(bytes, comport);
  PutInt32(bytes, type);
  PutInt32(bytes, length);
  bytes.insert(bytes.end(), label.begin(), label.end());
  bytes.push_back(terminator);
  for (int f = 0; f < 5; ++f) {
    PutInt32(bytes, lo + f);
    PutInt32(bytes, hi - f);
  }
  return bytes;
}

inline Bytes Entry(std::int32_t id, std::int32_t comport, std::int32_t type,
                   const std::string& label, std::int32_t lo = 100, std::int32_t hi = 900) {
  return Entry(id, comport, type, label, lo, hi, static_cast<std::int32_t>(label.size()));
}

inline Bytes File(std::int32_t count, const std::vector<Bytes>& entries) {
  Bytes bytes;
  PutInt32(bytes, count);
  for (const Bytes& entry : entries) bytes.insert(bytes.end(), entry.begin(), entry.end());
  return bytes;
}

}  // namespace testing_support
