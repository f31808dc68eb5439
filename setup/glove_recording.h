// A recording of what a glove sent: every byte received, with the moment it arrived. Text, one
// chunk of bytes a line:
//
//   # comment
//   <seconds> <bytes in hex>
//
// with the seconds counted from the moment "ssss" was sent (decimal, to the microsecond) and
// never decreasing from one line to the next, and the bytes as pairs of hex digits without
// separators, for instance
//
//   0.010215 200a14000000000000000000000000000000000000
//
// Blank lines and lines that start with '#' are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <string>
#include <vector>

namespace recording {

struct Chunk {
  double seconds = 0;
  std::vector<std::uint8_t> bytes;
};

// Writes a recording as the bytes come. Bytes that arrive within half a millisecond of the
// line's first byte join its line; each line is flushed once the next one begins, so a run
// that is cut short leaves every line but its last.
class Writer {
 public:
  Writer() = default;
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // False, with the path and the system's reason in `error`.
  bool Open(const std::string& path, std::string& error);
  void Add(double seconds, const std::uint8_t* bytes, std::size_t count);
  // Writes what is pending; false, with the reason, when anything could not be written.
  bool Close(std::string& error);
  bool open() const { return file_ != nullptr; }

 private:
  void WritePending();

  std::FILE* file_ = nullptr;
  std::string path_;
  Chunk pending_;
  bool failed_ = false;
};

// The latest time a recording may hold: a day. A replay turns each time into a duration, which
// a time such as 1e30 would overflow.
constexpr double kMostSeconds = 86400;

// Reads a whole recording; false, with "line N: ..." in `error`, at the first line that is not
// understood, and at a time that is negative, not a number, or later than kMostSeconds.
bool Read(std::istream& in, std::vector<Chunk>& chunks, std::string& error);

}  // namespace recording
