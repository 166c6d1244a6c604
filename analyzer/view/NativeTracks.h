#pragma once
// The I2C and LCD bus analyzers as decoder-view tracks, over the whole
// buffer (the cursors only pick what their text reports cover).
//
// I2C (CH0, CH1), rows "Bits" and "Frames":
//   bit      class 0 "0" / class 1 "1", the acknowledge bit as "ACK"/"NACK", "A"/"N"
//   START    class 2 "Start", "S"        RESTART  class 2 "Restart", "Sr"
//   STOP     class 3 "Stop", "P"
//   address  class 4 "Address write: 50", "AW: 50", "50" (read: "Address read", "AR")
//   data     class 5 "Data write: 3F", "DW: 3F", "3F" (read: class 6 "Data read", "DR")
//   a NACKed frame adds " NACK" to its first text
// LCD (CH0, CH1, CH2, CH4..CH7), rows "Nibbles" and "Bytes":
//   nibble   class 0 control / 1 data: "Write CTRL 0x3", "WC 3", "3" ("Read", "R", "D")
//   byte     class 2: "Data 0x41 'A'", "'A'", "41" (no character when not printable)

#include "analyzer/acquisition/Capture.h"
#include "analyzer/view/Annotations.h"

namespace ruva::analyzer::view {

TDecoderTrack I2cTrack(const TCapture& c);
TDecoderTrack LcdTrack(const TCapture& c);

}  // namespace ruva::analyzer::view
