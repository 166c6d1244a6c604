#pragma once
// Message boxes that are recorded instead of shown, for window tests.

#include <QString>
#include <vector>

#include "platform/MessageBoxes.h"

namespace ruva::test {

class TRecordedBoxes : public ruva::platform::IMessageBoxes {
 public:
  struct TBox {
    QString text, caption;
    ruva::platform::TBoxIcon icon;
  };
  std::vector<TBox> shown;
  void Show(QWidget*, const QString& text, const QString& caption,
            ruva::platform::TBoxIcon icon) override {
    shown.push_back({text, caption, icon});
  }
};

}  // namespace ruva::test
