#pragma once
// The 2048 samples of a capture as text that waveform tools read; both
// ruva-cli export and the window's File > Export write these.
//
// VCD: one 1-bit wire per channel, CH0..CH7, in one scope "ruva". The time
// unit is the sample period when it is 1, 10, 100 us, ms ... (10 us: sample n
// at #n); otherwise 1 us and sample n at #(n x period). With an external
// clock or in STATE mode (source mode 1, 2, 5) one time unit of 1 us stands
// for one sample. Values are written where they change; a last time stamp
// closes the final sample.
//
// CSV: the header "sample,time,CH0,...,CH7" (time in us, or in samples with an
// external clock), then one line per sample: index, time, eight 0/1 values.

#include <string>
#include <string_view>

#include "analyzer/acquisition/Capture.h"

namespace ruva::analyzer::files {

// The time is the capture's SamplePeriodUs (acquisition/Capture.h).
// `writer` names the program in the header's comment ("RUVA21 export").
std::string VcdText(const TCapture& c, std::string_view writer = "ruva-cli export");
std::string CsvText(const TCapture& c);

}  // namespace ruva::analyzer::files
