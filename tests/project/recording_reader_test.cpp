// The recording reader: what zervo-sim --replay takes from a file, and each line it refuses,
// by its number.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "setup/glove_recording.h"

namespace {

using testing::HasSubstr;

TEST(RecordingReader, goodFile_readsEveryChunkWithItsTime) {
  // Five lines give three chunks: the comment and the blank line yield none. The first data line
  // ends in CRLF, and the second repeats its time, since equal times are accepted and only a step
  // back is refused.
  std::istringstream in(
      "# a comment\n"
      "\n"
      "0.010215 200a14\r\n"
      "0.010215 ff\n"
      "86400 00\n");
  std::vector<recording::Chunk> chunks;
  std::string error;
  ASSERT_TRUE(recording::Read(in, chunks, error)) << error;
  // Fatal on a mismatch, because the indexing below would run past the end of a shorter vector.
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_DOUBLE_EQ(chunks[0].seconds, 0.010215);
  // The hex digits pair up from the left, so 200a14 becomes 20, 0a, 14, and the carriage return
  // adds no byte.
  EXPECT_EQ(chunks[0].bytes, (std::vector<std::uint8_t>{0x20, 0x0a, 0x14}));
  EXPECT_EQ(chunks[1].bytes, (std::vector<std::uint8_t>{0xff}));
  EXPECT_DOUBLE_EQ(chunks[2].seconds, recording::kMostSeconds) << "a day is the last time taken";
}

TEST(RecordingReader, badLines_refusedWithTheirLineNumber) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"x 00\n", "line 1: a time in seconds comes first, not \"x\""},
      {"0.1s 00\n", "line 1: a time in seconds comes first"},
      {"# c\n-1 00\n", "line 2: a time in seconds comes first, not \"-1\""},
      {"nan 00\n", "line 1: a time in seconds comes first, not \"nan\""},
      {"inf 00\n", "line 1: a time in seconds comes first, not \"inf\""},
      {"1e400 00\n", "line 1: a time in seconds comes first"},
      // Times that a replay could not turn into a duration (undefined behaviour), or that no
      // recording of a glove reaches.
      {"0 00\n1e30 00\n", "line 2: the time 1e30 is more than a day (86400 seconds)"},
      {"86400.5 00\n", "line 1: the time 86400.5 is more than a day"},
      {"1 00\n0.5 00\n", "line 2: times must not go back"},
      {"0\n", "line 1: the time is followed by the bytes"},
      {"0 0a 0b\n", "line 1: the time is followed by the bytes"},
      {"0 abc\n", "line 1: the time is followed by the bytes"},
      {"0 0g\n", "line 1: \"0g\" is no hex byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    // Fresh for each case, so a message left by an earlier one cannot satisfy the check.
    std::vector<recording::Chunk> chunks;
    std::string error;
    EXPECT_FALSE(recording::Read(in, chunks, error));
    // A substring match, as several entries hold just the start of the message.
    EXPECT_THAT(error, HasSubstr(c.error));
  }
}

}  // namespace
