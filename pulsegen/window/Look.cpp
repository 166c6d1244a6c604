/*
 * Builds both window fonts from one family list, whose later names are fallbacks, with sizes in
 * pixels independent of screen resolution.
 */
#include "pulsegen/window/Look.h"

#include <QStringList>

namespace ruva::pulsegen {

namespace {
QFont Sans(int px, bool bold) {
  QFont f;
  f.setFamilies({"Liberation Sans", "Arial", "DejaVu Sans"});
  f.setPixelSize(px);
  f.setBold(bold);
  f.setStyleHint(QFont::SansSerif);
  return f;
}
}  // namespace

QFont SystemFont() { return Sans(13, true); }
QFont ArialFont(int px) { return Sans(px, false); }

}  // namespace ruva::pulsegen
