#pragma once
// The --format json documents of the file commands i2c, lcd, dump, info and
// measure: one object per capture file, written on one line. Every document
// starts with the same members:
//   "file"             the path as given
//   "source_mode"      the mode byte 0..5, "source_mode_name" its name
//   "sample_time_s"    seconds per sample, null when samples have no time
//                      (external clock, STATE)
//   "channels"         the eight channel names, CH0 first
//   "cursors"          the two cursors the command read between
// then the command's own figures. A time is given in seconds ("..._s", null
// without a sample time) beside its sample number.

#include <string>

#include "analyzer/decoders/LcdController.h"
#include "analyzer/files/ExportSigrok.h"
#include "cli/FileCommands.h"

namespace ruva::cli {

struct TJsonContext {
  std::string path;
  ruva::analyzer::files::TChannelNames names;
};

// "events": START, RESTART, STOP and the bytes of the I2C report.
std::string I2cJson(const TJsonContext& at, const TLoadedCapture& c);
// "strobes" of the LCD report.
std::string LcdJson(const TJsonContext& at, const TLoadedCapture& c);
// "screen": the rows of the display after those writes, "display_on".
std::string LcdScreenJson(const TJsonContext& at, const TLoadedCapture& c,
                          ruva::analyzer::decoders::TLcdGeometry geometry);
// "samples" between the cursors, each with its "levels" keyed by channel name.
std::string DumpJson(const TJsonContext& at, const TLoadedCapture& c,
                     const std::string& triggerText);
// The settings, view and remark of the file.
std::string InfoJson(const TJsonContext& at, const TLoadedCapture& c,
                     const std::string& triggerText, const std::string& remark);
// "measure": per channel name the edges, totals, pulses, period, frequency, duty.
std::string MeasureJson(const TJsonContext& at, const TLoadedCapture& c);

}  // namespace ruva::cli
