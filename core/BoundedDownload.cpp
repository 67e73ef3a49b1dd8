/*
 * Carries one HTTP request from start to a single verdict. get() and post() start it and wire the
 * reply's signals to the handlers; arriving bytes are counted, hashed and stored in one place, and
 * onFinished() runs the final checks and reports. Failures go through fail(), which records a
 * reason and stops the reply but does not report by itself; the reply's own finished signal,
 * delivered through the event loop, leads to onFinished(). The handlers share m_error as the sign
 * that the request is already lost.
 */
#include "core/BoundedDownload.h"

#include "core/InputLimits.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

int g_stallMs = BoundedDownload::kDefaultStallMs;

// Divides whole numbers, so sizes are rounded down: one and a half MiB reads "1 MiB".
QString sizeText(qint64 bytes)
{
    if (bytes >= InputLimits::kMiB)
        return QStringLiteral("%1 MiB").arg(bytes / InputLimits::kMiB);
    if (bytes >= InputLimits::kKiB)
        return QStringLiteral("%1 KiB").arg(bytes / InputLimits::kKiB);
    return QStringLiteral("%1 bytes").arg(bytes);
}

bool webScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

void BoundedDownload::setStallTimeout(int ms)
{
    g_stallMs = ms;
}

QNetworkRequest BoundedDownload::prepared(QNetworkRequest request)
{
    // Qt follows redirects only between web addresses and never from https
    // down to http, and at most kMaxRedirects times; each one is seen again
    // in onRedirected.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(InputLimits::kMaxRedirects);
    // The timer concerns silence, not total time: a slow download that keeps moving is not cut
    // off.
    request.setTransferTimeout(g_stallMs);
    return request;
}

BoundedDownload *BoundedDownload::get(QNetworkAccessManager *nam, QNetworkRequest request, qint64 maxBytes,
                                      QObject *parent)
{
    const QUrl url = request.url();
    auto *d = new BoundedDownload(nam->get(prepared(request)), maxBytes, parent);
    // Refused only after the object exists, so the caller gets a valid pointer and learns of the
    // refusal through finished(false), as with other failures.
    if (!webScheme(url))
        d->abort(QStringLiteral("%1 is not a web address").arg(url.toDisplayString()));
    return d;
}

BoundedDownload *BoundedDownload::post(QNetworkAccessManager *nam, QNetworkRequest request, const QByteArray &body,
                                       qint64 maxBytes, QObject *parent)
{
    const QUrl url = request.url();
    auto *d = new BoundedDownload(nam->post(prepared(request), body), maxBytes, parent);
    if (!webScheme(url))
        d->abort(QStringLiteral("%1 is not a web address").arg(url.toDisplayString()));
    return d;
}

BoundedDownload::BoundedDownload(QNetworkReply *reply, qint64 maxBytes, QObject *parent)
    : QObject(parent)
    , m_reply(reply)
    , m_maxBytes(maxBytes)
{
    // The reply stays the manager's child: a manager that goes first takes
    // its replies with it, and m_reply then reads null.
    connect(reply, &QNetworkReply::metaDataChanged, this, &BoundedDownload::onMetaData);
    connect(reply, &QNetworkReply::readyRead, this, &BoundedDownload::onReadyRead);
    connect(reply, &QNetworkReply::redirected, this, &BoundedDownload::onRedirected);
    connect(reply, &QNetworkReply::downloadProgress, this, &BoundedDownload::progress);
    // Queued: a reply that fails at once (a refused address) must not finish
    // before the caller has connected to finished().
    connect(reply, &QNetworkReply::finished, this, &BoundedDownload::onFinished, Qt::QueuedConnection);
}

// Must precede the first chunk: while m_file is null, onReadyRead() puts bytes into m_body, and
// they would be missing from the file. The target itself stays untouched until the commit in
// onFinished(). If opening fails, finished(false) still follows the false returned here.
bool BoundedDownload::saveTo(const QString &path)
{
    m_path = path;
    m_file.reset(new QSaveFile(path));
    if (!m_file->open(QIODevice::WriteOnly)) {
        abort(QStringLiteral("cannot write %1: %2").arg(path, m_file->errorString()));
        return false;
    }
    return true;
}

void BoundedDownload::expectListedSize(const QVariant &size)
{
    // A missing value, text that is no number, or 0 leaves m_expectedBytes at -1, which turns the
    // size check off.
    bool known = false;
    const qint64 bytes = size.toLongLong(&known);
    if (known && bytes > 0)
        expectBytes(bytes);
}

void BoundedDownload::expectSha256(const QString &hex)
{
    // Lower case because toHex() produces lower case and the two are compared as plain strings.
    m_expectedSha = hex.trimmed().toLower();
}

// Names the address first asked for, even after redirects, so messages show what the caller
// requested. Empty once the reply is gone.
QString BoundedDownload::target() const
{
    return m_reply ? m_reply->request().url().toDisplayString() : QString();
}

// The first reason wins. It is stored before the reply is aborted, because aborting makes the
// reply raise signals and a cancellation error of its own; with m_error set, the handlers ignore
// those and the real cause survives.
void BoundedDownload::fail(const QString &reason)
{
    if (!m_error.isEmpty())
        return;
    m_error = reason;
    if (m_file)
        m_file->cancelWriting();
    m_body.clear();
    if (m_reply && m_reply->isRunning())
        m_reply->abort();
}

void BoundedDownload::abort(const QString &reason)
{
    fail(reason);
}

// Refuses an oversized answer from its announced length, before the body is taken. The header may
// be absent or wrong, so onReadyRead() counts the actual bytes as well.
void BoundedDownload::onMetaData()
{
    if (!m_reply)
        return;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A redirect's own body does not count.
    if (length.isValid() && length.toLongLong() > m_maxBytes && (status < 300 || status >= 400))
        fail(QStringLiteral("the answer of %1 is %2; at most %3 are accepted")
                 .arg(target(), sizeText(length.toLongLong()), sizeText(m_maxBytes)));
}

// Also called by onFinished() to take what is left in the reply.
void BoundedDownload::onReadyRead()
{
    if (!m_reply || !m_error.isEmpty())
        return;
    const QByteArray chunk = m_reply->read(m_reply->bytesAvailable());
    m_received += chunk.size();
    // Tested before hashing and storing, so the chunk that crosses the limit is dropped. With a
    // limit of 1000 and 900 received, a chunk of 100 still passes and one of 101 fails.
    if (m_received > m_maxBytes) {
        fail(QStringLiteral("the answer of %1 is larger than %2; it was stopped").arg(target(), sizeText(m_maxBytes)));
        return;
    }
    m_hash.addData(chunk);
    if (m_file) {
        if (m_file->write(chunk) != chunk.size())
            fail(QStringLiteral("cannot write %1: %2").arg(m_path, m_file->errorString()));
    } else {
        m_body += chunk;
    }
}

void BoundedDownload::onRedirected(const QUrl &url)
{
    ++m_redirects;
    if (!webScheme(url)) {
        fail(QStringLiteral("%1 redirected to %2, which is not a web address").arg(target(), url.toDisplayString()));
        return;
    }
    // Exactly kMaxRedirects are allowed; the next one fails.
    if (m_redirects > InputLimits::kMaxRedirects) {
        fail(QStringLiteral("%1 redirected more than %2 times").arg(target()).arg(InputLimits::kMaxRedirects));
        return;
    }
    // What arrived with the redirect is not the answer.
    m_received = 0;
    m_body.clear();
}

void BoundedDownload::onFinished()
{
    if (m_done)
        return;
    // Set first, so that a second finished signal does nothing and the destructor leaves the reply
    // alone.
    m_done = true;
    if (m_reply && m_error.isEmpty()) {
        // Takes the remaining bytes before the totals and the hash are judged; this may itself
        // fail, which the first branch below catches.
        onReadyRead();
        m_status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QString reason = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        // The order matters. Status comes before the network error because Qt reports a 404 as an
        // error too, and the status says more. A status of 0 means no HTTP answer came, so the
        // network error explains it. Length, listed size and checksum follow, and commit() stands
        // last, so the target is replaced only after the other checks passed.
        if (!m_error.isEmpty()) {
            // refused while the last bytes were read
        } else if (m_reply->error() == QNetworkReply::TooManyRedirectsError) {
            fail(QStringLiteral("%1 redirected more than %2 times").arg(target()).arg(InputLimits::kMaxRedirects));
        } else if (m_status >= 300 && m_status < 400) {
            // A redirect Qt would not follow: to another scheme, or down from https.
            const QUrl next = m_reply->url().resolved(QUrl::fromEncoded(m_reply->rawHeader("Location")));
            fail(webScheme(next) ? QStringLiteral("%1 redirected to %2, which was not followed")
                                       .arg(target(), next.toDisplayString())
                                 : QStringLiteral("%1 redirected to %2, which is not a web address")
                                       .arg(target(), next.toDisplayString()));
        } else if (m_status != 0 && (m_status < 200 || m_status > 299)) {
            fail(QStringLiteral("%1 answered HTTP %2%3")
                     .arg(target())
                     .arg(m_status)
                     .arg(reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason)));
        } else if (m_reply->error() != QNetworkReply::NoError) {
            fail(QStringLiteral("%1: %2").arg(target(), m_reply->errorString()));
        } else if (length.isValid() && length.toLongLong() != m_received) {
            fail(QStringLiteral("the answer of %1 was cut short (%2 of %3 bytes)")
                     .arg(target())
                     .arg(m_received)
                     .arg(length.toLongLong()));
        } else if (m_expectedBytes >= 0 && m_received != m_expectedBytes) {
            fail(QStringLiteral("the file from %1 has %2 bytes instead of the %3 its release lists")
                     .arg(target())
                     .arg(m_received)
                     .arg(m_expectedBytes));
        } else if (!m_expectedSha.isEmpty() && QString::fromLatin1(m_hash.result().toHex()) != m_expectedSha) {
            fail(QStringLiteral("the file from %1 does not match its published checksum").arg(target()));
        } else if (m_file && !m_file->commit()) {
            fail(QStringLiteral("cannot write %1: %2").arg(m_path, m_file->errorString()));
        }
    } else if (m_error.isEmpty()) {
        // Reached when the manager was deleted and took the reply with it.
        fail(QStringLiteral("the request was lost"));
    }
    m_ok = m_error.isEmpty();
    if (!m_ok && m_file)
        m_file->cancelWriting();
    // Listeners must read the body or error during this signal, since the object is deleted
    // afterwards. The reply is tested again below because a listener may have destroyed the
    // manager.
    emit finished(m_ok);
    if (m_reply)
        m_reply->deleteLater();
    deleteLater();
}

BoundedDownload::~BoundedDownload()
{
    // Gone before its answer (its owner closed): the request goes too.
    if (m_reply && !m_done) {
        // Disconnected before the abort, so its signals cannot reach a half-destroyed object. No
        // finished() is sent in this case.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}
