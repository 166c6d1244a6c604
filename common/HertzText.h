#pragma once
// A frequency to four digits in Hz, kHz or MHz: "20.83 kHz" (the report's
// narrow columns ask for no gap: "20.83kHz").

#include <cstdio>
#include <string>

namespace ruva {

inline std::string HertzText(double hz, const char* gap = " ") {
  char text[48];
  if (hz >= 1e6)
    std::snprintf(text, sizeof text, "%.4g%sMHz", hz / 1e6, gap);
  else if (hz >= 1e3)
    std::snprintf(text, sizeof text, "%.4g%skHz", hz / 1e3, gap);
  else
    std::snprintf(text, sizeof text, "%.4g%sHz", hz, gap);
  return text;
}

}  // namespace ruva
