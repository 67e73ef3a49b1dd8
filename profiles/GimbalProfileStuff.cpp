/*
 * Sends profile requests to a web service, turns its text answers into Qt signals, and keeps a
 * local folder of profile files. The request methods build a URL and form body and pass them to
 * generalPostFunc or generalGetFunc. Replies come back through slotFinished to handleReply, which
 * acts on the outcome classify reads from the body. m_pendingEmail and m_downloadName carry what
 * was asked over to the reply. Received files reach the disk through storeReceivedFile.
 */
#include "profiles/GimbalProfileStuff.h"

#include "core/PlainFileName.h"
#include "settings/ServiceConfig.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTextStream>
#include <QUrl>

namespace {

// generalGetFunc sets this property on a reply and slotFinished reads it back, so both must use
// the same key.
const char *kListingProperty = "ostraListingRequest";

// QSettings cannot be copied. Returning the temporary directly works through C++17 copy elision; a
// named local returned from here would not compile.
QSettings nativeStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Korvel"), QStringLiteral("Ostra"));
}

// The value is percent-encoded so that "&", "=" or "+" in it cannot split the form: "a&b c"
// becomes "a%26b%20c". The key goes in as it is and must need no encoding.
QByteArray field(const char *key, const QString &value)
{
    return QByteArray(key) + '=' + QUrl::toPercentEncoding(value);
}

// Reply bodies are text up to the first zero byte.
QString bodyText(const QByteArray &raw)
{
    const int nul = raw.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? raw : raw.left(nul));
}

} // namespace

GimbalProfileStuff::GimbalProfileStuff(QObject *parent)
    : QObject(parent)
    , m_nam(new QNetworkAccessManager(this))
{
    m_baseUrl = ServiceConfig::cloudProfileBase();
    // The request methods append a bare page name, so the base has to end in a slash.
    if (!m_baseUrl.endsWith(QLatin1Char('/')))
        m_baseUrl += QLatin1Char('/');
    // The trailing slash matters, since file names are appended directly. The folder is not made
    // here but when the first received file is stored.
    m_uploadFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/user_profiles/");
    // Same group and key as the LoginOk branch of handleReply writes, so the last accepted address
    // is back after a restart.
    QSettings store = nativeStore();
    store.beginGroup(QStringLiteral("Profile"));
    m_email = store.value(QStringLiteral("Email")).toString();
}

GimbalProfileStuff::~GimbalProfileStuff() = default;

// Emits even when the list is unchanged, so listeners learn that a listing has arrived.
void GimbalProfileStuff::setFileList(const QStringList &list)
{
    m_fileList = list;
    emit fileListChanged(m_fileList);
}

void GimbalProfileStuff::setAll_fileList(const QStringList &list)
{
    m_allFileList = list;
    emit all_fileListChanged(m_allFileList);
}

// The address stays pending until the service accepts the login. Only then does handleReply copy
// it to m_email and save it.
void GimbalProfileStuff::userLogIn(QString UEmail, QString UPass)
{
    m_pendingEmail = UEmail;
    generalPostFunc(m_baseUrl + QStringLiteral("testLI.asp"),
                    field("UEmail", UEmail) + '&' + field("UPassword", UPass));
}

void GimbalProfileStuff::userRegister(QString Password, QString Email)
{
    generalPostFunc(m_baseUrl + QStringLiteral("RegisterWithEmailActiveForApp.asp"),
                    field("Password", Password) + '&' + field("Email", Email));
}

void GimbalProfileStuff::userResetPWD(QString email)
{
    generalPostFunc(m_baseUrl + QStringLiteral("ForgotPasswordForApp.asp"), field("Email", email));
}

void GimbalProfileStuff::requestUserList()
{
    generalGetFunc(m_baseUrl + QStringLiteral("TestUser.asp"));
}

void GimbalProfileStuff::userAllProfiles()
{
    requestUserList();
}

void GimbalProfileStuff::allUserAllProfiles()
{
    generalGetFunc(m_baseUrl + QStringLiteral("TestAllUser.asp"));
}

// Both upload methods differ only in the page they post to. If the file cannot be opened nothing
// is sent, and no uploadDone follows.
void GimbalProfileStuff::upload(const QString &path, const QString &filename)
{
    QFile file(m_uploadFolder + filename);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The zero-byte rule for replies applies here too: a file holding a zero byte is sent up to
    // that byte.
    const QString content = bodyText(file.readAll());
    generalPostFunc(m_baseUrl + path, field("insertCMD", content) + '&' + field("fileName", filename));
}

void GimbalProfileStuff::userUploadFile(QString filename)
{
    upload(QStringLiteral("testServerPost.asp"), filename);
}

void GimbalProfileStuff::userUploadFile_Overwrite(QString filename)
{
    upload(QStringLiteral("UserUpdateSameFileName.asp"), filename);
}

void GimbalProfileStuff::userDownloadFile(QString fileName)
{
    // handleReply stores the received text under this name, so it has to be set before the request
    // goes out.
    m_downloadName = fileName;
    generalPostFunc(m_baseUrl + QStringLiteral("testServerDownLoad.asp"), field("fileDown", fileName));
}

void GimbalProfileStuff::allUserDownloadFile(QString fileName, int userID)
{
    m_downloadName = fileName;
    generalPostFunc(m_baseUrl + QStringLiteral("testServerDownLoadAllUser.asp"),
                    field("fileDown", fileName) + '&' + field("userID", QString::number(userID)));
}

void GimbalProfileStuff::userDeleteFile(QString fileName)
{
    generalPostFunc(m_baseUrl + QStringLiteral("testDelete.asp"), field("fileDel", fileName));
}

// The answer packs all files into one body, which the SyncOk branch of handleReply takes apart.
void GimbalProfileStuff::userDownloadAllFile()
{
    generalGetFunc(m_baseUrl + QStringLiteral("testServerDownLoadAllProfiles.asp"));
}

// Sets no listing property on the reply, so slotFinished reads false for it.
void GimbalProfileStuff::generalPostFunc(QString url, QByteArray cmdParams)
{
    // The braces matter: with round brackets this would declare a function taking a QUrl instead
    // of creating a request.
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply = m_nam->post(request, cmdParams);
    connect(reply, &QNetworkReply::finished, this, &GimbalProfileStuff::slotFinished);
}

void GimbalProfileStuff::generalGetFunc(QString url)
{
    QNetworkReply *reply = m_nam->get(QNetworkRequest{QUrl(url)});
    // A listing reply is told apart by what was asked, not only by its text.
    const QString path = QUrl(url).path();
    // The leading slash keeps a page whose name merely ends in "TestUser.asp" from counting as a
    // listing. The bare names cover a URL without any directory.
    reply->setProperty(kListingProperty,
                       path.endsWith(QLatin1String("/TestUser.asp")) || path.endsWith(QLatin1String("/TestAllUser.asp"))
                           || path == QLatin1String("TestUser.asp") || path == QLatin1String("TestAllUser.asp"));
    connect(reply, &QNetworkReply::finished, this, &GimbalProfileStuff::slotFinished);
}

void GimbalProfileStuff::slotFinished()
{
    // The slot serves every request, so the sender tells which reply has finished. It is null when
    // the slot is called directly.
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const QString body = bodyText(reply->readAll());
    const bool listing = reply->property(kListingProperty).toBool();
    // The reply is still emitting its signal here, so it may only be deleted later. The body and
    // the flag have already been copied out.
    reply->deleteLater();
    handleReply(body, listing);
}

// Matching is case-sensitive and by substring, so the order of the rules matters.
// "All_Profiles_Result_Failed" must stand before "All_Profiles_Result", which it contains. For a
// listing body "UserProfilesResultgood.xml----" the first pass gives UserList; the plain pass
// alone would stop at "good" and give UploadGood.
GimbalProfileStuff::Outcome GimbalProfileStuff::classify(const QString &body, bool listingReply)
{
    struct Rule
    {
        const char *marker;
        const char *alsoNeeded; // a second text the body must hold, or nullptr
        Outcome outcome;
        bool listing; // a listing answer
    };
    // The first rule whose texts the body holds decides.
    static const Rule rules[] = {
        {"good", nullptr, Outcome::UploadGood, false},
        {"bad", nullptr, Outcome::UploadBad, false},
        {"Login successful!", nullptr, Outcome::LoginOk, false},
        {"Login failed!", nullptr, Outcome::LoginFailed, false},
        {"UserProfilesResult", nullptr, Outcome::UserList, true},
        {"AllUser_ProfilesResult", nullptr, Outcome::AllUserList, true},
        {"UserProfilesFailed", nullptr, Outcome::UserListFailed, true},
        {"Download successful!", nullptr, Outcome::DownloadOk, false},
        {"Download failed!", nullptr, Outcome::DownloadFailed, false},
        {"File deleted!", nullptr, Outcome::Deleted, false},
        {"Delete failed!", nullptr, Outcome::DeleteFailed, false},
        {"All_Profiles_Result_Failed", nullptr, Outcome::SyncFailed, false},
        {"All_Profiles_Result", nullptr, Outcome::SyncOk, false},
        {"Mail was successfully sent !", nullptr, Outcome::MailSent, false},
        {"Registration failed!", nullptr, Outcome::RegisterFailed, false},
        {"error", "Microsoft OLE DB Provider for SQL Server", Outcome::DatabaseError, false},
        {"EmptyResult", nullptr, Outcome::EmptyResult, true},
        {"Error Sending Mail", nullptr, Outcome::MailError, false},
        {"Account not found.", nullptr, Outcome::AccountNotFound, false},
    };
    auto holds = [&body](const Rule &r) {
        return body.contains(QLatin1String(r.marker)) && (!r.alsoNeeded || body.contains(QLatin1String(r.alsoNeeded)));
    };
    // File names in a listing may contain any marker word, so a listing reply
    // is first read as a listing.
    if (listingReply) {
        for (const Rule &r : rules) {
            if (r.listing && holds(r))
                return r.outcome;
        }
    }
    // A listing reply without any listing marker falls through to here, so a database error in
    // answer to a listing request is still recognised.
    for (const Rule &r : rules) {
        if (holds(r))
            return r.outcome;
    }
    return Outcome::Nothing;
}

void GimbalProfileStuff::handleReply(const QString &body, bool listingReply)
{
    switch (classify(body, listingReply)) {
    case Outcome::UploadGood:
        // A listing reply never asks for another listing: that could repeat without end.
        if (!listingReply)
            requestUserList();
        emit uploadDone(true);
        break;
    case Outcome::UploadBad:
        emit uploadDone(false);
        break;
    case Outcome::LoginOk: {
        emit loginDone(true);
        // Only starts the request; the list arrives later through fileListChanged.
        requestUserList();
        m_email = m_pendingEmail;
        QSettings store = nativeStore();
        store.beginGroup(QStringLiteral("Profile"));
        store.setValue(QStringLiteral("Email"), m_email);
        // Writes the address out now instead of waiting for the settings object to do so.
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
        // The empty list is still announced, so names shown from an earlier listing disappear.
        setFileList({});
        break;
    case Outcome::DownloadOk: {
        // Cuts off an HTML page that follows the file text: "<x/><!doctype html>..." stores
        // "<x/>". Without this exact lower-case text the whole body is kept.
        const int doctype = body.lastIndexOf(QLatin1String("<!doctype html>"));
        // Success means the file is stored, not only that the service sent it.
        emit downloadDone(storeReceivedFile(m_downloadName, doctype < 0 ? body : body.left(doctype)));
        break;
    }
    case Outcome::DownloadFailed:
        emit downloadDone(false);
        break;
    case Outcome::Deleted:
        emit deleteDone(true);
        if (!listingReply)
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
        // classify found the marker in this body, so indexOf cannot return -1 here.
        const int p = body.indexOf(marker) + marker.size();
        const int q = body.lastIndexOf(QLatin1String("----"));
        // Success means every entry was stored; an empty listing stores nothing and succeeds.
        bool allStored = true;
        // In "All_Profiles_Resulta.xml||<p/>----b.xml||<q/>----" p is 19 and q is 45, the start of
        // the last separator, which leaves two entries. With no separator q is -1 and the loop is
        // skipped.
        if (q >= p) {
            const QStringList entries = body.mid(p, q - p).split(QStringLiteral("----"), Qt::KeepEmptyParts);
            for (const QString &entry : entries) {
                if (entry.isEmpty())
                    continue;
                const int sep = entry.indexOf(QLatin1String("||"));
                // Without "||" the name is the whole entry and the content skips one character.
                const QString name = sep < 0 ? entry : entry.left(sep);
                const QString content = sep < 0 ? entry.mid(1) : entry.mid(sep + 2);
                // The store call stands first so that it still runs after an earlier entry has
                // failed. Swapped, && would skip the remaining files.
                allStored = storeReceivedFile(name, content) && allStored;
            }
        }
        emit syncDone(allStored);
        break;
    }
    case Outcome::MailSent:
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

// Returns the names between the marker and the last "----". For
// "UserProfilesResulta.xml----b.xml----" p is 18 and q is 32, giving "a.xml" and "b.xml"; text
// behind the last separator is dropped. Without a separator the whole rest is one name, and an
// empty rest gives a list with one empty string.
QStringList GimbalProfileStuff::parseNameList(const QString &body, const QString &marker)
{
    const int p = body.indexOf(marker) + marker.size();
    const int last = body.lastIndexOf(QLatin1String("----"));
    const int q = last < p ? body.size() : last;
    return body.mid(p, q - p).split(QStringLiteral("----"), Qt::KeepEmptyParts);
}

// Lets the HTML parser decode entities, so "&lt;" becomes "<". HTML folds line breaks and runs of
// blanks, so both are turned into markup first that survives the parsing.
QString GimbalProfileStuff::pageTextToFileText(const QString &content)
{
    QString html = content;
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    html.replace(QLatin1Char(' '), QLatin1String("&nbsp;"));
    QTextDocument doc;
    doc.setHtml(html);
    QString text = doc.toPlainText();
    // Leaves no non-breaking space in the file, neither one put in above nor one that was in the
    // received text.
    text.replace(QChar(QChar::Nbsp), QLatin1Char(' '));
    return text;
}

bool GimbalProfileStuff::storeReceivedFile(const QString &name, const QString &content)
{
    // The name is appended to the folder path, so it has to pass this check before any path is
    // built from it.
    if (!PlainFileName::isPlain(name))
        return false;
    // The result is not looked at: if the folder could not be made, opening the file fails below.
    QDir().mkpath(m_uploadFolder);
    QFile file(m_uploadFolder + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    out << pageTextToFileText(content) << '\n';
    // The stream holds text in its own buffer, which must reach the file before the file is
    // closed.
    out.flush();
    file.close();
    if (file.error() != QFile::NoError)
        return false;
    // Sent for each stored file, so a sync of five files announces the folder five times.
    emit local_profiles(get_all_files_in_upload_folder());
    return true;
}

// Gives bare names without the folder, sorted without regard to case. A missing folder gives an
// empty list.
QStringList GimbalProfileStuff::xmlFilesIn(const QString &folder)
{
    QDir dir(folder);
    return dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

QStringList GimbalProfileStuff::get_all_files_in_upload_folder()
{
    return xmlFilesIn(m_uploadFolder);
}

// Takes the path of a file and lists its folder: "a/b/c.xml" lists "a/b". A name without a slash
// lists the current directory.
QStringList GimbalProfileStuff::get_all_files_local_default(QString _XmlUrrl)
{
    const int slash = _XmlUrrl.lastIndexOf(QLatin1Char('/'));
    return xmlFilesIn(slash < 0 ? QStringLiteral(".") : _XmlUrrl.left(slash));
}

// Returns the last listing received and asks the service for nothing; requestUserList refreshes
// it.
QStringList GimbalProfileStuff::get_all_cloud_profiles()
{
    return m_fileList;
}

void GimbalProfileStuff::local_delete_file(QString filename)
{
    if (!PlainFileName::isPlain(filename))
        return;
    // The new listing is announced only when a file was really removed.
    if (QFile::remove(m_uploadFolder + filename))
        emit local_profiles(get_all_files_in_upload_folder());
}
