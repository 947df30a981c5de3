#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Velko");
    QLabel label("Velko");
    label.show();
    return app.exec();
}
