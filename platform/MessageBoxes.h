#pragma once
// Modal message boxes behind a seam, so that tests see what would be shown.

#include <QString>
#include <QWidget>

namespace ruva::platform {

enum class TBoxIcon { Stop, Error, Information };

class IMessageBoxes {
 public:
  virtual ~IMessageBoxes() = default;
  // A modal box with one OK button.
  virtual void Show(QWidget* parent, const QString& text, const QString& caption,
                    TBoxIcon icon) = 0;
};

// Width a window needs for its caption in a title bar: the caption in bold
// and room for the title bar's icon and buttons.
int CaptionWidth(const QString& caption);

// QMessageBox, at least as wide as its caption needs.
class TQtMessageBoxes : public IMessageBoxes {
 public:
  void Show(QWidget* parent, const QString& text, const QString& caption, TBoxIcon icon) override;
};

}  // namespace ruva::platform
