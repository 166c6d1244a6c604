#include "platform/MessageBoxes.h"

#include <QMessageBox>

namespace ruva::platform {

void TQtMessageBoxes::Show(QWidget* parent, const QString& text, const QString& caption,
                           TBoxIcon icon) {
  QMessageBox box(icon == TBoxIcon::Information ? QMessageBox::Information : QMessageBox::Critical,
                  caption, text, QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace ruva::platform
