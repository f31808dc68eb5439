// The glove's stream framing on a real pseudo-terminal: the simulated glove sends exact byte
// streams with exact timing, and each ReadPacket call is checked for the packet it delivered.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "link/serial_link.h"
#include "tests/link/pty_glove.h"

namespace {

using namespace std::chrono_literals;
using link_test::kNone;
using sim::Bytes;
using sim::HeaderBytes;
using sim::Join;
using sim::PayloadBytes;
using sim::Slice;

// Two payloads with no 0x20 in them, so that none of their bytes can start a header.
sim::Payload MakePayload(std::uint8_t first) {
  sim::Payload p{};
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(first + i);
  return p;
}
const sim::Payload kFirst = MakePayload(0x01);   // 01 ... 11
const sim::Payload kSecond = MakePayload(0x41);  // 41 ... 51
const Bytes kFirstBytes = PayloadBytes(kFirst);
const Bytes kSecondBytes = PayloadBytes(kSecond);

std::vector<int> Repeat(int value, int times) { return std::vector<int>(times, value); }
std::vector<int> Then(std::vector<int> calls, int value) {
  calls.push_back(value);
  return calls;
}

struct FramingCase {
  const char* name;
  sim::Script script;
  // Per ReadPacket call: which payload it delivered (0 kFirst, 1 kSecond) or kNone.
  std::vector<int> calls;
};

void PrintTo(const FramingCase& c, std::ostream* out) { *out << c.name; }

const FramingCase kCases[] = {
    {"cleanPacket", {{Join({HeaderBytes(), kFirstBytes})}}, {0}},
    // The stray byte costs one call; the packet comes whole on the next.
    {"strayByteBeforeHeader", {{Join({{0x00}, HeaderBytes(), kFirstBytes})}}, {kNone, 0}},
    // 20 20 takes the first call; 0A, 14 and the 17 payload bytes are then tried one at a time
    // as a first header byte, so that packet is lost and the next one arrives.
    {"doubledHeaderByte",
     {{Join({{0x20}, HeaderBytes(), kFirstBytes, HeaderBytes(), kSecondBytes})}},
     Then(Repeat(kNone, 1 + 2 + 17), 1)},
    // Ten payload bytes, then silence: the read ends without a packet and the ten bytes are
    // gone. The seven that come later would complete the payload if they were joined to it;
    // instead each is examined as a possible 0x20, and the next packet arrives.
    {"payloadCutShortBySilence",
     {{Join({HeaderBytes(), Slice(kFirstBytes, 0, 10)})},
      {Join({Slice(kFirstBytes, 10, 7), HeaderBytes(), kSecondBytes}), 400ms, true}},
     Then(Repeat(kNone, 1 + 7), 1)},
    // All 17 payload bytes arrive, but with a gap of more than 100 ms after the eighth.
    {"payloadWithGap",
     {{Join({HeaderBytes(), Slice(kFirstBytes, 0, 8)})},
      {Join({Slice(kFirstBytes, 8, 9), HeaderBytes(), kSecondBytes}), 250ms, true}},
     Then(Repeat(kNone, 1 + 9), 1)},
    // Two packets back to back: one per call, nothing lost between them.
    {"twoPacketsBackToBack",
     {{Join({HeaderBytes(), kFirstBytes, HeaderBytes(), kSecondBytes})}},
     {0, 1}},
    // A wrong third header byte is consumed with the two before it.
    {"wrongThirdHeaderByte",
     {{Join({{0x20, 0x0A, 0x15}, HeaderBytes(), kFirstBytes})}},
     {kNone, 0}},
};

class Framing : public testing::TestWithParam<FramingCase> {
 protected:
  link_test::PtyGlove glove_{3};
  link_test::RecordingMessages messages_;
  SerialLink link_{messages_};
  DataGlove record_;
};

TEST_P(Framing, eachCall_deliversExpectedPacket) {
  const FramingCase& c = GetParam();
  record_.comport = 3;
  ASSERT_TRUE(link_.OpenPort(record_));
  sim::Player player(glove_.sim(), c.script);

  for (std::size_t call = 0; call < c.calls.size(); ++call) {
    const DataGlove before = record_;
    link_.ReadPacket(record_);
    EXPECT_EQ(link_test::WhichArrived(before, record_, {kFirst, kSecond}), c.calls[call])
        << "call " << call + 1;
  }
  EXPECT_TRUE(player.Wait());
  EXPECT_TRUE(messages_.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Streams, Framing, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FramingCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
