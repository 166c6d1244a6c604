// The yardstick of the window start-up: a Qt window holding one label, built
// as the analyzer window is. bench/startup.sh times both.

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel label(QStringLiteral("RuVA"));
  label.show();
  return app.exec();
}
