#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Oravel"));
    window.resize(500, 650);
    window.show();
    return app.exec();
}
