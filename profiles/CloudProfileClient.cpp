/*
 * Talks to the cloud profile service through web requests and turns its reply pages into signals
 * and stored files. Requests pass through generalPostFunc() or generalGetFunc() to track(), which
 * tags the pending answer with its kind and a download name. slotFinished() reads the tags back,
 * sends failures to reportFailure() and hands other bodies to handleReply(), which acts on the
 * outcome classify() finds. Received profiles, single or in bulk, end in storeReceivedFile(), in
 * the same folder that uploads are read from. The cookie jar of the shared network manager carries
 * the login from one request to the next.
 */
#include "profiles/CloudProfileClient.h"

#include "core/AtomicFileWriter.h"
#include "core/BoundedDownload.h"
#include "core/InputLimits.h"
#include "core/PlainFileName.h"
#include "settings/ServiceConfig.h"

#include <QDir>

#include <algorithm>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

namespace {

// Names of the dynamic properties that track() sets on an answer and slotFinished() reads. Both
// sides must use the same constants, since a misspelt property simply reads as an invalid value.
const char *kKindProperty = "ostraRequestKind";
const char *kNameProperty = "ostraDownloadName";

QSettings nativeStore()
{
    // QSettings cannot be copied; returning it works because the object is built directly in the
    // caller's variable. Callers open the Profile group themselves before they read or write
    // Email.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Korvel"), QStringLiteral("Ostra"));
}

QByteArray field(const char *key, const QString &value)
{
    // Encoding the value keeps its own separators from splitting the form: "a b&c" becomes
    // "a%20b%26c". The key is sent as it is, so it must be plain text that needs no encoding.
    return QByteArray(key) + '=' + QUrl::toPercentEncoding(value);
}

// Reply bodies are text up to the first zero byte.
QString bodyText(const QByteArray &raw)
{
    const int nul = raw.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? raw : raw.left(nul));
}

} // namespace

CloudProfileClient::CloudProfileClient(QObject *parent)
    : QObject(parent)
    , m_nam(this)
{
    m_baseUrl = ServiceConfig::cloudProfileBase();
    // Page names are appended directly to the base, so it must end in exactly this separator.
    if (!m_baseUrl.endsWith(QLatin1Char('/')))
        m_baseUrl += QLatin1Char('/');
    m_uploadFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/user_profiles/");
    QSettings store = nativeStore();
    store.beginGroup(QStringLiteral("Profile"));
    // Restores the address of the last successful login, so get_email() can offer it before anyone
    // logs in during this run.
    m_email = store.value(QStringLiteral("Email")).toString();
}

CloudProfileClient::~CloudProfileClient() = default;

void CloudProfileClient::setFileList(const QStringList &list)
{
    // The signal goes out on each call, even when the new list equals the old one, so a refresh
    // without changes is still noticed.
    m_fileList = list;
    emit fileListChanged(m_fileList);
}

void CloudProfileClient::setAll_fileList(const QStringList &list)
{
    m_allFileList = list;
    emit all_fileListChanged(m_allFileList);
}

void CloudProfileClient::userLogIn(QString UEmail, QString UPass)
{
    // Kept aside until the reply arrives. handleReply() copies it to m_email and to the settings
    // only on LoginOk, so a failed login leaves the remembered address alone.
    m_pendingEmail = UEmail;
    generalPostFunc(m_baseUrl + QStringLiteral("testLI.asp"),
                    field("UEmail", UEmail) + '&' + field("UPassword", UPass));
}

void CloudProfileClient::userRegister(QString Password, QString Email)
{
    generalPostFunc(m_baseUrl + QStringLiteral("RegisterWithEmailActiveForApp.asp"),
                    field("Password", Password) + '&' + field("Email", Email));
}

void CloudProfileClient::userResetPWD(QString email)
{
    generalPostFunc(m_baseUrl + QStringLiteral("ForgotPasswordForApp.asp"), field("Email", email));
}

void CloudProfileClient::requestUserList()
{
    // The reply comes back through handleReply(), which replaces the file list and so emits
    // fileListChanged. Nothing is returned to the caller here.
    generalGetFunc(m_baseUrl + QStringLiteral("TestUser.asp"));
}

void CloudProfileClient::userAllProfiles()
{
    requestUserList();
}

void CloudProfileClient::allUserAllProfiles()
{
    generalGetFunc(m_baseUrl + QStringLiteral("TestAllUser.asp"));
}

void CloudProfileClient::upload(const QString &path, const QString &filename)
{
    QFile file(m_uploadFolder + filename);
    // The name is tested first, and the short circuit means a name that is not plain is never
    // opened.
    if (!PlainFileName::isPlain(filename) || !file.open(QIODevice::ReadOnly)) {
        // Nothing is sent; said at once rather than left to the screen's wait.
        emit requestFailed(QStringLiteral("cannot read %1: %2").arg(filename, file.errorString()),
                           int(RequestKind::Upload));
        emit uploadDone(false);
        return;
    }
    // Asking for one byte more than the limit shows that a file is too large without reading all
    // of it: a file of exactly the limit passes, and one byte more is refused.
    const QByteArray raw = file.read(InputLimits::kProfileBytes + 1);
    if (raw.size() > InputLimits::kProfileBytes) {
        emit requestFailed(QStringLiteral("%1 is larger than %2 KiB; it is not a profile and was not sent.")
                               .arg(filename)
                               .arg(InputLimits::kProfileBytes / InputLimits::kKiB),
                           int(RequestKind::Upload));
        emit uploadDone(false);
        return;
    }
    // Goes through the same conversion as replies, so content after a first zero byte is not sent.
    const QString content = bodyText(raw);
    generalPostFunc(m_baseUrl + path, field("insertCMD", content) + '&' + field("fileName", filename));
}

void CloudProfileClient::userUploadFile(QString filename)
{
    upload(QStringLiteral("testServerPost.asp"), filename);
}

void CloudProfileClient::userUploadFile_Overwrite(QString filename)
{
    upload(QStringLiteral("UserUpdateSameFileName.asp"), filename);
}

void CloudProfileClient::userDownloadFile(QString fileName)
{
    // Must be set before the request is made, because track() copies it onto the answer. The
    // received file is stored under this name, not under one taken from the reply.
    m_downloadName = fileName;
    generalPostFunc(m_baseUrl + QStringLiteral("testServerDownLoad.asp"), field("fileDown", fileName));
}

void CloudProfileClient::allUserDownloadFile(QString fileName, int userID)
{
    m_downloadName = fileName;
    generalPostFunc(m_baseUrl + QStringLiteral("testServerDownLoadAllUser.asp"),
                    field("fileDown", fileName) + '&' + field("userID", QString::number(userID)));
}

void CloudProfileClient::userDeleteFile(QString fileName)
{
    generalPostFunc(m_baseUrl + QStringLiteral("testDelete.asp"), field("fileDel", fileName));
}

void CloudProfileClient::userDownloadAllFile(bool replaceExisting)
{
    // Read later, when the received entries are stored one by one, and not sent to the service.
    m_syncReplace = replaceExisting;
    generalGetFunc(m_baseUrl + QStringLiteral("testServerDownLoadAllProfiles.asp"));
}

void CloudProfileClient::logOut()
{
    // The login lives only in the session cookies; a fresh jar ends it.
    m_nam.get()->setCookieJar(new QNetworkCookieJar(m_nam.get()));
    // Only the user's own list is emptied. The list of all users' files and the remembered email
    // address stay.
    setFileList({});
}

CloudProfileClient::RequestKind CloudProfileClient::kindOf(const QString &url)
{
    // Taking the path drops any query, so "/x/testLI.asp?a=1" gives the page testLI.asp. The
    // comparison is case sensitive, and a page that is not in the table becomes Other.
    const QString path = QUrl(url).path();
    const QString page = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    static const struct
    {
        // A new request page needs a row here. Without one its answer is Other, so it is tested
        // against every marker and its failure emits only requestFailed.
        const char *page;
        RequestKind kind;
    } pages[] = {
        {"testLI.asp", RequestKind::Login},
        {"RegisterWithEmailActiveForApp.asp", RequestKind::Register},
        {"ForgotPasswordForApp.asp", RequestKind::ResetPassword},
        {"TestUser.asp", RequestKind::UserList},
        {"TestAllUser.asp", RequestKind::AllUserList},
        {"testServerPost.asp", RequestKind::Upload},
        {"UserUpdateSameFileName.asp", RequestKind::Upload},
        {"testServerDownLoad.asp", RequestKind::Download},
        {"testServerDownLoadAllUser.asp", RequestKind::Download},
        {"testDelete.asp", RequestKind::Delete},
        {"testServerDownLoadAllProfiles.asp", RequestKind::Sync},
    };
    for (const auto &p : pages) {
        if (page == QLatin1String(p.page))
            return p.kind;
    }
    return RequestKind::Other;
}

void CloudProfileClient::track(BoundedDownload *answer, const QString &url)
{
    // The kind and name travel with the answer itself, so requests that overlap do not mix them
    // up: starting a second download changes m_downloadName but not the name held by the first
    // answer. Requests other than downloads carry a name too, which they do not use.
    answer->setProperty(kKindProperty, int(kindOf(url)));
    answer->setProperty(kNameProperty, m_downloadName);
    connect(answer, &BoundedDownload::finished, this, &CloudProfileClient::slotFinished);
}

void CloudProfileClient::generalPostFunc(QString url, QByteArray cmdParams)
{
    // The parameters must already be encoded, as field() does; they are sent unchanged. The url is
    // passed to track() as well, since the kind is derived from it.
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    track(BoundedDownload::post(m_nam.get(), request, cmdParams, InputLimits::kCloudAnswerBytes, this), url);
}

void CloudProfileClient::generalGetFunc(QString url)
{
    track(BoundedDownload::get(m_nam.get(), QNetworkRequest{QUrl(url)}, InputLimits::kCloudAnswerBytes, this), url);
}

void CloudProfileClient::slotFinished()
{
    auto *answer = qobject_cast<BoundedDownload *>(sender());
    // sender() is null when this is called directly instead of through a signal, and then there is
    // no answer to read.
    if (!answer)
        return;
    const RequestKind kind = RequestKind(answer->property(kKindProperty).toInt());
    if (!answer->succeeded()) {
        reportFailure(kind, answer->errorString());
        return;
    }
    handleReply(bodyText(answer->body()), kind, answer->property(kNameProperty).toString());
}

void CloudProfileClient::reportFailure(RequestKind kind, const QString &reason)
{
    // An error page is never read for markers: it may well say "good".
    emit requestFailed(reason, int(kind));
    // These kinds get their own done signal as well, after requestFailed. Login, registration,
    // password reset and the listings report a failed request through requestFailed alone.
    switch (kind) {
    case RequestKind::Upload:
        emit uploadDone(false);
        break;
    case RequestKind::Download:
        emit downloadDone(false);
        break;
    case RequestKind::Delete:
        emit deleteDone(false);
        break;
    case RequestKind::Sync:
        emit syncDone(false);
        break;
    default:
        break;
    }
}

CloudProfileClient::Outcome CloudProfileClient::classify(const QString &body, RequestKind kind)
{
    using K = RequestKind;
    // The order of the rules matters where one marker contains another.
    // "All_Profiles_Result_Failed" also contains "All_Profiles_Result", so the failure rule has to
    // come first or a failed sync would read as SyncOk. In the same way, an upload reply that
    // holds both "good" and "bad" counts as good.
    struct Rule
    {
        const char *marker;
        const char *alsoNeeded; // a second text the body must hold, or nullptr
        Outcome outcome;
        std::initializer_list<K> answers; // the requests this marker answers
    };
    // The first rule, among those that answer what was asked, whose texts the
    // body holds decides. An answer is never read as another request's: a
    // listing naming a file "Login successful!.xml" is a listing.
    static const Rule rules[] = {
        {"good", nullptr, Outcome::UploadGood, {K::Upload}},
        {"bad", nullptr, Outcome::UploadBad, {K::Upload}},
        {"Login successful!", nullptr, Outcome::LoginOk, {K::Login}},
        {"Login failed!", nullptr, Outcome::LoginFailed, {K::Login}},
        {"UserProfilesResult", nullptr, Outcome::UserList, {K::UserList}},
        {"AllUser_ProfilesResult", nullptr, Outcome::AllUserList, {K::AllUserList}},
        {"UserProfilesFailed", nullptr, Outcome::UserListFailed, {K::UserList, K::AllUserList}},
        {"Download successful!", nullptr, Outcome::DownloadOk, {K::Download}},
        {"Download failed!", nullptr, Outcome::DownloadFailed, {K::Download}},
        {"File deleted!", nullptr, Outcome::Deleted, {K::Delete}},
        {"Delete failed!", nullptr, Outcome::DeleteFailed, {K::Delete}},
        {"All_Profiles_Result_Failed", nullptr, Outcome::SyncFailed, {K::Sync}},
        {"All_Profiles_Result", nullptr, Outcome::SyncOk, {K::Sync}},
        {"Mail was successfully sent !", nullptr, Outcome::MailSent, {K::Register, K::ResetPassword}},
        {"Registration failed!", nullptr, Outcome::RegisterFailed, {K::Register}},
        {"error", "Microsoft OLE DB Provider for SQL Server", Outcome::DatabaseError, {K::Upload}},
        {"EmptyResult", nullptr, Outcome::EmptyResult, {K::UserList, K::AllUserList}},
        {"Error Sending Mail", nullptr, Outcome::MailError, {K::ResetPassword}},
        {"Account not found.", nullptr, Outcome::AccountNotFound, {K::ResetPassword}},
    };
    for (const Rule &r : rules) {
        // Other skips the filter by kind, so such a body is tested against all rules in order.
        const bool answers = kind == K::Other || std::find(r.answers.begin(), r.answers.end(), kind) != r.answers.end();
        // Matching is case sensitive and finds the marker anywhere in the body. Where alsoNeeded
        // is set, both texts must be present, in either order: "error" alone does not make a
        // DatabaseError.
        if (answers && body.contains(QLatin1String(r.marker))
            && (!r.alsoNeeded || body.contains(QLatin1String(r.alsoNeeded))))
            return r.outcome;
    }
    return Outcome::Nothing;
}

void CloudProfileClient::handleReply(const QString &body, RequestKind kind, const QString &downloadName)
{
    // Follow-up listings only for the request that calls for one.
    const bool mayList = kind != RequestKind::UserList && kind != RequestKind::AllUserList;
    switch (classify(body, kind)) {
    case Outcome::UploadGood:
        // This only starts the request. The refreshed list arrives later as fileListChanged, after
        // uploadDone.
        if (mayList)
            requestUserList();
        emit uploadDone(true);
        break;
    case Outcome::UploadBad:
        emit uploadDone(false);
        break;
    case Outcome::LoginOk: {
        emit loginDone(true);
        if (mayList)
            requestUserList();
        m_email = m_pendingEmail;
        QSettings store = nativeStore();
        store.beginGroup(QStringLiteral("Profile"));
        store.setValue(QStringLiteral("Email"), m_email);
        store.sync();
        break;
    }
    case Outcome::LoginFailed:
        emit loginDone(false);
        break;
    case Outcome::UserList:
        setFileList(parseNameList(body, QStringLiteral("UserProfilesResult")));
        break;
    case Outcome::AllUserList:
        setAll_fileList(parseNameList(body, QStringLiteral("AllUser_ProfilesResult")));
        break;
    case Outcome::UserListFailed:
    case Outcome::EmptyResult:
        setFileList({});
        break;
    case Outcome::DownloadOk: {
        // The profile comes before the page that follows it, so the text is cut at the last
        // doctype; an earlier one inside the content stays. Without a doctype the whole body is
        // stored.
        const int doctype = body.lastIndexOf(QLatin1String("<!doctype html>"));
        // Success means the file is stored, not only that the service sent it.
        emit downloadDone(storeReceivedFile(downloadName, doctype < 0 ? body : body.left(doctype), kind));
        break;
    }
    case Outcome::DownloadFailed:
        emit downloadDone(false);
        break;
    case Outcome::Deleted:
        emit deleteDone(true);
        if (mayList)
            requestUserList();
        break;
    case Outcome::DeleteFailed:
        emit deleteDone(false);
        break;
    case Outcome::SyncFailed:
        emit syncDone(false);
        break;
    case Outcome::SyncOk: {
        const QString marker = QStringLiteral("All_Profiles_Result");
        // Here the closing "----" is required: "All_Profiles_Resulta.xml||A----b.xml||B----" gives
        // the entries "a.xml||A" and "b.xml||B". Without a "----" after the marker the list stays
        // empty, and the sync ends as a success that stored nothing.
        const int p = body.indexOf(marker) + marker.size();
        const int q = body.lastIndexOf(QLatin1String("----"));
        QStringList entries;
        if (q >= p)
            entries = body.mid(p, q - p).split(QStringLiteral("----"), Qt::KeepEmptyParts);
        storeSyncEntries(entries);
        break;
    }
    case Outcome::MailSent:
        // MailSent answers both registration and password reset, so a reset mail that was sent is
        // reported through registerDone too.
        emit registerDone(true);
        break;
    case Outcome::RegisterFailed:
        emit registerDone(false);
        break;
    case Outcome::DatabaseError:
        emit uploadDone(false);
        break;
    case Outcome::MailError:
        emit reset_email_fail_server();
        break;
    case Outcome::AccountNotFound:
        emit reset_email_fail_not_exist_account();
        break;
    case Outcome::Nothing:
        break;
    }
}

QStringList CloudProfileClient::parseNameList(const QString &body, const QString &marker)
{
    // For "UserProfilesResulta.xml----b.xml----" p is 18 and the last separator is at 32, so
    // "a.xml----b.xml" is split into two names. The marker must be in the body, which classify()
    // has already established for the callers here.
    const int p = body.indexOf(marker) + marker.size();
    const int last = body.lastIndexOf(QLatin1String("----"));
    // Without a separator after the marker, everything up to the end counts as one name. Empty
    // parts are kept, so a marker with nothing after it gives a list with one empty name.
    const int q = last < p ? body.size() : last;
    return body.mid(p, q - p).split(QStringLiteral("----"), Qt::KeepEmptyParts);
}

QString CloudProfileClient::pageTextToFileText(const QString &content)
{
    // A profile sent as it is (not as page text) keeps its markup: read as
    // HTML it would lose every tag.
    const QString start = content.trimmed();
    // Leading white space is ignored for this test only; the content is returned with it.
    if (start.startsWith(QLatin1String("<?xml")) || start.startsWith(QLatin1String("<OstraProfiles")))
        return content;
    QString html = content;
    // HTML would fold line breaks and runs of spaces into one space. Turned into markup first,
    // they survive: "a  b" is parsed as "a&nbsp;&nbsp;b" and comes out with both spaces.
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    html.replace(QLatin1Char(' '), QLatin1String("&nbsp;"));
    QTextDocument doc;
    doc.setHtml(html);
    QString text = doc.toPlainText();
    // No-break spaces that were in the content itself also become ordinary spaces here.
    text.replace(QChar(QChar::Nbsp), QLatin1Char(' '));
    return text;
}

void CloudProfileClient::storeSyncEntries(const QStringList &entries)
{
    // One entry per turn of the event loop: a bulk answer of many profiles
    // never holds the window in one piece.
    m_syncQueue += entries;
    // A chain that is already running picks up the appended entries itself. Starting a second one
    // would clear the kept names and the success flag halfway through.
    if (m_syncRunning)
        return;
    m_syncRunning = true;
    m_syncAllStored = true;
    m_syncKept.clear();
    storeNextSyncEntry();
}

void CloudProfileClient::storeNextSyncEntry()
{
    // The loop only skips empty entries. The first one with content is handled and the function
    // returns, leaving the rest to the next timer call.
    while (!m_syncQueue.isEmpty()) {
        const QString entry = m_syncQueue.takeFirst();
        if (entry.isEmpty())
            continue;
        const int sep = entry.indexOf(QLatin1String("||"));
        // Without "||" the name is the whole entry and the content skips one character.
        const QString name = sep < 0 ? entry : entry.left(sep);
        // For "a.xml||<x>" the separator is at 5, so the name is "a.xml" and the content starts at
        // 7, after both bars.
        const QString content = sep < 0 ? entry.mid(1) : entry.mid(sep + 2);
        if (!m_syncReplace && PlainFileName::isPlain(name) && QFile::exists(m_uploadFolder + name)) {
            // Keeping a file leaves m_syncAllStored untouched, so a sync that keeps existing
            // profiles can still report success.
            m_syncKept.append(name);
        } else {
            // The store call stands first so that it runs even after an earlier entry failed. With
            // the operands swapped, one failure would stop all later entries from being stored.
            m_syncAllStored = storeReceivedFile(name, content, RequestKind::Sync) && m_syncAllStored;
        }
        QTimer::singleShot(0, this, &CloudProfileClient::storeNextSyncEntry);
        return;
    }
    // Cleared before syncDone, so a handler that starts another sync begins a new chain.
    m_syncRunning = false;
    // Success means every entry was stored; an empty listing stores nothing and succeeds.
    emit syncDone(m_syncAllStored);
}

// A refused name or size emits requestFailed with the reason, while a failure to open, write or
// commit only returns false. The caller turns the result into downloadDone or, once the queue is
// empty, syncDone.
bool CloudProfileClient::storeReceivedFile(const QString &name, const QString &content, RequestKind kind)
{
    // Only a profile of a plain name, and never the store's own name list.
    if (!PlainFileName::isPlain(name) || !name.endsWith(QLatin1String(".xml"))
        || name == QLatin1String("profileList.xml")) {
        emit requestFailed(QStringLiteral("The service sent a file named \"%1\", which is not stored.").arg(name),
                           int(kind));
        return false;
    }
    if (content.size() > InputLimits::kProfileBytes) {
        emit requestFailed(QStringLiteral("The profile %1 from the service is larger than %2 KiB; it is not stored.")
                               .arg(name)
                               .arg(InputLimits::kProfileBytes / InputLimits::kKiB),
                           int(kind));
        return false;
    }
    QDir().mkpath(m_uploadFolder);
    // Written whole or not at all: a full disk leaves the old file as it was.
    AtomicFileWriter out(m_uploadFolder + name);
    if (!out.open())
        return false;
    const QByteArray bytes = (pageTextToFileText(content) + QLatin1Char('\n')).toUtf8();
    // A short write counts as failure, and cancel() drops the attempt so that a partial profile is
    // not committed.
    if (out.device()->write(bytes) != bytes.size()) {
        out.cancel();
        return false;
    }
    if (!out.commit())
        return false;
    // Sent for each stored file, so a sync emits it once per profile that it writes.
    emit local_profiles(get_all_files_in_upload_folder());
    return true;
}

QStringList CloudProfileClient::xmlFilesIn(const QString &folder)
{
    QDir dir(folder);
    // Returns bare names without the folder, and an empty list if the folder does not exist. The
    // filter ignores case, so A.XML is listed too, although storeReceivedFile() accepts only a
    // lower-case suffix.
    return dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

QStringList CloudProfileClient::get_all_files_in_upload_folder()
{
    return xmlFilesIn(m_uploadFolder);
}

QStringList CloudProfileClient::get_all_files_local_default(QString _XmlUrrl)
{
    // Expects the path of a file and lists its folder: "a/b/c.xml" lists "a/b". A name without a
    // slash lists the current directory.
    const int slash = _XmlUrrl.lastIndexOf(QLatin1Char('/'));
    return xmlFilesIn(slash < 0 ? QStringLiteral(".") : _XmlUrrl.left(slash));
}

QStringList CloudProfileClient::get_all_cloud_profiles()
{
    return m_fileList;
}

void CloudProfileClient::local_delete_file(QString filename)
{
    if (!PlainFileName::isPlain(filename))
        return;
    // The new listing is sent only if a file was really removed; a refused name or a failed
    // removal stays silent.
    if (QFile::remove(m_uploadFolder + filename))
        emit local_profiles(get_all_files_in_upload_folder());
}
