// The real message box: wide enough for its caption in a title bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include "platform/MessageBoxes.h"

namespace ruva::platform {
namespace {

struct TShown {
  int width = 0;
  QString title;
  QString text;
};

// Shows the box and reads it while it is up; closes it after one look.
TShown ShowAndLook(const QString& text, const QString& caption) {
  TShown shown;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    shown = {box->width(), box->windowTitle(), box->text()};
    box->accept();
  });
  TQtMessageBoxes().Show(nullptr, text, caption, TBoxIcon::Error);
  return shown;
}

TEST(MessageBoxes, TheBoxIsWideEnoughForItsCaption) {
  QFont bold = QApplication::font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  const std::pair<const char*, const char*> boxes[] = {
      {"Please select another interface!", "ERROR: Cannot open CommPort"},
      {"Interface not available!", "COM-Port Error"},
      {"Can't find file RuVA.TXT", "Error"},
  };
  for (auto [text, caption] : boxes) {
    SCOPED_TRACE(caption);
    const TShown shown = ShowAndLook(text, caption);
    EXPECT_EQ(shown.title, caption);
    EXPECT_EQ(shown.text, text);
    // The caption, the window's icon and three title bar buttons.
    EXPECT_GE(shown.width, metrics.horizontalAdvance(caption) + 3 * 24 + 24);
    EXPECT_GE(shown.width, CaptionWidth(caption));
  }
}

}  // namespace
}  // namespace ruva::platform
