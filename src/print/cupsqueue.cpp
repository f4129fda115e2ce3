#include "cupsqueue.h"

#include "cupsconnection.h"
#include "cupslibrary.h"
#include "lpoptions.h"

#include <chrono>
#include <initializer_list>
#include <thread>

namespace {
// Option names folded as libcups compares them: ASCII letters alone.
QByteArray folded(const QString& key) {
    QByteArray name = key.toUtf8();
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return name;
}
} // namespace

QString QueueInfo::option(const QString& key) const {
    const auto at = m_index.constFind(folded(key));
    return at == m_index.cend() ? QString() : options.at(*at).second;
}

void QueueInfo::setOption(const QString& key, const QString& value) {
    const QByteArray name = folded(key);
    if (const auto at = m_index.constFind(name); at != m_index.cend()) {
        options[*at].second = value;
        return;
    }
    m_index.insert(name, options.size());
    options.append({key, value});
}

namespace {
// Opened by the connection; nothing here runs before that has succeeded.
const CupsLibrary& cups() {
    return *CupsLibrary::get();
}

// Margins in hundredths of a millimetre, as IPP gives them.
struct Margins {
    int left = 0, right = 0, top = 0, bottom = 0;
    bool borderless() const { return !left && !right && !top && !bottom; }
    int sum() const { return left + right + top + bottom; }
};

int collectionInteger(ipp_t* collection, const char* name) {
    return cups().ippGetInteger(cups().ippFindAttribute(collection, name, IPP_TAG_INTEGER), 0);
}

// The margins the queue lists for a paper of this size: the smallest that
// are not borderless (a size listed both ways prints with its margins).
std::optional<Margins> listedMargins(ipp_t* attributes, int width, int length) {
    ipp_attribute_t* database =
        cups().ippFindAttribute(attributes, "media-col-database", IPP_TAG_BEGIN_COLLECTION);
    std::optional<Margins> best;
    for (int i = 0; i < cups().ippGetCount(database); ++i) {
        ipp_t* media = cups().ippGetCollection(database, i);
        ipp_t* size = cups().ippGetCollection(
            cups().ippFindAttribute(media, "media-size", IPP_TAG_BEGIN_COLLECTION), 0);
        if (!size || collectionInteger(size, "x-dimension") != width ||
            collectionInteger(size, "y-dimension") != length)
            continue;
        Margins m;
        m.left = collectionInteger(media, "media-left-margin");
        m.right = collectionInteger(media, "media-right-margin");
        m.top = collectionInteger(media, "media-top-margin");
        m.bottom = collectionInteger(media, "media-bottom-margin");
        if (!best || (best->borderless() && !m.borderless()) ||
            (best->borderless() == m.borderless() && m.sum() < best->sum()))
            best = m;
    }
    return best;
}

// The paper a receipt goes on: the user's own default (lpoptions -o media=...
// or PageSize=...), else the queue's default as the queue itself names it.
std::optional<QueuePaper> paperOf(const QueueInfo& queue, ipp_t* attributes) {
    QByteArray chosen = queue.option(QStringLiteral("media")).toUtf8();
    if (chosen.isEmpty())
        chosen = queue.option(QStringLiteral("PageSize")).toUtf8();
    const char* wanted = chosen.isEmpty() ? nullptr : chosen.constData();
    if (!wanted)
        wanted = cups().ippGetString(
            cups().ippFindAttribute(attributes, "media-default", IPP_TAG_ZERO), 0, nullptr);
    if (!wanted || !*wanted)
        return std::nullopt;
    pwg_media_t* known = cups().pwgMediaForPWG(wanted);
    if (!known)
        known = cups().pwgMediaForPPD(wanted);
    if (!known)
        known = cups().pwgMediaForLegacy(wanted);
    if (!known || known->width <= 0 || known->length <= 0)
        return std::nullopt;
    QueuePaper paper; // a size the queue does not list keeps the usual margins
    paper.media = QString::fromUtf8(known->pwg);
    paper.width = known->width / 100.0;
    paper.length = known->length / 100.0;
    if (const auto margins = listedMargins(attributes, known->width, known->length)) {
        paper.left = margins->left / 100.0;
        paper.right = margins->right / 100.0;
        paper.top = margins->top / 100.0;
        paper.bottom = margins->bottom / 100.0;
    }
    if (!receiptFits(paper))
        return std::nullopt;
    return paper;
}

// What the queue says of its paper (media-default, media-col-database), or
// nothing; owned by the caller.
ipp_t* paperAttributes(CupsConnection& connection, const QueueInfo& queue) {
    // libcups's own way to these (cupsCopyDestInfo) sleeps for up to half a
    // minute at a time while the scheduler says it is busy, deaf to a cut.
    constexpr int busyTries = 5;
    const QByteArray supported = queue.option(QStringLiteral("printer-uri-supported")).toUtf8();
    if (supported.isEmpty())
        return nullptr;
    for (int attempt = 1; !connection.cutOff(); ++attempt) {
        ipp_t* request = CupsConnection::newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri",
                                                    supported.constData(),
                                                    {"media-default", "media-col-database"});
        ipp_t* response = connection.ask(request, "/");
        if (CupsConnection::succeeded(response))
            return response;
        const bool busy = response && cups().ippGetStatusCode(response) == IPP_STATUS_ERROR_BUSY;
        cups().ippDelete(response);
        if (!busy || attempt == busyTries)
            return nullptr;
        // Busy: asked again a second later, a few times.
        for (int tenth = 0; tenth < 10 && !connection.cutOff(); ++tenth)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return nullptr;
}

// The queue's description and default options (the scheduler's default
// queue's for no name), or nothing.
std::optional<QueueInfo> describe(CupsConnection& connection, const QByteArray& name) {
    // The queue's description as lpstat shows it: every "-default" attribute
    // is an option under its plain name (talvirek-columns, media), the rest
    // under their own. The scheduler's default (no name) answers with its
    // description too: one question either way.
    const std::initializer_list<const char*> wanted = {"printer-defaults", "printer-make-and-model",
                                                       "printer-name", "printer-uri-supported"};
    ipp_t* request =
        name.isEmpty()
            ? CupsConnection::newRequest(IPP_OP_CUPS_GET_DEFAULT, nullptr, nullptr, wanted)
            : CupsConnection::newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri",
                                         CupsConnection::printerUri(name).constData(), wanted);
    ipp_t* response = connection.ask(request, "/");
    if (!CupsConnection::succeeded(response)) {
        cups().ippDelete(response);
        return std::nullopt;
    }
    QueueInfo info;
    for (ipp_attribute_t* a = cups().ippFirstAttribute(response); a;
         a = cups().ippNextAttribute(response)) {
        const char* attribute = cups().ippGetName(a);
        if (!attribute || cups().ippGetGroupTag(a) != IPP_TAG_PRINTER)
            continue;
        QByteArray key(attribute);
        if (key.endsWith("-default"))
            key.chop(8);
        char value[2048];
        cups().ippAttributeString(a, value, sizeof value);
        info.setOption(QString::fromUtf8(key), QString::fromUtf8(value));
    }
    cups().ippDelete(response);
    info.name = info.option(QStringLiteral("printer-name"));
    if (info.name.isEmpty())
        return std::nullopt;
    return info;
}

} // namespace

bool receiptFits(const QueuePaper& paper) {
    // Narrower than the narrowest roll, or a sheet no printer takes; and
    // room for at least a line of text across and down.
    constexpr double narrowest = 40, largest = 1500, lineAcross = 30, lineDown = 10;
    const double across = paper.width - paper.left - paper.right;
    const double down = paper.length - paper.top - paper.bottom;
    return paper.width >= narrowest && paper.width <= largest && paper.length >= narrowest &&
           paper.length <= largest && paper.left >= 0 && paper.right >= 0 && paper.top >= 0 &&
           paper.bottom >= 0 && across >= lineAcross && down >= lineDown;
}

namespace cupsqueue {

std::optional<QueueInfo> defaultQueue(CupsConnection& connection) {
    if (!connection.usable())
        return std::nullopt;
    // The user's own choice first, as lp makes it; then the scheduler's.
    lpoptions::Destination chosen;
    if (const auto mine = lpoptions::userDefault())
        chosen = *mine;
    std::optional<QueueInfo> info = describe(connection, chosen.name);
    if (!info || connection.cutOff())
        return std::nullopt;
    chosen.name = info->name.toUtf8();
    for (const auto& [key, value] : lpoptions::optionsFor(chosen))
        info->setOption(QString::fromUtf8(key), QString::fromUtf8(value));
    // CUPS names a queue without a driver this way: what it is sent, it prints as it is.
    info->raw = info->option(QStringLiteral("printer-make-and-model")) == u"Local Raw Printer";
    return info;
}

void readPaper(CupsConnection& connection, QueueInfo& queue) {
    if (queue.raw || !connection.usable())
        return;
    if (ipp_t* attributes = paperAttributes(connection, queue)) {
        if (const auto paper = paperOf(queue, attributes))
            queue.paper = *paper;
        cups().ippDelete(attributes);
    }
}

} // namespace cupsqueue
