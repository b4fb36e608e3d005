// The floor for a Qt Widgets window like ours: the same number and kinds of
// widgets (2 group boxes, 19 labels, 19 line edits, 3 buttons, 1 picture
// label) at fixed positions, with default fonts and nothing computed.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Qt floor");
    window.resize(787, 436);
    auto *left = new QGroupBox("Group one", &window);
    left->setGeometry(8, 8, 457, 425);
    auto *right = new QGroupBox("Group two", &window);
    right->setGeometry(471, 8, 314, 361);
    for (int i = 0; i < 19; ++i) {
        QWidget *parent = i < 11 ? left : right;
        const int row = i < 11 ? i : i - 11;
        auto *label = new QLabel(QString("Label number %1").arg(i + 1), parent);
        label->setGeometry(10, 30 + 32 * row, 200, 18);
        auto *edit = new QLineEdit(QString::number(i * 7), parent);
        edit->setGeometry(i < 11 ? 374 : 182, 28 + 32 * row, 60, 26);
    }
    (new QPushButton("Button one", left))->setGeometry(19, 390, 425, 31);
    (new QPushButton("Button two", right))->setGeometry(112, 320, 121, 31);
    (new QPushButton("Button three", &window))->setGeometry(634, 391, 145, 33);
    (new QLabel(right))->setGeometry(155, 29, 151, 154);
    window.show();
    return app.exec();
}
