#include "platform/MessageBoxes.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace ruva::platform {

int CaptionWidth(const QString& caption) {
  // The window manager draws the caption, usually bold, beside the window's
  // icon and its close, minimize and maximize buttons.
  constexpr int kTitleBarExtras = 128;
  QFont font = QApplication::font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(caption) + kTitleBarExtras;
}

void TQtMessageBoxes::Show(QWidget* parent, const QString& text, const QString& caption,
                           TBoxIcon icon) {
  QMessageBox box(icon == TBoxIcon::Information ? QMessageBox::Information : QMessageBox::Critical,
                  caption, text, QMessageBox::Ok, parent);
  // QMessageBox sizes itself to its text and ignores a minimum width; a
  // spacer across its grid keeps a caption longer than the text whole.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(
        new QSpacerItem(CaptionWidth(caption), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
        grid->rowCount(), 0, 1, grid->columnCount());
  box.exec();
}

}  // namespace ruva::platform
