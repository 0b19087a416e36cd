// desktop_grab WINDOW OUT.png: saves what an X server shows of one window (its id, decimal) as a
// picture, for the desktop tests to look at from outside the program that drew it.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: desktop_grab WINDOW OUT.png\n");
    return 2;
  }
  QGuiApplication application(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return 1;
  const QPixmap shot = screen->grabWindow(static_cast<WId>(std::strtoull(argv[1], nullptr, 10)));
  return !shot.isNull() && shot.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
