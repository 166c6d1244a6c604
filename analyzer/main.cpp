// RUVA21: the logic analyzer program.
#include <QApplication>
#include <QStyleFactory>

#include "analyzer/Unit21.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  ruva::analyzer::TForm1 form;
  form.show();
  form.activateWindow();  // start-up runs on the first activation
  return QApplication::exec();
}
