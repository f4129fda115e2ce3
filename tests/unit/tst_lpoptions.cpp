// The desktop's lpoptions files read as libcups reads them: the default
// destination, each destination's options, comments and blanks, and files
// that are not what they should be (a device, a pipe, a huge file).
#include "print/lpoptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using Options = QList<QPair<QByteArray, QByteArray>>;
// Registers the list of name and value pairs so QTest can hold it in a data column and print it
// when a comparison fails.
Q_DECLARE_METATYPE(Options)

class TestLpoptions : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function. It points HOME and CUPS_SERVERROOT into m_dir, so the user
    // file is home/.cups/lpoptions there and the system file is etc/lpoptions.
    void init();
    void cleanup();
    void filesAreReadAsLibcupsReadsThem_data();
    void filesAreReadAsLibcupsReadsThem();
    void optionsAreParsedAsLibcupsParsesThem_data();
    void optionsAreParsedAsLibcupsParsesThem();
    void theUsersOwnWinsOverTheSystems();
    void whatIsNoFileIsNone_data();
    void whatIsNoFileIsNone();

private:
    void writeUserFile(const QByteArray& contents);
    // One directory serves the whole object. cleanup removes both lpoptions files after each test,
    // so the next test starts with neither.
    QTemporaryDir m_dir;
};

void TestLpoptions::init() {
    QVERIFY(m_dir.isValid());
    qputenv("HOME", QFile::encodeName(m_dir.path() + u"/home"_s));
    qputenv("CUPS_SERVERROOT", QFile::encodeName(m_dir.path() + u"/etc"_s));
    QDir(m_dir.path()).mkpath(u"home/.cups"_s);
    QDir(m_dir.path()).mkpath(u"etc"_s);
    // Both variables are cleared so the running environment names no destination of its own beside
    // what the files say.
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
}

// Runs after each test function, whether it passed or failed.
void TestLpoptions::cleanup() {
    QFile::remove(m_dir.path() + u"/home/.cups/lpoptions"_s);
    QFile::remove(m_dir.path() + u"/etc/lpoptions"_s);
}

void TestLpoptions::writeUserFile(const QByteArray& contents) {
    QFile file(m_dir.path() + u"/home/.cups/lpoptions"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The QFile closes when it goes out of scope, so the contents are on disk before the caller
    // reads them.
    file.write(contents);
}

void TestLpoptions::filesAreReadAsLibcupsReadsThem_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("defaultName"); // empty: the scheduler's
    QTest::addColumn<QByteArray>("instance");
    QTest::addColumn<Options>("options"); // those of fis
    QTest::newRow("a plain default") << "Default fis\n"_ba
                                     << "fis"_ba
                                     << ""_ba << Options{};
    QTest::newRow("a tab between keyword and name") << "Default\tfis\n"_ba
                                                    << "fis"_ba
                                                    << ""_ba << Options{};
    // Leading blanks, tabs around every word and a CRLF ending still give the Dest line its two
    // options. With no Default line, no name is chosen.
    QTest::newRow("blanks and tabs everywhere")
        << " \t Dest \t fis \t copies=2\t  media=A4 \r\n"_ba
        << ""_ba
        << ""_ba << Options{{"copies", "2"}, {"media", "A4"}};
    // Keywords match without regard to case, so DEFAULT and dest both act.
    QTest::newRow("keywords in any case") << "DEFAULT fis\ndest fis cut=no\n"_ba
                                          << "fis"_ba
                                          << ""_ba << Options{{"cut", "no"}};
    // Options on a Default line belong to the instance fis/gece, so fis without an instance ends
    // with no options of its own.
    QTest::newRow("an instance") << "Default fis/gece talvirek-cut=no\n"_ba
                                 << "fis"_ba
                                 << "gece"_ba << Options{};
    QTest::newRow("a comment line") << "# Default ofis\nDefault fis\n"_ba
                                    << "fis"_ba
                                    << ""_ba << Options{};
    // Everything from the hash on is a comment, so copies=3 never applies.
    QTest::newRow("a comment after options") << "Dest fis media=A4 # copies=3\n"_ba
                                             << ""_ba
                                             << ""_ba << Options{{"media", "A4"}};
    // The backslash keeps the hash from starting a comment and is dropped from the value.
    QTest::newRow("an escaped hash is kept") << "Dest fis job-name=a\\#b\n"_ba
                                             << ""_ba
                                             << ""_ba << Options{{"job-name", "a#b"}};
    // The reader does not act on Printer, and Default and Dest without a name are skipped, so
    // nothing is chosen and fis has no options.
    QTest::newRow("other keywords pass") << "Printer fis\nDefault\nDest\n"_ba
                                         << ""_ba
                                         << ""_ba << Options{};
    // Applied in their order, so the later stands.
    QTest::newRow("the same destination twice")
        << "Dest fis copies=2\nDest fis copies=3\n"_ba
        << ""_ba
        << ""_ba << Options{{"copies", "2"}, {"copies", "3"}};
}

void TestLpoptions::filesAreReadAsLibcupsReadsThem() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, defaultName);
    QFETCH(QByteArray, instance);
    QFETCH(Options, options);
    writeUserFile(file);
    // The result converts to true only when a default was chosen. A missing one is compared as an
    // empty name and instance.
    const auto chosen = lpoptions::userDefault();
    QCOMPARE(chosen ? chosen->name : QByteArray(), defaultName);
    QCOMPARE(chosen ? chosen->instance : QByteArray(), instance);
    // Every row asks for fis without an instance.
    QCOMPARE(lpoptions::optionsFor({"fis", {}}), options);
}

void TestLpoptions::optionsAreParsedAsLibcupsParsesThem_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Options>("options");
    QTest::newRow("name=value") << "a=1 b=2"_ba << Options{{"a", "1"}, {"b", "2"}};
    // A bare name reads as true. A name prefixed with no reads as false, with the prefix dropped,
    // so nocut becomes cut=false.
    QTest::newRow("a name alone is true, noNAME false")
        << "collate nocut"_ba << Options{{"collate", "true"}, {"cut", "false"}};
    QTest::newRow("single and double quotes hold blanks")
        << "a='x y' b=\"p\tq\""_ba << Options{{"a", "x y"}, {"b", "p\tq"}};
    QTest::newRow("a backslash escapes")
        << "a=x\\ y b='it\\'s'"_ba << Options{{"a", "x y"}, {"b", "it's"}};
    // The value runs to the matching closing brace, nested braces included, and keeps them.
    QTest::newRow("a collection keeps its braces")
        << "media-col={media-size={x-dimension=8000}} c=1"_ba
        << Options{{"media-col", "{media-size={x-dimension=8000}}"}, {"c", "1"}};
    // The two spellings count as one name: the first spelling stays, and the later value replaces
    // the earlier one.
    QTest::newRow("names alike whatever their case: the later value")
        << "Cut=no cut=yes"_ba << Options{{"Cut", "yes"}};
    // "a=" gives a an empty value, and parsing carries on with b.
    QTest::newRow("an empty value") << "a= b=2"_ba << Options{{"a", ""}, {"b", "2"}};
}

void TestLpoptions::optionsAreParsedAsLibcupsParsesThem() {
    QFETCH(QByteArray, text);
    QFETCH(Options, options);
    QCOMPARE(lpoptions::parseOptions(text), options);
}

void TestLpoptions::theUsersOwnWinsOverTheSystems() {
    QFile system(m_dir.path() + u"/etc/lpoptions"_s);
    QVERIFY(system.open(QIODevice::WriteOnly));
    // Written first and read first, so the system file's options come before the user's in the
    // list.
    system.write("Default ofis\nDest fis talvirek-cut=no copies=2\n");
    system.close();
    writeUserFile("Default fis\nDest fis talvirek-cut=yes\n");
    // The user's Default line wins over the system's ofis.
    QCOMPARE(lpoptions::userDefault()->name, "fis"_ba);
    // Applied in order, the user's last: it is the one that stands.
    const Options options = lpoptions::optionsFor({"fis", {}});
    QCOMPARE(options, (Options{{"talvirek-cut", "no"}, {"copies", "2"}, {"talvirek-cut", "yes"}}));
}

// Each kind puts something other than a small regular file where the user's lpoptions belongs.
enum class NotAFile { Device, Pipe, Huge, Directory };

void TestLpoptions::whatIsNoFileIsNone_data() {
    QTest::addColumn<NotAFile>("what");
    QTest::newRow("a link to /dev/zero") << NotAFile::Device;
    QTest::newRow("a pipe nobody writes") << NotAFile::Pipe;
    QTest::newRow("past 64 KiB") << NotAFile::Huge;
    QTest::newRow("a folder") << NotAFile::Directory;
}

void TestLpoptions::whatIsNoFileIsNone() {
    QFETCH(NotAFile, what);
    const QString path = m_dir.path() + u"/home/.cups/lpoptions"_s;
    QFile system(m_dir.path() + u"/etc/lpoptions"_s);
    QVERIFY(system.open(QIODevice::WriteOnly));
    system.write("Default ofis\n");
    system.close();
    switch (what) {
    case NotAFile::Device:
        // Reading /dev/zero never reaches an end of file, yet the test expects userDefault to
        // return.
        QVERIFY(QFile::link(u"/dev/zero"_s, path));
        break;
    case NotAFile::Pipe:
        // Opening this FIFO for reading would wait for a writer that never comes, yet the test
        // expects userDefault to return.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    case NotAFile::Huge:
        // Twelve bytes of a valid Default line plus largestFile filler bytes put the file twelve
        // bytes past the limit, though its one real line is good.
        writeUserFile("Default fis\n" + QByteArray(lpoptions::largestFile, '#'));
        break;
    case NotAFile::Directory:
        // mkpath makes the lpoptions path itself a directory.
        QVERIFY(QDir().mkpath(path));
        break;
    }
    // Neither a crash nor a wait: the user has no file, the system's counts.
    const auto chosen = lpoptions::userDefault();
    QVERIFY(chosen);
    QCOMPARE(chosen->name, "ofis"_ba);
    QCOMPARE(lpoptions::optionsFor({"fis", {}}), Options{});
    // For each kind only one of these two calls applies: remove takes the link, FIFO or file, and
    // rmdir takes the directory. Otherwise the next row could not create its own kind at this
    // path.
    QFile::remove(path);
    QDir().rmdir(path);
}

QTEST_GUILESS_MAIN(TestLpoptions)
#include "tst_lpoptions.moc"
