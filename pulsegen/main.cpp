// TAKT01: the pulse generator program.
#include <QApplication>
#include <QStyleFactory>

#include "pulsegen/window/Takt_u01.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  ruva::pulsegen::TForm1 form;
  form.show();
  form.activateWindow();  // start-up runs on the first activation
  return QApplication::exec();
}
