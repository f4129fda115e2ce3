#pragma once
// The print tests' fixture: a private CUPS scheduler whose queues keep every
// document, started once for a test program, with an A4 office printer as
// the desktop's default before each test; the sale the tests ring up and the
// receipt it prints; waiting for the documents the scheduler keeps.

#include "privatecups.h"
#include "windowfixture.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class Satis;

// The moment of the sale on its receipt.
inline const QDateTime saleMoment(QDate(2026, 12, 12), QTime(14, 5, 9));
// The receipt of one sale as the tests ring it up: a scan, keys 2 and 15.
extern const QStringList saleLines;

void ringUpTheSale(Satis& satis);
void pressYazdir(Satis& satis);
// The notice that a receipt did not print.
bool noticeShown(Satis& satis);
// What the receipt notice says, empty while it is not shown.
QString noticeText(Satis& satis);
// Text lines of a PDF with runs of blanks folded, empty lines dropped.
QStringList pdfLines(const QString& pdf, int* pages = nullptr);

// The newest job of a queue, as the scheduler holds it: its number and name;
// through libcups opened as the program opens it (the tests do not link it).
struct Job {
    int id = 0;
    QByteArray title;
};
Job newestJob(const QString& queue);

class PrintTest : public QObject {
    Q_OBJECT
protected slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

protected:
    // One receipt through a printer of its own, with the scheduler at server;
    // how long its printing took to end (-1: it never did).
    qint64 printAlone(const QByteArray& server);
    void admin(const QString& program, const QStringList& arguments);
    void addQueue(const QString& name, const QByteArray& ppd);
    QStringList spooledDocuments() const;
    QString waitForNewDocument(int before);
    QStringList waitForDocuments(int before, int count);
    // Presses YAZDIR and waits for the document it sends; empty if none came.
    QString printAndWait(Satis& satis);
    // Runs the event loop for a while and gives the longest time it did not answer.
    qint64 longestStall(int milliseconds);

    QTemporaryDir m_root;
    QTemporaryDir m_workDir;
    std::unique_ptr<PrivateCups> m_cups;
    QString m_socket;
    QString m_server;
};
