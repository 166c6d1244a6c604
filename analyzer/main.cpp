// RUVA21 [FILE]: the logic analyzer program; FILE, a capture file or a
// recording, is opened once start-up is done.
#include <QApplication>
#include <QFileInfo>
#include <QStyleFactory>

#include "analyzer/Unit21.h"
#include "platform/DisplayCheck.h"

int main(int argc, char* argv[]) {
  ruva::platform::TDisplayGuard display("RUVA21", argc, argv);  // without one: a line, status 1
  QApplication app(argc, argv);
  display.Started();
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  ruva::analyzer::TForm1 form;
  // Qt has taken its own options out by now.
  const QStringList args = QApplication::arguments();
  if (args.size() > 1) form.OpenAfterStartup(QFileInfo(args[1]).absoluteFilePath());
  form.show();
  form.activateWindow();  // start-up runs on the first activation
  return QApplication::exec();
}
