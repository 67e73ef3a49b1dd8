/*
 * Turns a failed serial port open into a kind and a text that tells the user what to do. explain()
 * goes from the device being gone, through missing permission, to another program holding it, and
 * the first match returns. The order matters, since the busy test counts on the device being
 * present and permitted. For a refusal, the group helpers compare the account database with the
 * running process, to tell a missing membership from one that needs a new login.
 */
#include "links/PortOpenFailure.h"

#include <QFile>
#include <QVector>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString groupName(gid_t gid)
{
    // A group without a database entry is shown by its number. The name is copied at once, as
    // getgrgid may reuse its buffer.
    if (const group *g = ::getgrgid(gid))
        return QString::fromLocal8Bit(g->gr_name);
    return QString::number(gid);
}

// The groups the user belongs to by the account database, which may hold a
// group this login does not have yet (joined since logging in).
bool accountHasGroup(gid_t gid)
{
    const passwd *pw = ::getpwuid(::geteuid());
    if (!pw)
        return false;
    int count = 64;
    QVector<gid_t> groups(count);
    // With too little room getgrouplist returns a negative value and puts the needed number into
    // count, which sizes the second try.
    if (::getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &count) < 0) {
        groups.resize(count);
        if (::getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &count) < 0)
            return false;
    }
    for (int i = 0; i < count; ++i) {
        if (groups.at(i) == gid)
            return true;
    }
    return false;
}

bool processHasGroup(gid_t gid)
{
    // Tested apart because getgroups need not list the effective group.
    if (::getegid() == gid)
        return true;
    const int n = ::getgroups(0, nullptr);
    // At least one slot, so that a failed count of -1 is not used as a size. If the second call
    // fails, got is -1 and the loop does not run.
    QVector<gid_t> groups(qMax(n, 1));
    const int got = ::getgroups(groups.size(), groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups.at(i) == gid)
            return true;
    }
    return false;
}

} // namespace

PortOpenFailure::Result PortOpenFailure::explain(const QString &path, QSerialPort::SerialPortError error,
                                                 const QString &errorString)
{
    Result r;
    const QByteArray native = QFile::encodeName(path);
    struct stat st = {};
    if (::stat(native.constData(), &st) != 0 || error == QSerialPort::DeviceNotFoundError) {
        r.kind = Kind::Gone;
        r.text = QStringLiteral(
                     "%1 is gone: the device was unplugged or switched off. Plug it in again and search again.")
                     .arg(path);
        return r;
    }
    // AT_EACCESS checks with the effective ids, as an open does, not the real ones. errno is read
    // only after a failure, and other reasons fall through to the tests on the Qt error.
    if (::faccessat(AT_FDCWD, native.constData(), R_OK | W_OK, AT_EACCESS) != 0
        && (errno == EACCES || errno == EPERM)) {
        r.kind = Kind::PermissionDenied;
        r.group = groupName(st.st_gid);
        // Both bits are required: mode 660 passes, 640 does not.
        const bool groupMayUse = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
        if (!groupMayUse) {
            const passwd *owner = ::getpwuid(st.st_uid);
            const QString ownerName = owner ? QString::fromLocal8Bit(owner->pw_name) : QString::number(st.st_uid);
            // The mask drops the file type, so a character device with mode 020660 is shown as
            // 660.
            r.text = QStringLiteral(
                         "Permission denied: %1 may not be opened by this user (owner %2, group %3, mode %4). "
                         "Ask the administrator to give the group \"%3\" access, or to add a udev rule for the device.")
                         .arg(path, ownerName, r.group, QString::number(st.st_mode & 07777, 8));
        } else if (accountHasGroup(st.st_gid) && !processHasGroup(st.st_gid)) {
            r.text = QStringLiteral(
                         "Permission denied: %1 belongs to the group \"%2\". You joined that group after this "
                         "login started: log out and back in (or restart) and search again.")
                         .arg(path, r.group);
        } else {
            r.text = QStringLiteral("Permission denied: %1 belongs to the group \"%2\", which this user is not in. "
                                    "Join it with:  sudo usermod -aG %2 $USER  then log out and back in.")
                         .arg(path, r.group);
        }
        return r;
    }
    // The device is there and this user may open it, yet the open failed:
    // another program holds it (exclusive mode or a lock file).
    if (error == QSerialPort::PermissionError || errorString.contains(QLatin1String("busy"), Qt::CaseInsensitive)) {
        r.kind = Kind::Busy;
        r.text = QStringLiteral("%1 is busy: another program holds it open (a terminal program, ModemManager or a "
                                "second Ostra Desktop). Close that program and search again.")
                     .arg(path);
        return r;
    }
    if (error == QSerialPort::ResourceError) {
        r.kind = Kind::Gone;
        r.text = QStringLiteral("%1 is gone: the device stopped answering. Plug it in again and search again.")
                     .arg(path);
        return r;
    }
    r.kind = Kind::Other;
    // Both texts go in with one arg() call, so a "%2" within the path is not taken for a
    // placeholder.
    r.text = QStringLiteral("%1 could not be opened: %2.")
                 .arg(path, errorString.isEmpty() ? QStringLiteral("unknown error") : errorString);
    return r;
}
