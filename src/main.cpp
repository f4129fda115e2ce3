#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream(stdout) << QStringLiteral("talvirek: the sale core is built; the window comes with the sales screen.\n");
    return 0;
}
