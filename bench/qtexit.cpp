// The floor for a hand-over: a program linked against the same Qt libraries
// as ours that ends at once in main. What it costs is loading them.
#include <QApplication>

int main(int argc, char *argv[])
{
    if (argc > 1000) {  // never: keeps the libraries linked
        QApplication app(argc, argv);
        return app.exec();
    }
    return 0;
}
