// The anchors for a scan, taking the same keys as the barcode field; Enter
// empties the field, as a scan does.
// - bench_lineedit (the last round's anchor): a bare top-level QLineEdit of
//   the field's size and font at 1366x768.
// - bench_fieldwindow: a plain QLineEdit at the field's place, of its size
//   and font, inside a maximized window, as the field stands in the sales
//   screen; read from the FIELD line of the file TALVIREK_SCREEN_TEXTS names
//   (bench_screen --texts writes it).
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QScreen>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
#ifdef TALVIREK_FIELD_IN_WINDOW
    QWidget window;
    window.setWindowTitle(QStringLiteral("ANCHOR"));
    auto* field = new QLineEdit(&window);
    QFile texts(qEnvironmentVariable("TALVIREK_SCREEN_TEXTS"));
    if (!texts.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("bench_fieldwindow: TALVIREK_SCREEN_TEXTS must name the screen's texts");
    for (const QByteArray& line : texts.readAll().split('\n')) {
        const QStringList parts = QString::fromUtf8(line).split(u'\t');
        if (parts.size() != 3 || parts[0] != u"FIELD")
            continue;
        const QStringList r = parts[1].split(u',');
        field->setGeometry(r.value(0).toInt(), r.value(1).toInt(), r.value(2).toInt(),
                           r.value(3).toInt());
        QFont font;
        font.fromString(parts[2]);
        field->setFont(font);
    }
    QObject::connect(field, &QLineEdit::returnPressed, field, &QLineEdit::clear);
    window.setGeometry(window.screen()->availableGeometry());
    window.showMaximized();
    field->setFocus();
#else
    QLineEdit field;
    field.setWindowTitle(QStringLiteral("ANCHOR"));
    QFont font(QStringLiteral("Tahoma"));
    font.setBold(true);
    font.setPixelSize(47);
    field.setFont(font);
    field.resize(760, 55);
    QObject::connect(&field, &QLineEdit::returnPressed, &field, &QLineEdit::clear);
    field.show();
#endif
    return app.exec();
}
