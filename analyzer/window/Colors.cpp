/*
 * Builds the window's fonts from two family lists, sans serif and monospace, sized in pixels.
 */
#include "analyzer/window/Colors.h"

#include <QStringList>

namespace ruva::analyzer {
namespace {
QFont Font(const QStringList& families, int px, bool bold) {
  QFont f;
  f.setFamilies(families);
  f.setPixelSize(px);
  f.setBold(bold);
  // The hint steers the substitute when none of the families is installed. The monospace list is
  // recognised by "Liberation Mono", so that entry must stay in kMono.
  f.setStyleHint(families.contains("Liberation Mono") ? QFont::TypeWriter : QFont::SansSerif);
  return f;
}
const QStringList kSans{"Liberation Sans", "Arial", "DejaVu Sans"};
const QStringList kMono{"Liberation Mono", "Courier New", "DejaVu Sans Mono"};
}  // namespace

QFont SystemFont() { return Font(kSans, 13, true); }
QFont ArialFont(int px) { return Font(kSans, px, false); }
QFont CourierNewFont(int px) { return Font(kMono, px, false); }
QFont CourierFont(int px) { return Font(kMono, px, true); }

}  // namespace ruva::analyzer
