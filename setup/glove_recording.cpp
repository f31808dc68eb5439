/*
 * Writes and reads the text form of a recording. The Writer gathers bytes in one pending chunk and
 * puts it out as a line when a later chunk falls outside the join time or at Close. Read checks
 * each line in turn and appends it to `chunks` only once the whole line is understood.
 */
#include "setup/glove_recording.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <sstream>

namespace recording {

namespace {

constexpr double kJoinSeconds = 0.0005;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Writer::~Writer() {
  // A destructor cannot report a failure, so a caller who needs to know of one calls Close first;
  // this second Close then does nothing.
  std::string ignored;
  Close(ignored);
}

bool Writer::Open(const std::string& path, std::string& error) {
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  path_ = path;
  std::fputs(
      "# zervo glove recording: the bytes received from the glove, as they arrived\n"
      "# each line: <seconds since \"ssss\" was sent> <the bytes, in hex>\n",
      file_);
  return true;
}

void Writer::Add(double seconds, const std::uint8_t* bytes, std::size_t count) {
  if (!file_ || count == 0) return;
  // Measured from the line's first byte, not from the latest: bytes at 0.0100, 0.0103 and 0.0106 s
  // give two lines, as the third is 0.0006 s after the first.
  if (!pending_.bytes.empty() && seconds - pending_.seconds > kJoinSeconds) WritePending();
  if (pending_.bytes.empty()) pending_.seconds = seconds;
  pending_.bytes.insert(pending_.bytes.end(), bytes, bytes + count);
}

void Writer::WritePending() {
  if (pending_.bytes.empty()) return;
  std::string line;
  char time[32];
  std::snprintf(time, sizeof time, "%.6f ", pending_.seconds);
  line = time;
  static const char kHex[] = "0123456789abcdef";
  for (std::uint8_t byte : pending_.bytes) {
    line += kHex[byte >> 4];
    line += kHex[byte & 15];
  }
  line += '\n';
  // A failure is only remembered here and reported by Close, since Add returns nothing.
  if (std::fputs(line.c_str(), file_) < 0 || std::fflush(file_) != 0) failed_ = true;
  pending_.bytes.clear();
}

bool Writer::Close(std::string& error) {
  if (!file_) return true;
  WritePending();
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (failed_ || !closed) {
    error = "cannot write " + path_ + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool Read(std::istream& in, std::vector<Chunk>& chunks, std::string& error) {
  chunks.clear();
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = "line " + std::to_string(number) + ": ";
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string time, hex, extra;
    // Skipped lines still count in `number`, so messages match the line numbers an editor shows.
    if (!(words >> time) || time[0] == '#') continue;
    Chunk chunk;
    std::size_t used = 0;
    try {
      chunk.seconds = std::stod(time, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    // stod stops at the first character it cannot use: "1.5x" uses 3 of 4 and is refused. It also
    // accepts "nan" and "inf", hence the finite test.
    if (used != time.size() || !std::isfinite(chunk.seconds) || chunk.seconds < 0) {
      error = where + "a time in seconds comes first, not \"" + time + "\"";
      return false;
    }
    if (chunk.seconds > kMostSeconds) {
      error = where + "the time " + time + " is more than a day (" +
              std::to_string(static_cast<int>(kMostSeconds)) + " seconds)";
      return false;
    }
    // Equal times pass; only a step back is refused.
    if (!chunks.empty() && chunk.seconds < chunks.back().seconds) {
      error = where + "times must not go back";
      return false;
    }
    // Exactly one word must follow the time, and its even length keeps hex[i + 1] below within the
    // text.
    if (!(words >> hex) || (words >> extra) || hex.size() % 2 != 0) {
      error = where + "the time is followed by the bytes: pairs of hex digits, no spaces";
      return false;
    }
    for (std::size_t i = 0; i < hex.size(); i += 2) {
      const int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
      if (high < 0 || low < 0) {
        error = where + "\"" + hex.substr(i, 2) + "\" is no hex byte";
        return false;
      }
      // "2a" gives 2 * 16 + 10 = 42.
      chunk.bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    chunks.push_back(std::move(chunk));
  }
  return true;
}

}  // namespace recording
