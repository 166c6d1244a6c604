// RUVA21: the logic analyzer program.
#include <QApplication>
#include <QStyleFactory>

#include "analyzer/Unit21.h"
#include "platform/DisplayCheck.h"

int main(int argc, char* argv[]) {
  ruva::platform::TDisplayGuard display("RUVA21", argc, argv);  // without one: a line, status 1
  QApplication app(argc, argv);
  display.Started();
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  ruva::analyzer::TForm1 form;
  form.show();
  form.activateWindow();  // start-up runs on the first activation
  return QApplication::exec();
}
