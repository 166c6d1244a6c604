#pragma once
// The capture as a sigrok session (.sr), the file PulseView and sigrok-cli
// open directly: a zip holding "version" (2), "metadata" and the samples as
// one chunk "logic-1-1", one byte per sample, bit n = channel n.
//
// The metadata names the eight channels and gives the sample rate of the
// capture's clock; under an external clock or in STATE mode a sample has no
// time and no rate is written.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analyzer/acquisition/Capture.h"
#include "common/Result.h"

namespace ruva::analyzer::files {

using TChannelNames = std::array<std::string, 8>;

// CH0..CH7.
TChannelNames DefaultChannelNames();

// The names the field's decoders look for on the native analyzers' wiring:
// "i2c" SCL, SDA on CH0, CH1; "lcd" E, RS, RW, D4..D7 on CH0..CH2, CH4..CH7.
// Otherwise a comma-separated list for CH0, CH1, ... (an empty or missing
// one stays CHn). Nothing for more than eight names.
std::optional<TChannelNames> ChannelNamesOf(std::string_view spec);

// A rate as sigrok writes it: "100 kHz", "500 Hz", "62.5 Hz".
std::string SigrokRateText(std::int32_t periodUs);

// The bytes of the session file; periodUs 0 writes no rate. Fails only if
// the zip library does.
TResult<std::vector<std::uint8_t>> SigrokSessionBytes(
    std::span<const std::uint8_t, kSampleCount> samples, std::int32_t periodUs,
    const TChannelNames& names);

// The same for a capture, at its clock (SamplePeriodUs).
TResult<std::vector<std::uint8_t>> SigrokSessionBytes(const TCapture& capture,
                                                      const TChannelNames& names);

}  // namespace ruva::analyzer::files
