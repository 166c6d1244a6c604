// TAKT01: the pulse generator program.
#include <QApplication>
#include <QStyleFactory>

#include "platform/DisplayCheck.h"
#include "pulsegen/window/Takt_u01.h"

int main(int argc, char* argv[]) {
  ruva::platform::TDisplayGuard display("TAKT01", argc, argv);  // without one: a line, status 1
  QApplication app(argc, argv);
  display.Started();
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  ruva::pulsegen::TForm1 form;
  form.show();
  form.activateWindow();  // start-up runs on the first activation
  return QApplication::exec();
}
