// The idle floor of a Qt window: one label, nothing else.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label("Qt label");
    label.setWindowTitle("Qt label");
    label.resize(300, 100);
    label.show();
    return QApplication::exec();
}
