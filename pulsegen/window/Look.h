#pragma once
// The generator window's colours and fonts. "System" and "Arial" map to a
// metric compatible free sans serif; sizes are in pixels.

#include <QColor>
#include <QFont>

namespace ruva::pulsegen {

inline const QColor kBtnFace(192, 192, 192);
inline const QColor kBtnShadow(128, 128, 128);
inline const QColor kGray(128, 128, 128);
inline const QColor kGreen(0, 128, 0);
inline const QColor kLime(0, 255, 0);
inline const QColor kSilver(192, 192, 192);
inline const QColor kWindow(255, 255, 255);  // clWindow
inline const QColor kRed(255, 0, 0);
inline const QColor kYellow(255, 255, 0);
inline const QColor kWindowText(0, 0, 0);

QFont SystemFont();  // 13 px bold
QFont ArialFont(int px);

}  // namespace ruva::pulsegen
