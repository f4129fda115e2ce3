#pragma once
// Small controls of the sales screen.

#include <QAbstractButton>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>

#include <initializer_list>
#include <utility>

// A centred label that shrinks its font when the text would not fit, so a
// long total is never cut off. Its text is drawn from a cache of one picture
// per character: glyphs this large are not cached by the paint engine, and
// the total is repainted on every scan.
class FittingLabel final : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Glyph {
        QPixmap picture;
        qreal advance = 0;
    };
    const Glyph& glyph(QChar c, const QFont& font);

    QHash<QChar, Glyph> m_glyphs;
    QFont m_glyphFont;
    QColor m_glyphColour;
    qreal m_glyphRatio = 0;
};

// A picture stretched to its control inside a thin fixed border, pressed like
// a button by a click or a touch (and by assistive technology). It never takes
// the keyboard focus.
class PictureKey final : public QAbstractButton {
    Q_OBJECT
public:
    explicit PictureKey(QWidget* parent = nullptr);

    // The picture in the file at `path`, already decoded at the key's size
    // when given: a key of another size decodes it again at its own, so that
    // its picture is always copied as it is, never scaled.
    void setPicture(const QString& path, const QImage& decoded = {});
    const QImage& image() const { return m_image; }
    // The size a picture is drawn at without scaling: inside the border, in device pixels.
    QSize pictureSize() const;
    // The product's name, drawn as the pictures carry it when there is no picture.
    void setLabel(const QString& label);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintBare(QPainter& painter, const QRect& inside);

    QImage m_image;
    QString m_path;
    QSize m_triedAt; // the last size the file was decoded at, whether or not it could be
    QString m_label;
};

// The hidden receipt buffer: holds the last receipt's text. Nobody sees it,
// so it is a plain widget until it is ever shown: then it becomes a read-only
// multi-line field, laid out at that moment (a text field built at start pays
// for its document and its font before the first frame).
class ReceiptBuffer final : public QWidget {
    Q_OBJECT
public:
    explicit ReceiptBuffer(QWidget* parent);
    void setText(QString text);
    const QString& text() const { return m_text; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_text;
    QPlainTextEdit* m_view = nullptr; // once shown
};

class QPushButton;

// A flat button in one colour, a shade darker while pressed. It never takes
// the keyboard focus: the barcode field keeps it.
QPushButton* colouredButton(const QString& name, const QString& text, const QColor& colour,
                            QWidget* parent);
// Paints the widget's background in one colour.
void fillBackground(QWidget* widget, const QColor& colour);
// Gives the widget's palette these colours.
void recolour(QWidget* widget,
              std::initializer_list<std::pair<QPalette::ColorRole, QColor>> colours);
