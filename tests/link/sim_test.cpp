// The simulated glove itself: that its packets decode, through the glove record's own decoding,
// to the values it was given; the timeline format; and the stream it sends on "ssss".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "glove/data_glove.h"
#include "platform/serial_port.h"
#include "tests/link/pty_glove.h"
#include "tools/sim/glove_stream.h"
#include "tools/sim/timeline.h"

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;

// A negative value is the bitwise inverse of its magnitude: -256 inverts 0x0100 to 0xFEFF, sent as
// FF then FE. Values beyond 16 bits are held at the ends, so 40000 gives the bytes of 32767 and
// -40000 those of -32767.
TEST(SimPacket, axisWords_areOnesComplementLittleEndian) {
  const struct {
    int value;
    std::uint8_t low, high;
  } cases[] = {{0, 0x00, 0x00},      {1, 0x01, 0x00},    {32767, 0xFF, 0x7F}, {-1, 0xFE, 0xFF},
               {-32767, 0x00, 0x80}, {-256, 0xFF, 0xFE}, {40000, 0xFF, 0x7F}, {-40000, 0x00, 0x80}};
  for (const auto& c : cases) {
    const auto bytes = sim::AxisBytes(c.value);
    EXPECT_EQ(bytes[0], c.low) << c.value;
    EXPECT_EQ(bytes[1], c.high) << c.value;
  }
}

TEST(SimPacket, layout_headerAxesFingersSpare) {
  sim::RawSample s;
  s.axes = {1, -1, 0x1234};
  s.fingers = {0x3FF, 0x155, 2, 3, 0x200};
  // The second argument ends up in the packet's last byte. A value found nowhere else in the
  // packet shows that no finger word spills into it.
  const sim::Packet p = sim::EncodePacket(s, 0xAB);
  // Three header bytes, three axis words, five finger words and the spare byte: 3 + 6 + 10 + 1 =
  // 20 bytes.
  const sim::Packet expected = {0x20, 0x0A, 0x14, 0x01, 0x00, 0xFE, 0xFF, 0x34, 0x12, 0xFF,
                                0x03, 0x55, 0x01, 0x02, 0x00, 0x03, 0x00, 0x00, 0x02, 0xAB};
  EXPECT_EQ(p, expected);
}

// Ten packets fill the glove's averaging window, so its derived values are those of the packet.
struct ValuesCase {
  const char* name;
  double tiltX, tiltY;
  std::array<double, 5> bend;
};

TEST(SimPacket, userValues_comeBackFromGloveRecord) {
  const ValuesCase cases[] = {
      {"level, open", 0, 0, {0, 0, 0, 0, 0}},
      {"tilted, some bent", 40, -31, {0, 60, 100, 25, 50}},
      {"full scale", 180, -180, {100, 100, 100, 100, 100}},
      {"small", 0.5, -0.5, {1, 2, 3, 4, 5}},
  };
  for (const ValuesCase& c : cases) {
    sim::RawSample s;
    sim::SetTilt(s, c.tiltX, c.tiltY);
    sim::SetBend(s, c.bend);
    const sim::Payload payload = sim::EncodePayload(s);
    // A new glove for each case, so that no packet of the case before is left in the averaging
    // window.
    DataGlove glove;
    for (int i = 0; i < DataGlove::kWindow; ++i) glove.ProcessPacket(payload.data());
    // The tolerance is one raw step of an axis, 180 degrees over 32767 or about 0.0055 degrees.
    EXPECT_NEAR(glove.angle[0], c.tiltX, 180.0 / 32767) << c.name;
    EXPECT_NEAR(glove.angle[1], c.tiltY, 180.0 / 32767) << c.name;
    for (int f = 0; f < 5; ++f) {
      // 100 % is 1024 over a 10-bit reading, which tops out at 1023.
      const double bend = c.bend[f] >= 100 ? 1023 * 100.0 / 1024 : c.bend[f];
      // Rounding to a whole reading costs at most half a step, about 0.049 %; the 1e-4 leaves room
      // for float arithmetic. 60 % is 614.4 readings, sent as 614, and comes back as 59.96 %.
      EXPECT_NEAR(glove.flex[f], bend, 100.0 / 1024 / 2 + 1e-4) << c.name << " finger " << f;
    }
  }
}

// ---- timeline --------------------------------------------------------------------------------

TEST(SimTimeline, valuesHoldUntilChanged) {
  std::istringstream text(
      "# a wave and a click\n"
      "0    tilt 0 0\n"
      "0.5  tilt 40 -10   # left and a little up\n"
      "\n"
      "1.0  bend 0 60 0 0 0\n"
      "1.5  finger 2 0\n"
      "2    raw 100 -100 5 1 2 3 4 1023\n");
  sim::Timeline timeline;
  std::string error;
  ASSERT_TRUE(sim::ParseTimeline(text, timeline, error)) << error;
  // The comment line and the blank line make no entries, and the length is the time of the last
  // entry.
  ASSERT_EQ(timeline.entries.size(), 5u);
  EXPECT_DOUBLE_EQ(timeline.length(), 2.0);

  const sim::RawSample start;
  EXPECT_EQ(timeline.SampleAt(0.49, start), start);
  // An entry counts from its own time on, that moment included.
  const sim::RawSample tilted = timeline.SampleAt(0.5, start);
  EXPECT_EQ(tilted.axes[0], sim::TiltToRaw(40));
  EXPECT_EQ(tilted.axes[1], sim::TiltToRaw(-10));
  // The bend line sets fingers only, so the tilt given at 0.5 s still holds.
  const sim::RawSample bent = timeline.SampleAt(1.2, start);
  EXPECT_EQ(bent.axes[0], sim::TiltToRaw(40));
  EXPECT_THAT(bent.fingers, ElementsAre(0, sim::BendToRaw(60), 0, 0, 0));
  // Fingers are numbered from 1 in the text, so "finger 2 0" clears index 1.
  EXPECT_THAT(timeline.SampleAt(1.7, start).fingers, ElementsAre(0, 0, 0, 0, 0));
  // Long after the end the last line's values still hold. "raw" sets all eight values as they are,
  // with no conversion from degrees or percent.
  const sim::RawSample raw = timeline.SampleAt(100, start);
  EXPECT_THAT(raw.axes, ElementsAre(100, -100, 5));
  EXPECT_THAT(raw.fingers, ElementsAre(1, 2, 3, 4, 1023));
}

// A sweep rises for a quarter of its period, rests at the top, falls and rests at the bottom,
// until a later line sets that finger.
TEST(SimTimeline, sweep_opensAndClosesTheFingerUntilSetOtherwise) {
  // With a period of 2 s the finger rises from 1 to 1.5 s, rests at 500 until 2 s, falls until 2.5
  // s and rests at 100 until 3 s, then starts over. So 1.25 s is half way up, 300, and 4.9 s is
  // 1.9 s into the second round, at the bottom.
  std::istringstream text(
      "1 sweep 2 100 500 2\n"
      "1 finger 1 50\n"
      "6 finger 2 0\n");
  sim::Timeline timeline;
  std::string error;
  ASSERT_TRUE(sim::ParseTimeline(text, timeline, error)) << error;
  const sim::RawSample start;
  const struct {
    double seconds;
    int raw;
  } moments[] = {{0.5, 0},   {1, 100},   {1.25, 300}, {1.5, 500}, {1.9, 500}, {2.25, 300},
                 {2.5, 100}, {2.9, 100}, {3.5, 500},  {4.9, 100}, {6, 0}};
  for (const auto& m : moments) {
    SCOPED_TRACE(m.seconds);
    const sim::RawSample sample = timeline.SampleAt(m.seconds, start);
    EXPECT_EQ(sample.fingers[1], m.raw);
    // Finger 1 is set at the very second the sweep begins: equal times are allowed, and a line for
    // one finger leaves another's sweep running.
    EXPECT_EQ(sample.fingers[0], m.seconds < 1 ? 0 : sim::BendToRaw(50)) << "the other fingers";
  }
}

TEST(SimTimeline, badLines_reportLineNumber) {
  // Blank lines count towards the line number, as the third case shows. Out of range raw values
  // are refused here, whereas AxisBytes holds them at its ends, and "nan" is not taken for a
  // number.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"0 tilt 1\n", "line 1: tilt takes 2 numbers"},
      {"0 tilt 1 2 3\n", "line 1: tilt takes 2 numbers"},
      {"\n0 bend 1 2 3 4 x\n", "line 2: bend takes 5 numbers"},
      {"1 tilt 0 0\n0.5 tilt 0 0\n", "line 2: times must not go back"},
      {"soon tilt 0 0\n", "line 1: a time in seconds"},
      {"-1 tilt 0 0\n", "line 1: a time in seconds"},
      {"0 wave 1 2\n", "line 1: \"wave\" is not tilt, bend, finger, raw or sweep"},
      {"0 sweep 6 0 100 1\n", "line 1: sweep takes a finger 1 ... 5"},
      {"0 sweep 1 0 1024 1\n", "line 1: sweep takes a finger 1 ... 5"},
      {"0 sweep 1 0 100 0\n", "line 1: sweep takes a finger 1 ... 5"},
      {"0 finger 6 10\n", "line 1: finger is 1 ... 5"},
      {"0 raw 0 0 0 0 0 0 0 1024\n", "line 1: raw axes"},
      {"0 raw 40000 0 0 0 0 0 0 0\n", "line 1: raw axes"},
      {"0 tilt nan 0\n", "line 1: tilt takes 2 numbers"},
  };
  for (const auto& c : cases) {
    std::istringstream text(c.text);
    sim::Timeline timeline;
    std::string error;
    EXPECT_FALSE(sim::ParseTimeline(text, timeline, error)) << c.text;
    EXPECT_THAT(error, HasSubstr(c.error)) << c.text;
  }
}

// ---- stream ----------------------------------------------------------------------------------

// The host's side of the line, read with the program's own port.
class SimStream : public testing::Test {
 protected:
  void SetUp() override {
    // COM3 is the number given to glove_ below, which already exists when SetUp runs.
    ASSERT_TRUE(port_.Open("COM3"));
    ASSERT_TRUE(port_.Configure());
    // With these limits a Read on a silent line returns, so that Collect gets back to its
    // deadline; it may overrun by about one Read.
    port_.SetTimeouts(100, 300);
  }
  // Everything that arrives within about `ms`.
  std::vector<std::uint8_t> Collect(int ms) {
    std::vector<std::uint8_t> all;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::uint8_t buffer[256];
    while (std::chrono::steady_clock::now() < end) {
      const std::size_t n = port_.Read(buffer, sizeof buffer);
      all.insert(all.end(), buffer, buffer + n);
    }
    return all;
  }
  // Exactly four bytes go out, without the terminating zero, so a command must be four characters
  // long.
  void Send(const char* command) { port_.Write(reinterpret_cast<const std::uint8_t*>(command), 4); }

  // Declared before the port so that it is destroyed after it: the port closes while the glove's
  // end still exists.
  link_test::PtyGlove glove_{3};
  platform::SerialPort port_;
};

TEST_F(SimStream, sendsPacketsOnlyBetweenStartAndStop) {
  sim::RawSample sample;
  sim::SetTilt(sample, 40, 0);
  // The stream's thread reads the sample by reference, so the sample has to outlive the stream and
  // stay unchanged while it runs.
  sim::GloveStream stream(glove_.sim(), 100, [&](double) { return sample; });
  stream.Start();

  EXPECT_TRUE(Collect(300).empty()) << "nothing before ssss";
  Send("ssss");
  std::vector<std::uint8_t> streamed = Collect(1000);
  Send("eeee");
  // Packets written before the stop took effect may still arrive. They belong to the stream and
  // are added to it, which leaves the next Collect to prove silence.
  const std::vector<std::uint8_t> onItsWay = Collect(300);
  streamed.insert(streamed.end(), onItsWay.begin(), onItsWay.end());
  EXPECT_TRUE(Collect(300).empty()) << "nothing after eeee";
  stream.Stop();

  // Whole packets of the sample, back to back, at about the rate asked for.
  const sim::Packet packet = sim::EncodePacket(sample);
  ASSERT_EQ(streamed.size() % packet.size(), 0u);
  const std::size_t packets = streamed.size() / packet.size();
  for (std::size_t i = 0; i < packets; ++i)
    ASSERT_TRUE(std::equal(packet.begin(), packet.end(), streamed.begin() + i * packet.size()))
        << "packet " << i;
  // A second at 100 packets a second should give about 100; the wide limits allow for a busy
  // machine.
  EXPECT_GE(packets, 50u);
  EXPECT_LE(packets, 150u);
  EXPECT_THAT(glove_.sim().commands(), ElementsAre(sim::Command::Start, sim::Command::Stop));
  // Compared after Stop, when the count no longer changes: each packet counted as sent has reached
  // the host.
  EXPECT_EQ(stream.packetsSent(), packets);
}

TEST_F(SimStream, nobodyReading_dropsPacketsInsteadOfBlocking) {
  // 5000 packets of 20 bytes a second for 1.5 s make the 150 kB, and the test never reads from its
  // port.
  sim::GloveStream stream(glove_.sim(), 5000, [](double) { return sim::RawSample{}; });
  stream.Start();
  Send("ssss");
  std::this_thread::sleep_for(1500ms);  // 150 kB, far more than the line holds
  // Only Stop is timed. A thread waiting in a write that nobody drains would hold it up.
  const auto start = std::chrono::steady_clock::now();
  stream.Stop();
  EXPECT_LT(link_test::SecondsSince(start), 0.5) << "the stream's thread was stuck";
  EXPECT_GT(stream.packetsDropped(), 0u);
}

}  // namespace
