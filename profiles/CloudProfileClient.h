#pragma once

#include "core/NetworkAccess.h"

#include <QObject>
#include <QStringList>

class QNetworkReply;
class BoundedDownload;

// Client of the maker's cloud profile service: form posts and gets below one
// base URL, outcomes recognised by marker texts in the reply pages.
class CloudProfileClient : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList fileList READ fileList WRITE setFileList NOTIFY fileListChanged)
    Q_PROPERTY(QStringList all_fileList READ all_fileList WRITE setAll_fileList NOTIFY all_fileListChanged)
public:
    explicit CloudProfileClient(QObject *parent = nullptr);
    ~CloudProfileClient() override;

    QStringList fileList() const { return m_fileList; }
    void setFileList(const QStringList &list);
    QStringList all_fileList() const { return m_allFileList; }
    void setAll_fileList(const QStringList &list);

    Q_INVOKABLE QString get_email() const { return m_email; }

    // The upload and download folder (ends with "/").
    QString uploadFolder() const { return m_uploadFolder; }
    QString baseUrl() const { return m_baseUrl; }

    // What a reply body means, by the first marker found. Exposed for tests.
    enum class Outcome {
        UploadGood,
        UploadBad,
        LoginOk,
        LoginFailed,
        UserList,
        AllUserList,
        UserListFailed,
        DownloadOk,
        DownloadFailed,
        Deleted,
        DeleteFailed,
        SyncFailed,
        SyncOk,
        MailSent,
        RegisterFailed,
        DatabaseError,
        EmptyResult,
        MailError,
        AccountNotFound,
        Nothing
    };
    // What was asked, told by the page the request went to.
    enum class RequestKind {
        Login,
        Register,
        ResetPassword,
        UserList,
        AllUserList,
        Upload,
        Download,
        Delete,
        Sync,
        Other // any other page: every marker counts
    };
    Q_ENUM(RequestKind)
    static RequestKind kindOf(const QString &url);
    // Only markers that answer `kind` are looked for.
    static Outcome classify(const QString &body, RequestKind kind);
    // Turns page text sent by the service back into the file's own text.
    static QString pageTextToFileText(const QString &content);

public slots:
    void userLogIn(QString UEmail, QString UPass);
    void userRegister(QString Password, QString Email);
    void userResetPWD(QString email);
    void userAllProfiles();
    void allUserAllProfiles();
    void userUploadFile(QString filename);
    void userUploadFile_Overwrite(QString filename);
    void userDownloadFile(QString fileName);
    void allUserDownloadFile(QString fileName, int userID);
    void userDeleteFile(QString fileName);
    // Bulk download ("sync"). Without `replaceExisting` a received profile
    // whose name the user profile folder already holds is kept as it is
    // (see lastSyncKept()): a sync never overwrites what the user did not agree to.
    void userDownloadAllFile(bool replaceExisting = true);
    // Forgets the service's session cookies and the user's cloud list; the
    // next requests go as a stranger until the next login.
    void logOut();

    void generalPostFunc(QString url, QByteArray cmdParams);
    void generalGetFunc(QString url);

    QStringList get_all_files_in_upload_folder();
    QStringList get_all_files_local_default(QString _XmlUrrl);
    QStringList get_all_cloud_profiles();
    void local_delete_file(QString filename);

public:
    // Local profiles the last sync left as they were because it was told to keep them.
    QStringList lastSyncKept() const { return m_syncKept; }

signals:
    void fileListChanged(QStringList list);
    void all_fileListChanged(QStringList);
    void registerDone(bool status);
    void loginDone(bool status);
    void downloadDone(bool status);
    void uploadDone(bool status);
    void deleteDone(bool status);
    void syncDone(bool status);
    void local_profiles(QStringList local_files);
    void reset_email_fail_server();
    void reset_email_fail_not_exist_account();
    // A request failed (HTTP error, cut, answer over its bound) or a received
    // file was not stored; carries the reason for the user and what was asked
    // (a RequestKind).
    void requestFailed(QString reason, int request);

private slots:
    void slotFinished();

private:
    void upload(const QString &path, const QString &filename);
    void requestUserList();
    void track(BoundedDownload *answer, const QString &url);
    void handleReply(const QString &body, RequestKind kind, const QString &downloadName);
    void reportFailure(RequestKind kind, const QString &reason);
    void storeSyncEntries(const QStringList &entries);
    void storeNextSyncEntry();
    static QStringList parseNameList(const QString &body, const QString &marker);
    bool storeReceivedFile(const QString &name, const QString &content, RequestKind kind);
    static QStringList xmlFilesIn(const QString &folder);

    NetworkAccess m_nam;
    QString m_baseUrl;
    QString m_uploadFolder;
    QString m_email;
    QString m_pendingEmail;
    QString m_downloadName;
    QStringList m_fileList;
    QStringList m_allFileList;
    QStringList m_syncQueue;
    bool m_syncRunning = false;
    bool m_syncAllStored = true;
    bool m_syncReplace = true;
    QStringList m_syncKept;
};
