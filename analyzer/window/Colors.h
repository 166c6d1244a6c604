#pragma once
// The analyzer window's colours and fonts. The design's fonts map to metric
// compatible free fonts: "System" and "Arial" to a sans serif, "Courier" and
// "Courier New" to a monospace font; sizes are in pixels.

#include <QColor>
#include <QFont>

namespace ruva::analyzer {

inline const QColor kBtnFace(192, 192, 192);
inline const QColor kBtnShadow(128, 128, 128);
inline const QColor kWindowText(0, 0, 0);
inline const QColor kAqua(0, 255, 255);
inline const QColor kLime(0, 255, 0);
inline const QColor kDarkPurple(64, 0, 64);
inline const QColor kMemoBlue(0, 0, 255);

QFont SystemFont();  // 13 px bold
QFont ArialFont(int px);
QFont CourierNewFont(int px);
QFont CourierFont(int px);  // bold

}  // namespace ruva::analyzer
