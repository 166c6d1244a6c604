// ruva-cli --format json: every command's document parses (read back by Qt's
// strict parser), names its file, source mode, sample time and channels, and
// holds the figures the text output shows; the capture's line per capture
// against ruva-sim; and the writer's escaping.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <sstream>

#include "analyzer/decoders/BusWriter.h"
#include "analyzer/decoders/I2cDecoder.h"
#include "analyzer/decoders/LcdDecoder.h"
#include "analyzer/files/CaptureRecord.h"
#include "cli/CliFixture.h"
#include "cli/Json.h"
#include "cli/Options.h"
#include "cli/Spawn.h"
#include "support/PtyChild.h"

namespace ruva::cli {
namespace {

using ruva::analyzer::TAnalyzerState;
using ruva::test::CaptureFileBytes;
using ruva::test::RunCli;

// Failures here are EXPECTs, so the caller carries on. Text that does not parse, or is not an
// object, comes back as an empty object, whose lookups then read as 0, false or "".
QJsonObject Parsed(const std::string& line) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError)
      << error.errorString().toStdString() << " in " << line;
  EXPECT_TRUE(doc.isObject()) << line;
  return doc.object();
}

// Output lines without their LF.
std::vector<std::string> Lines(const std::string& text) {
  // getline drops the LF and adds no empty entry for the one that ends the text; blank lines in
  // between stay as empty strings.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A missing key or a value that is no string gives "", so a comparison with real text fails
// cleanly.
std::string Str(const QJsonValue& v) { return v.toString().toStdString(); }

// I2C on CH0/CH1, LCD-looking strobes above it: at 5 us a sample with the
// internal clock, and the same samples in STATE, where a sample has no time.
TAnalyzerState Capture(std::uint8_t mode) {
  ruva::analyzer::test::TI2cWriter bus(2);
  ruva::test::EepromByteRead(bus);
  bus.ClockLow(10);
  // The two cursors are 5 and 1900, which the Info case looks for again. The last argument is the
  // time of a sample, 5 us, or 1 in STATE.
  auto s = ruva::analyzer::test::StateWith(bus.Samples(), 5, 1900, mode, mode == 5 ? 1 : 5);
  // Channels 4 to 7 count 0 to 15, a step every 7 samples, and channel 0 is held high in every
  // second run of 40. At i = 50, 50/7 = 7 and 50/40 = 1, so 0x71 is ORed in. OR only sets bits, so
  // SDA on channel 1 keeps its levels.
  for (int i = 0; i < ruva::analyzer::kSampleCount; ++i)
    s.Samples[i] |= static_cast<std::uint8_t>(((i / 7) % 16) << 4 | ((i / 40) % 2) << 0);
  s.ClockDivider = 10;  // the 5 us row of the clock list, which the file stores
  s.ClockRange = 2;
  // The quotes have to be escaped in JSON, and the CR LF has to come back as a plain LF; the Info
  // case checks both.
  s.Remarks = "bench \"7\"\r\nline two";
  return s;
}

// The text report's lines that are not its header, gaps or end.
std::vector<std::string> BodyLines(const std::string& text) {
  // What is left is one line per event, strobe or sample, so the checks can pair body[i] with
  // element i of the JSON array.
  std::vector<std::string> body;
  for (const std::string& line : Lines(text))
    if (!line.empty() && line[0] != '*') body.push_back(line);
  return body;
}

// One row of the table. args[0] is the command and the rest are its options; the test puts the
// files between them. check runs twice, for the timed and for the STATE capture, so it has to
// accept null times.
struct TJsonCase {
  const char* name;
  std::vector<std::string> args;  // after the command's files
  // Compares the document with the text output of the same file.
  std::function<void(const QJsonObject& doc, const std::string& text)> check;
};

class CliJson : public ::testing::TestWithParam<TJsonCase> {
 protected:
  // Must stay the first member: the two paths below are initialised from it, and members are built
  // in order of declaration.
  ruva::test::TTempDir dir;
  std::string timed = dir.File("timed.DAT");
  std::string state = dir.File("state.DAT");
  void SetUp() override {
    // Both files hold the same samples and differ in mode and sample time, so differing output
    // comes from the mode alone.
    dir.Write("timed.DAT", CaptureFileBytes(Capture(0)));
    dir.Write("state.DAT", CaptureFileBytes(Capture(5)));
  }
};

// One JSON run takes both files at once; the text output is then fetched file by file, with the
// same options, to compare against.
TEST_P(CliJson, OneDocumentAFileNamingItAndHoldingTheTextsFigures) {
  const TJsonCase& c = GetParam();
  std::vector<std::string> args = c.args;
  // The files go right after the command: {"lcd", "--screen"} becomes {"lcd", timed, state,
  // "--screen"}.
  args.insert(args.begin() + 1, {timed, state});
  args.insert(args.end(), {"--format", "json"});
  const auto r = RunCli(args);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = Lines(r.out);
  // An ASSERT, because the loop indexes lines[0] and lines[1].
  ASSERT_EQ(lines.size(), 2u) << r.out;
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string& path = i == 0 ? timed : state;
    const QJsonObject doc = Parsed(lines[i]);
    EXPECT_EQ(Str(doc["file"]), path);
    EXPECT_EQ(doc["source_mode"].toInt(), i == 0 ? 0 : 5);
    EXPECT_FALSE(Str(doc["source_mode_name"]).empty());
    if (i == 0)
      EXPECT_DOUBLE_EQ(doc["sample_time_s"].toDouble(), 5e-6);
    else
      EXPECT_TRUE(doc["sample_time_s"].isNull()) << "a STATE sample has no time";
    ASSERT_EQ(doc["channels"].toArray().size(), 8);
    std::vector<std::string> text{args[0], path};
    text.insert(text.end(), c.args.begin() + 1, c.args.end());
    const auto plain = RunCli(text);
    ASSERT_EQ(plain.status, 0);
    // Names the file in failures raised inside check. An ASSERT in there leaves only the lambda,
    // so the loop still goes on to the second file.
    SCOPED_TRACE(path);
    c.check(doc, plain.out);
  }
}

// The lambdas return nothing, as gtest's ASSERT macros require of the function they stand in.
std::vector<TJsonCase> Cases() {
  return {
      {"I2c",
       {"i2c"},
       [](const QJsonObject& doc, const std::string& text) {
         EXPECT_EQ(Str(doc["channels"].toArray()[0]), "SCL");
         EXPECT_EQ(Str(doc["channels"].toArray()[1]), "SDA");
         const QJsonArray events = doc["events"].toArray();
         const auto body = BodyLines(text);
         ASSERT_EQ(static_cast<std::size_t>(events.size()), body.size()) << text;
         for (qsizetype i = 0; i < events.size(); ++i) {
           const QJsonObject e = events[i].toObject();
           const std::string& line = body[static_cast<std::size_t>(i)];
           // An event with a value is a transferred byte with its acknowledge bit; the others are
           // matched by their position in time.
           if (e.contains("value")) {
             char hex[4];
             std::snprintf(hex, sizeof hex, "%02X", e["value"].toInt());
             // The spaces on both sides keep two hex digits from matching inside a longer number
             // or word.
             EXPECT_NE(line.find(std::string(" ") + hex + " "), std::string::npos) << line;
             EXPECT_NE(line.find(e["ack"].toBool() ? "ACK" : "NACK"), std::string::npos) << line;
           } else {
             // "... at 1234us": the time in microseconds, or the sample number in STATE.
             const double t =
                 e["time_s"].isNull() ? e["sample"].toInt() : e["time_s"].toDouble() * 1e6;
             // Rounded, not truncated: seconds times 1e6 can land a hair below the whole number.
             // Sample 62 at 5 us is 0.00031 s and has to give 310.
             const std::string shown = std::to_string(static_cast<long>(std::lround(t)));
             EXPECT_NE(line.find(shown), std::string::npos) << line << " vs " << shown;
           }
         }
       }},
      {"Lcd",
       {"lcd"},
       [](const QJsonObject& doc, const std::string& text) {
         EXPECT_EQ(Str(doc["channels"].toArray()[1]), "RS");
         const QJsonArray strobes = doc["strobes"].toArray();
         const auto body = BodyLines(text);
         ASSERT_EQ(static_cast<std::size_t>(strobes.size()), body.size()) << text;
         for (qsizetype i = 0; i < strobes.size(); ++i) {
           const QJsonObject s = strobes[i].toObject();
           const std::string& line = body[static_cast<std::size_t>(i)];
           // The nibble is used as an index into the hex digits, so it has to be 0 to 15.
           EXPECT_NE(line.find("0123456789ABCDEF"[s["nibble"].toInt()]), std::string::npos) << line;
           // A strobe whose byte is null becomes -1, which fails the printable range below and so
           // takes the branch that expects no quoted character.
           const int byte = s["byte"].isNull() ? -1 : s["byte"].toInt();
           // Printable ASCII, 0x20 to 0x7E, ends the text line as a quoted character: 0x41 ends it
           // with "A", three characters counting the quotes.
           if (byte >= 0x20 && byte < 0x7F)
             EXPECT_EQ(line.substr(line.size() - 3),
                       std::string("\"") + static_cast<char>(byte) + "\"");
           else
             EXPECT_NE(line.back(), '"') << line;
         }
       }},
      {"LcdScreen",
       {"lcd", "--screen", "--geometry", "20x4"},
       [](const QJsonObject& doc, const std::string& text) {
         EXPECT_EQ(Str(doc["geometry"]), "20x4");
         // The text output is rebuilt whole from the JSON, with a last line "display off" when the
         // display is off, so a row too many or too few on either side fails.
         std::vector<std::string> rows;
         for (const QJsonValue& row : doc["screen"].toArray()) rows.push_back(Str(row));
         if (!doc["display_on"].toBool()) rows.push_back("display off");
         EXPECT_EQ(ruva::test::Printed(rows), text);
       }},
      {"Dump",
       {"dump", "--cursors", "1000,990"},
       [](const QJsonObject& doc, const std::string& text) {
         const QJsonArray samples = doc["samples"].toArray();
         const auto body = BodyLines(text);
         // Cursors 1000 and 990 take in both ends, so 1000 - 990 + 1 = 11 samples, although the
         // first cursor is the later one. The JSON still lists the cursors in the order given.
         ASSERT_EQ(samples.size(), 11);
         ASSERT_EQ(body.size(), 11u);
         EXPECT_EQ(doc["cursors"].toArray()[0].toInt(), 1000);
         for (qsizetype i = 0; i < samples.size(); ++i) {
           const QJsonObject s = samples[i].toObject();
           char line[16];
           // Sample 990 with value 5 reads "0990", a tab, "005".
           std::snprintf(line, sizeof line, "%04d\t%03d", s["sample"].toInt(), s["value"].toInt());
           EXPECT_EQ(body[static_cast<std::size_t>(i)], line);
           // Puts the byte together again from the eight levels, CHn as bit n: CH0 and CH4 high
           // give 1 + 16 = 17.
           int value = 0;
           for (int ch = 0; ch < 8; ++ch)
             value |= s["levels"].toObject()["CH" + QString::number(ch)].toInt() << ch;
           EXPECT_EQ(value, s["value"].toInt());
           // Null in STATE. Otherwise time counts from sample 0, so sample 990 is at 990 * 5 us =
           // 0.00495 s.
           if (!s["time_s"].isNull()) {
             EXPECT_DOUBLE_EQ(s["time_s"].toDouble(), s["sample"].toInt() * 5e-6);
           }
         }
       }},
      {"Info",
       {"info"},
       [](const QJsonObject& doc, const std::string& text) {
         EXPECT_NE(text.find("cursors:      5, 1900\n"), std::string::npos);
         EXPECT_EQ(doc["cursors"].toArray()[1].toInt(), 1900);
         EXPECT_NE(
             text.find("(trigger at sample " + std::to_string(doc["trigger_sample"].toInt()) + ")"),
             std::string::npos);
         EXPECT_NE(text.find("sample clock: " + Str(doc["sample_clock"]) + "\n"),
                   std::string::npos);
         // The remark was stored with CR LF; JSON gives a bare LF, and the text puts each remark
         // line on its own row, indented by two spaces.
         EXPECT_EQ(Str(doc["remark"]), "bench \"7\"\nline two");
         EXPECT_NE(text.find("  bench \"7\"\n  line two\n"), std::string::npos);
       }},
      {"Measure",
       {"measure", "--names", "SCL,SDA"},
       [](const QJsonObject& doc, const std::string& text) {
         const QJsonObject m = doc["measure"].toObject();
         // Keyed by channel name: the two names given replace CH0 and CH1, and the other six keep
         // CHn.
         ASSERT_EQ(m.size(), 8);
         ASSERT_TRUE(m.contains("SCL") && m.contains("SDA") && m.contains("CH7"));
         // The edge table's rows, "CH n  rises falls ...", CH 7 first; the
         // pulse table's rows follow.
         std::set<int> seen;
         for (const std::string& line : Lines(text)) {
           int ch = -1, rises = -1, falls = -1;
           // Rows of the pulse table can start with three numbers too, so only a channel's first
           // match counts. The insert comes after the sscanf test, so a line that does not parse
           // marks no channel as seen.
           if (std::sscanf(line.c_str(), "CH %d %d %d", &ch, &rises, &falls) != 3 ||
               !seen.insert(ch).second)
             continue;
           const QString key = ch == 0 ? "SCL" : ch == 1 ? "SDA" : "CH" + QString::number(ch);
           EXPECT_EQ(m[key].toObject()["rises"].toInt(), rises) << line;
           EXPECT_EQ(m[key].toObject()["falls"].toInt(), falls) << line;
           EXPECT_EQ(m[key].toObject()["channel"].toInt(), ch);
         }
         // Shows that the loop compared a row for each of the eight channels and did not just skip
         // them all.
         EXPECT_EQ(seen.size(), 8u) << text;
         const QJsonObject ch0 = m["SCL"].toObject();
         // With two rises or more there is a full period for the checks below to work on.
         EXPECT_GT(ch0["rises"].toInt(), 1);
         if (doc["sample_time_s"].isNull()) {
           EXPECT_TRUE(ch0["period_s"].isNull());
         } else {
           // The period in seconds is the one in samples times 5 us, and the frequency is its
           // inverse, so their product is 1 but for rounding.
           EXPECT_DOUBLE_EQ(ch0["period_s"].toDouble(), ch0["period_samples"].toDouble() * 5e-6);
           EXPECT_NEAR(ch0["frequency_hz"].toDouble() * ch0["period_s"].toDouble(), 1.0, 1e-12);
         }
       }},
  };
}

// The row's name becomes the test's suffix, so it must be unique and made of letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(Commands, CliJson, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CliJsonNames, NamesAreOneOptionOnEveryCommandAndMustDiffer) {
  ruva::test::TTempDir dir;
  dir.Write("c.DAT", CaptureFileBytes(Capture(0)));
  const std::string file = dir.File("c.DAT");
  // Names go by position, and cursors 0,0 give a dump of the single sample 0.
  const auto named =
      RunCli({"dump", file, "--cursors", "0,0", "--format", "json", "--names", "TX,,RX"});
  ASSERT_EQ(named.status, 0) << named.err;
  const QJsonArray channels = Parsed(Lines(named.out)[0])["channels"].toArray();
  EXPECT_EQ(Str(channels[0]), "TX");
  EXPECT_EQ(Str(channels[1]), "CH1") << "an empty name stays CHn";
  EXPECT_EQ(Str(channels[2]), "RX");
  // The names are also the keys of each sample's levels, not just entries in the channel list.
  EXPECT_TRUE(
      Parsed(Lines(named.out)[0])["samples"].toArray()[0].toObject()["levels"].toObject().contains(
          "RX"));
  // Three ways to be refused with status 2, the same for each command: a name used twice, nine
  // names for eight channels, and an unknown format.
  for (const char* command : {"i2c", "lcd", "dump", "info", "measure"}) {
    const auto twice = RunCli({command, file, "--names", "A,B,A"});
    EXPECT_EQ(twice.status, 2) << command;
    EXPECT_NE(twice.err.find("CH0 and CH2 are both named A"), std::string::npos) << twice.err;
    EXPECT_EQ(RunCli({command, file, "--names", "1,2,3,4,5,6,7,8,9"}).status, 2) << command;
    EXPECT_EQ(RunCli({command, file, "--format", "xml"}).status, 2) << command;
    // The text stays as it was, --names or not.
    EXPECT_EQ(RunCli({command, file, "--names", "X,Y", "--format", "text"}).out,
              RunCli({command, file}).out);
  }
  // export --sr and picture take the same option, refused the same way.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"export", file, "--sr", dir.File("x.sr")},
        std::vector<std::string>{"picture", file, "-o", dir.File("x.svg")}}) {
    std::vector<std::string> twice = args;
    twice.insert(twice.end(), {"--names", "A,B,A"});
    const auto r = RunCli(twice);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_NE(r.err.find("CH0 and CH2 are both named A"), std::string::npos) << r.err;
  }
  // The refusal comes before any output file is created.
  EXPECT_FALSE(dir.Exists("x.sr") || dir.Exists("x.svg"));
}

TEST(CliJsonWriter, EscapesWhatJsonNeedsAndKeepsUtf8) {
  TJsonWriter w;
  // The calls give only keys and values; commas and colons come from the writer. The bad string is
  // split after \xFF because b is a hex digit and would be read as part of the escape.
  w.BeginObject()
      .Key("q\"b\\")
      .String("tab\tcr\rlf\nbell\x07 del\x7F")
      .Key("utf8")
      .String("\xC3\xA4\xE2\x82\xAC")  // a-umlaut, euro sign
      .Key("bad")
      .String(
          "a\xFF"
          "b\xC3")
      .Key("n")
      .BeginArray()
      .Int(-3)
      .Number(0.1)
      .Number(std::numeric_limits<double>::quiet_NaN())
      .Number(1e300 * 1e300)
      .Bool(true)
      .Null()
      .BeginObject()
      .EndObject()
      .EndArray()
      .EndObject();
  // The byte 0xFF and the cut-off 0xC3 each turn into U+FFFD, bytes EF BF BD. NaN and 1e300 *
  // 1e300, which overflows to infinity, have no JSON form and become null.
  EXPECT_EQ(w.Text(),
            "{\"q\\\"b\\\\\":\"tab\\tcr\\rlf\\nbell\\u0007 "
            "del\\u007f\",\"utf8\":\"\xC3\xA4\xE2\x82\xAC\","
            "\"bad\":\"a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD\",\"n\":[-3,0.1,null,null,true,null,{}]}");
  // Qt reads the same text back, which shows that the escapes restore the original characters.
  const QJsonObject doc = Parsed(w.Text());
  EXPECT_EQ(doc["utf8"].toString(), QString::fromUtf8("\xC3\xA4\xE2\x82\xAC"));
  EXPECT_EQ(doc["q\"b\\"].toString(), QString("tab\tcr\rlf\nbell\x07 del\x7F"));
  EXPECT_EQ(JsonString("\xED\xA0\x80"), "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"")
      << "a surrogate is no UTF-8";
}

// ---- capture, against the simulator ---------------------------------------

using ruva::test::TSimChild;

TEST(CliCaptureJson, ALinePerCaptureNamingTheFileAndItsNumber) {
  TSimChild sim({"--no-pacing"});
  ruva::test::TTempDir dir;
  // The slash at the end makes -o a directory, in which the command numbers the files itself.
  const auto r = RunCli({"capture", "--port", sim.Device(), "--test-pattern", "counter", "--count",
                         "3", "-o", dir.Path() + "/", "--format", "json", "--names", "i2c"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  // Carries the last elapsed time from capture to capture; it may stand still but not run
  // backwards.
  double before = 0;
  for (int k = 1; k <= 3; ++k) {
    const QJsonObject doc = Parsed(lines[static_cast<std::size_t>(k - 1)]);
    char name[32];
    std::snprintf(name, sizeof name, "/CAPTURE%04d.DAT", k);
    EXPECT_EQ(Str(doc["file"]), dir.Path() + name) << "numbered as Save all... names them";
    // Skips the leading slash, as Exists takes a name inside the directory.
    EXPECT_TRUE(dir.Exists(name + 1));
    EXPECT_EQ(doc["capture"].toInt(), k);
    // The status is the character's code as a number, 68 for D, and the letter itself in
    // status_text.
    EXPECT_EQ(doc["status"].toInt(), 'D');
    EXPECT_EQ(Str(doc["status_text"]), "D");
    // Without a condition on the command line there is nothing to meet, so condition and line are
    // null and met is false.
    EXPECT_TRUE(doc["condition"].isNull());
    EXPECT_FALSE(doc["met"].toBool());
    EXPECT_TRUE(doc["line"].isNull());
    EXPECT_EQ(doc["source_mode"].toInt(), 0) << "a test pattern is stored as mode 0";
    EXPECT_DOUBLE_EQ(doc["sample_time_s"].toDouble(), 10e-6);
    EXPECT_EQ(Str(doc["channels"].toArray()[1]), "SDA");
    EXPECT_GE(doc["elapsed_s"].toDouble(), before);
    before = doc["elapsed_s"].toDouble();
  }
}

TEST(CliCaptureJson, TheConditionMetWithItsLineAndTheChannelsTheDecodersName) {
  TSimChild sim({"--scene", "board", "--no-pacing"});
  ruva::test::TTempDir dir;
  const auto r = RunCli({"capture", "--port", sim.Device(), "--until", "^uart-1: K$", "--report",
                         "i2c", "-P", "uart:rx=3:baudrate=10000:format=ascii", "--max", "3",
                         "--format", "json", "-o", dir.File("MET.DAT")});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = Lines(r.out);
  ASSERT_FALSE(lines.empty());
  // Up to three captures may be taken, each with its line; the one that met the condition is the
  // last.
  const QJsonObject doc = Parsed(lines.back());
  EXPECT_EQ(Str(doc["file"]), dir.File("MET.DAT"));
  EXPECT_TRUE(doc["met"].toBool());
  EXPECT_EQ(Str(doc["condition"].toObject()["kind"]), "until");
  EXPECT_EQ(Str(doc["line"]), "uart-1: K");
  EXPECT_NE(Str(doc["reason"]).find("uart-1: K"), std::string::npos);
  const QJsonArray channels = doc["channels"].toArray();
  // The i2c report names CH0, the uart option rx=3 names CH3, and CH2, which neither uses, keeps
  // its own name.
  EXPECT_EQ(Str(channels[0]), "SCL");
  EXPECT_EQ(Str(channels[3]), "rx");
  EXPECT_EQ(Str(channels[2]), "CH2");
}

TEST(CliCaptureJson, TheCaptureFileOnStdoutIsTheFileItself) {
  TSimChild sim({"--no-pacing"});
  ruva::test::TTempDir dir;
  const auto r = RunCli(
      {"capture", "--port", sim.Device(), "--test-pattern", "aa55", "--count", "2", "-o", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Two records back to back and not a byte more, so no message may go to stdout.
  ASSERT_EQ(r.out.size(), 2 * ruva::analyzer::files::kCaptureRecordSize);
  const std::string first = r.out.substr(0, ruva::analyzer::files::kCaptureRecordSize);
  const auto parsed = ruva::analyzer::files::ParseCaptureRecord(
      std::vector<std::uint8_t>(first.begin(), first.end()));
  ASSERT_TRUE(parsed.Record);
  EXPECT_EQ(parsed.Record->Samples[0], 0xAA);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "nothing written beside it";
  // JSON lines would mix with the file's bytes on the same stdout. Each refusal must also leave
  // stdout empty.
  for (const std::vector<std::string>& refused :
       {std::vector<std::string>{"--format", "json"},
        std::vector<std::string>{"--until-change", "--keep"}}) {
    std::vector<std::string> args{"capture", "--port", sim.Device(), "-o", "-"};
    args.insert(args.end(), refused.begin(), refused.end());
    const auto no = RunCli(args);
    EXPECT_EQ(no.status, 2) << refused[0];
    EXPECT_EQ(no.out, "");
  }
  // A directory that does not exist is refused, not created.
  EXPECT_EQ(RunCli({"capture", "--port", sim.Device(), "-o", dir.File("none") + "/"}).status, 2);
}

// Binary bytes on a terminal would garble it, and no one reads them there.
TEST(CliCaptureJson, TheCaptureFileIsNotWrittenToATerminal) {
  // The port does not exist, so a usage exit status shows that the terminal check came before any
  // attempt to open it.
  const ruva::test::TPtyChild child = ruva::test::SpawnOnPty(
      RUVA_CLI_PATH, {"capture", "--port", "/nonexistent/tty", "-o", "-"}, true);
  ASSERT_GE(child.pid, 0);
  const pid_t pid = child.pid;
  const int master = child.master;
  int status = 0;
  // Nothing reads the terminal until the child has ended, so its output has to stay short enough
  // for the terminal's buffer; otherwise the child would block and this wait with it.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  std::string shown;
  for (pollfd p{master, POLLIN, 0}; ::poll(&p, 1, 100) > 0;) {
    char buffer[512];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    // On Linux, reading the master fails with EIO once the other side is closed and drained, so an
    // error here is the normal end.
    if (n <= 0) break;
    shown.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(master);
  // WEXITSTATUS has a meaning only after a normal exit, hence the ASSERT first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kExitUsage) << "refused before the port is opened";
  EXPECT_NE(shown.find("which is a terminal here"), std::string::npos) << shown;
}

}  // namespace
}  // namespace ruva::cli
