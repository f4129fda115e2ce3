// The anchor for a scan: a bare QLineEdit of the barcode field's size and
// font at 1366x768, taking the same keys. Enter empties it, as a scan does.
#include <QApplication>
#include <QLineEdit>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QLineEdit field;
    field.setWindowTitle(QStringLiteral("ANCHOR"));
    QFont font(QStringLiteral("Tahoma"));
    font.setBold(true);
    font.setPixelSize(47);
    field.setFont(font);
    field.resize(760, 55);
    QObject::connect(&field, &QLineEdit::returnPressed, &field, &QLineEdit::clear);
    field.show();
    return app.exec();
}
