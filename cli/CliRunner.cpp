/*
 * Carries out one parsed command and returns the exit code of the process. run picks the method by
 * command name; those that need a gimbal first fill m_link, mostly through connect, which goes by
 * UDP address, named port or a search and can also wait for the parameter table. Helpers such as
 * gimbalValue, waitIdentity and readParameters use m_link without a check, so they may run only
 * after that. Results leave through print on the output stream, notes and questions go to the
 * error stream, and fail reports an error and hands back its code.
 */
#include "cli/CliRunner.h"

#include "cli/FleetRunner.h"
#include "cli/GimbalFinder.h"
#include "cli/GimbalLink.h"
#include "cli/GimbalReport.h"
#include "cli/Interruption.h"
#include "cli/ProgressLine.h"
#include "cli/SessionLog.h"
#include "session/SessionRecorder.h"
#include "core/SharedState.h"
#include "firmware/BootloaderEntry.h"
#include "firmware/BootloaderFlasher.h"
#include "links/SerialLink.h"
#include "profiles/ParameterFile.h"
#include "profiles/ProfileCarryRule.h"
#include "profiles/ProfileStore.h"
#include "session/ParameterTable.h"
#include "session/GimbalSession.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace {

// How long a port may take to send its first heartbeat during a search (the
// gimbal sends one a second; the session declares it lost after 3 s).
constexpr int kProbeMs = 3000;
// How long the identity answers (unique id, modules, firmware) may take
// after the connection.
constexpr int kIdentityMs = 5000;

// Parameter indexes for a name, any case; `*` and `?` match as in a shell.
QVector<int> resolve(const QString &pattern)
{
    QVector<int> found;
    const QStringList &names = ParameterTable::names();
    if (pattern.contains(QLatin1Char('*')) || pattern.contains(QLatin1Char('?'))) {
        // The converted expression is anchored at both ends, so the pattern has to cover the whole
        // name: PITCH_* finds PITCH_P, while ITCH_* finds nothing.
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                    QRegularExpression::CaseInsensitiveOption);
        for (int i = 0; i < names.size(); ++i)
            if (re.match(names.at(i)).hasMatch())
                found << i;
        return found;
    }
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(pattern, Qt::CaseInsensitive) == 0)
            found << i;
    // Empty for an unknown name; the callers turn that into their own message.
    return found;
}

// Removes the spaces from the id, so "12 AB" becomes "12AB", and gives an empty id a fixed name so
// that the file name is never just a suffix.
QString fileNameFor(const QString &uniqueId)
{
    QString id = uniqueId;
    id.remove(QLatin1Char(' '));
    return id.isEmpty() ? QStringLiteral("unknown-id") : id;
}

} // namespace

CliRunner::CliRunner(const CliOptions &options, QTextStream &out, QTextStream &err)
    : m_options(options)
    , m_out(out)
    , m_err(err)
{
}

// Defined in this file, where the include of cli/GimbalLink.h gives the complete type that
// destroying m_link needs.
CliRunner::~CliRunner() = default;

int CliRunner::run()
{
    const QString &c = m_options.command;
    if (c == QLatin1String("help")) {
        m_out << CliOptions::help();
        return CliOptions::Done;
    }
    if (c == QLatin1String("version")) {
        m_out << CliOptions::version();
        return CliOptions::Done;
    }
    // Must come before the single commands: with --all, info, flash, save and load share their
    // names with the methods below but go to the fleet.
    if (m_options.all)
        return fleet();
    if (c == QLatin1String("ports"))
        return ports();
    if (c == QLatin1String("info"))
        return info();
    if (c == QLatin1String("flash"))
        return flash();
    if (c == QLatin1String("log"))
        return log();
    const QString &s = m_options.subcommand;
    if (s == QLatin1String("get"))
        return paramsGet();
    if (s == QLatin1String("set"))
        return paramsSet();
    if (s == QLatin1String("save"))
        return paramsSave();
    if (s == QLatin1String("diff"))
        return paramsDiff();
    // No test is needed for the last case, because CliOptions::parse lets only the known commands
    // and subcommands through and load is the one left.
    return paramsLoad();
}

// Uses no member, so it takes the JSON flag and the streams from the caller. CliOptions::parse can
// report that flag even for a line it refuses.
int CliRunner::usageError(const QString &reason, bool json, QTextStream &out, QTextStream &err)
{
    err << "ostra-cli: " << reason << "\n";
    err.flush();
    if (json) {
        out << QJsonDocument(QJsonObject{{"ok", false}, {"error", reason}, {"exit", int(CliOptions::Usage)}})
                   .toJson(QJsonDocument::Compact)
            << "\n";
        out.flush();
    }
    return CliOptions::Usage;
}

// Reports an error and returns the exit code, so that a caller can end with "return fail(...)".
// The code passed in holds only when no signal was received.
int CliRunner::fail(const QString &why, int code)
{
    QString reason = why;
    // After a signal the caller's reason could mislead, since a wait that was cut short looks like
    // a gimbal that did not answer. Both the reason and the code are therefore replaced, and flash
    // gets its own text because its interruption can leave the gimbal without running firmware.
    if (Interruption::requested()) {
        code = Interruption::exitCode();
        reason = m_options.command == QLatin1String("flash")
            ? QStringLiteral("interrupted; the gimbal may be left in its bootloader: flash it again (with --bootloader "
                             "if it does not start)")
            : QStringLiteral("interrupted before the command finished");
    }
    m_err << "ostra-cli: " << reason << "\n";
    m_err.flush();
    // A reader of the JSON output gets an object for a failure too. It is compact, hence one line,
    // which is what CliChild::collect needs: it parses the last line and takes the reason from
    // "error".
    if (m_options.json) {
        m_out << QJsonDocument(QJsonObject{{"ok", false}, {"error", reason}, {"exit", code}})
                     .toJson(QJsonDocument::Compact)
              << "\n";
        m_out.flush();
    }
    return code;
}

// Writes the result in one of two forms: the object with "ok" added, or the text. With --json the
// text is dropped, so output meant for people must not carry facts that the object lacks.
void CliRunner::print(const QJsonObject &json, const QString &text)
{
    if (m_options.json) {
        QJsonObject o = json;
        o.insert(QStringLiteral("ok"), true);
        m_out << QJsonDocument(o).toJson(QJsonDocument::Compact) << "\n";
    } else {
        m_out << text;
    }
    m_out.flush();
}

// Notes go to the error stream, so the standard output holds only results and can be piped or
// parsed.
void CliRunner::note(const QString &text)
{
    if (m_options.verbosity == CliOptions::Verbosity::Quiet)
        return;
    m_err << "ostra-cli: " << text << "\n";
    m_err.flush();
}

void CliRunner::step(const QString &text)
{
    if (m_options.verbosity == CliOptions::Verbosity::Verbose)
        note(text);
}

// One decimal, so 20000 gives "20.0 s" and 1250 ms is not cut to a whole second.
QString CliRunner::seconds(int ms) const
{
    return QStringLiteral("%1 s").arg(ms / 1000.0, 0, 'f', 1);
}

// Without --interactive the answer is yes at once, so a script is not held up. Otherwise only the
// first character counts: "y" and "Yes" agree, while an empty line, a leading space or the end of
// the input mean no.
bool CliRunner::confirm(const QString &question)
{
    if (!m_options.interactive)
        return true;
    m_err << question << " [y/N] ";
    m_err.flush();
    char answer[16] = {};
    if (!std::fgets(answer, sizeof answer, stdin))
        return false;
    return answer[0] == 'y' || answer[0] == 'Y';
}

// Waits up to ms for the answers that identify the gimbal; full asks for the larger set that the
// info command shows. The return value tells whether all arrived, and callers that can live with
// gaps ignore it.
bool CliRunner::waitIdentity(bool full, int ms)
{
    GimbalSession *session = m_link->session();
    const GimbalReport report(*session);
    auto complete = [&] { return full ? report.infoComplete() : report.identityComplete(); };
    // The information page asks when it opens; ask again each second while
    // answers are missing (lost frames, a gimbal still starting).
    QElapsedTimer clock;
    clock.start();
    while (!complete() && clock.elapsed() < ms) {
        session->send_unique_device_id_request();
        // Each wait lasts one second at most and ends early when the answers are complete. The
        // last one is cut to what remains: with ms at 2500 the waits are about 1000, 1000 and 500.
        GimbalLink::waitFor(complete, int(qMin<qint64>(1000, ms - clock.elapsed())));
    }
    return complete();
}

int CliRunner::connectTo(const QString &port)
{
    // The connection flag is the process's, as in the window.
    SharedState::systemConnectedFlag() = false;
    m_link = std::make_unique<GimbalLink>();
    // The hook runs once the link exists but before the port is opened, so a listener set by log
    // misses none of the first frames.
    if (m_linkMade)
        m_linkMade();
    step(QStringLiteral("opening %1").arg(port));
    if (!m_link->openSerial(port))
        return fail(QStringLiteral("cannot open %1: %2").arg(port, m_link->openFailure()), CliOptions::NoGimbal);
    if (!m_link->waitConnected(m_options.timeoutMs)) {
        // Only flash gets this hint: a gimbal whose firmware does not start sends no heartbeat,
        // but its bootloader can still take an image.
        QString hint;
        if (m_options.command == QLatin1String("flash"))
            hint = QStringLiteral(
                "; if its firmware does not start, flash it through its bootloader with --bootloader");
        return fail(
            QStringLiteral("no gimbal answers on %1: %2%3").arg(port, m_link->silenceReason(m_options.timeoutMs), hint),
            CliOptions::NoGimbal);
    }
    step(QStringLiteral("gimbal heartbeat on %1").arg(port));
    return CliOptions::Done;
}

// Returns Done only after a heartbeat has come in and, with needParameters, the parameter table
// has been read. On another code the reason has been printed already, so the caller just passes
// the code on.
int CliRunner::connect(bool needParameters)
{
    int rc = CliOptions::Done;
    if (!m_options.udpHost.isEmpty()) {
        m_link = std::make_unique<GimbalLink>();
        if (m_linkMade)
            m_linkMade();
        if (!m_link->openUdp(m_options.udpHost, m_options.udpPort, m_options.udpLocalPort))
            return fail(m_link->openFailure(), CliOptions::NoGimbal);
        if (!m_link->waitConnected(m_options.timeoutMs))
            return fail(QStringLiteral("no gimbal answers at %1: %2 (is this computer on the gimbal's Wi-Fi network?)")
                            .arg(m_link->where(), m_link->silenceReason(m_options.timeoutMs)),
                        CliOptions::NoGimbal);
    } else if (!m_options.port.isEmpty()) {
        rc = connectTo(m_options.port);
    } else {
        const QStringList candidates = GimbalLink::candidatePorts();
        step(QStringLiteral("searching %1").arg(candidates.join(QStringLiteral(", "))));
        // A --timeout shorter than the probe time shortens the probe as well: with 1000 each port
        // gets 1000 ms instead of 3000.
        const QVector<GimbalFinder::Port> ports = GimbalFinder::probe(candidates, qMin(kProbeMs, m_options.timeoutMs));
        const QVector<GimbalFinder::Port> gimbals = GimbalFinder::gimbals(ports);
        // With several gimbals the command is refused rather than given to the first one, because
        // it may write and would then change a device nobody named.
        if (gimbals.size() > 1)
            return fail(QStringLiteral("%1 gimbals answer: %2; name one with --port, or use --all")
                            .arg(gimbals.size())
                            .arg(GimbalFinder::describe(gimbals)));
        if (gimbals.isEmpty()) {
            // Ports that gave a reason, for instance one that could not be opened, are named in
            // the message, so the user can tell them from silent ones.
            QStringList why;
            for (const GimbalFinder::Port &p : ports)
                if (!p.failure.isEmpty())
                    why << p.failure;
            return fail(QStringLiteral("no gimbal found on %1%2")
                            .arg(candidates.isEmpty() ? QStringLiteral("any serial port")
                                                      : candidates.join(QStringLiteral(", ")),
                                 why.isEmpty() ? QString() : QStringLiteral(". ") + why.join(QLatin1Char(' '))),
                        CliOptions::NoGimbal);
        }
        // The search only tells which port to use; the link for the command itself is opened here.
        rc = connectTo(gimbals.first().port);
    }
    if (rc != CliOptions::Done || !needParameters)
        return rc;
    return readParameters();
}

// Waits for the parameter table and shows how far it has come. connect uses it for the first
// reading, and paramsLoad calls it again after asking for the table anew.
int CliRunner::readParameters()
{
    GimbalSession *session = m_link->session();
    const bool terminal = ::isatty(STDERR_FILENO);
    // Shown only on a terminal and not with --quiet, so a log file does not fill up with progress.
    ProgressLine progress(m_err, m_options.verbosity != CliOptions::Verbosity::Quiet && terminal, terminal);
    auto c = QObject::connect(session, &GimbalSession::paramsReceivedChanged, [&](int received) {
        // The expected count can still be 0, which would divide by zero below. With 45 of 90
        // received the line shows 50, and qMin keeps repeated parameters from passing 100.
        const int expected = session->paramsExpected();
        if (expected > 0)
            progress.update(QStringLiteral("reading parameters"), qMin(100, received * 100 / expected));
    });
    const bool read = m_link->waitParameters(m_options.timeoutMs);
    // The handler refers to locals of this method while the session lives on in m_link, so the
    // connection must end before the return.
    QObject::disconnect(c);
    if (read)
        return CliOptions::Done;
    const QStringList missing = session->missingParams();
    return fail(
        QStringLiteral("the parameters could not be read within %1 (%2 of %3 received%4)")
            .arg(seconds(m_options.timeoutMs))
            .arg(session->paramsReceived())
            .arg(session->paramsExpected())
            .arg(missing.isEmpty() ? QString() : QStringLiteral("; missing: %1").arg(missing.join(QLatin1Char(' ')))));
}

// False for an index beyond the count this gimbal reports and for the -1 that stands for an
// unknown name; *value is then left as it was. With 80 parameters reported, index 79 is the last
// that succeeds.
bool CliRunner::gimbalValue(int index, int *value) const
{
    if (index < 0 || index >= m_link->session()->paramCount())
        return false;
    *value = m_link->session()->paramValue(index);
    return true;
}

int CliRunner::ports()
{
    QJsonArray list;
    QString text;
    // Adds one port to both forms of the result, the text and the list. Both ways of looking below
    // build the same kind of entry, so their output looks alike.
    auto line = [&](const QJsonObject &entry) {
        const QString port = entry.value("port").toString();
        if (entry.value("gimbal").toBool()) {
            text += QStringLiteral("%1  %2\n").arg(port, GimbalReport::identityLine(entry));
        } else {
            const QString failure = entry.value("failure").toString();
            text += QStringLiteral("%1  %2\n").arg(port, failure.isEmpty() ? QStringLiteral("no answer") : failure);
        }
        list.append(entry);
    };
    if (!m_options.port.isEmpty()) {
        // One port, in this process: what the search runs for each port.
        SharedState::systemConnectedFlag() = false;
        m_link = std::make_unique<GimbalLink>();
        QJsonObject entry{{"port", m_options.port}, {"gimbal", false}};
        if (!m_link->openSerial(m_options.port)) {
            entry.insert(QStringLiteral("failure"), m_link->openFailure());
        } else if (m_link->waitConnected(m_options.timeoutMs)) {
            // The result is ignored on purpose: a gimbal that sent its heartbeat but not all of
            // its identity is still listed, with what it gave.
            waitIdentity(false, m_options.timeoutMs);
            const GimbalReport report(*m_link->session());
            const QJsonObject id = report.identity();
            for (auto it = id.begin(); it != id.end(); ++it)
                entry.insert(it.key(), it.value());
            // Set after the identity keys have been copied in, so none of them can replace it.
            entry.insert(QStringLiteral("gimbal"), true);
        }
        m_link->close();
        line(entry);
    } else {
        for (const GimbalFinder::Port &p : GimbalFinder::probe(GimbalLink::candidatePorts(), kProbeMs))
            line(p.entry);
    }
    print(QJsonObject{{"ports", list}}, text);
    // A silent port is a result and not a failure, so the code is 0 even when no gimbal answers.
    return CliOptions::Done;
}

int CliRunner::fleet()
{
    // Empty for info, which takes no argument; the file test below is then skipped.
    const QString &target = m_options.args.value(0);
    // save needs a folder and makes it, while load and flash need a file that exists. Both are
    // settled before the search, so a mistyped path costs no waiting and is reported once rather
    // than by each gimbal's process.
    if (m_options.subcommand == QLatin1String("save")) {
        if (!QDir().mkpath(target))
            return fail(QStringLiteral("cannot make the folder %1").arg(target));
    } else if (!target.isEmpty() && !QFileInfo(target).isFile()) {
        return fail(QStringLiteral("no such file: %1").arg(target));
    }
    const QStringList candidates = GimbalLink::candidatePorts();
    step(QStringLiteral("searching %1").arg(candidates.join(QStringLiteral(", "))));
    const QVector<GimbalFinder::Port> gimbals = GimbalFinder::gimbals(
        GimbalFinder::probe(candidates, qMin(kProbeMs, m_options.timeoutMs)));
    if (gimbals.isEmpty())
        return fail(
            QStringLiteral("no gimbal found on %1")
                .arg(candidates.isEmpty() ? QStringLiteral("any serial port") : candidates.join(QStringLiteral(", "))),
            CliOptions::NoGimbal);
    note(QStringLiteral("%1 gimbal(s): %2").arg(gimbals.size()).arg(GimbalFinder::describe(gimbals)));
    // info, save and a dry run change nothing on the gimbals, so they do not ask. For the others
    // there is one question for the whole group, asked after the search so that it can name the
    // number of gimbals.
    const bool writes = m_options.command == QLatin1String("flash")
        || (m_options.subcommand == QLatin1String("load") && !m_options.dryRun);
    if (writes
        && !confirm(
            QStringLiteral("%1 %2 into %3 gimbal(s)?")
                .arg(m_options.command == QLatin1String("flash") ? QStringLiteral("Flash") : QStringLiteral("Load"))
                .arg(target)
                .arg(gimbals.size())))
        return fail(QStringLiteral("nothing done: not confirmed"));
    FleetRunner fleet(m_options, m_out, m_err);
    return fleet.run(gimbals);
}

int CliRunner::info()
{
    const int rc = connect(true);
    if (rc != CliOptions::Done)
        return rc;
    // Missing answers are only worth a note; the report is printed with gaps. The wait takes the
    // shorter of 5000 ms and --timeout, and the note names that same bound.
    if (!waitIdentity(true, qMin(kIdentityMs, m_options.timeoutMs)))
        note(QStringLiteral("some identity answers did not arrive within %1; they show as ---")
                 .arg(seconds(qMin(kIdentityMs, m_options.timeoutMs))));
    const GimbalReport report(*m_link->session());
    QJsonObject o = report.info();
    o.insert(QStringLiteral("where"), m_link->where());
    print(o, report.infoText(m_link->where()));
    return CliOptions::Done;
}

int CliRunner::log()
{
    const QString path = m_options.args.first();
    // Made with the link: the heartbeat that makes the connection goes in first.
    std::unique_ptr<SessionRecorder> recorder;
    m_linkMade = [&] {
        recorder = std::make_unique<SessionRecorder>(m_link->session());
        recorder->recordTo(path);
    };
    const int rc = connect(false);
    // The hook refers to locals of this method and must not outlive it. The recorder is local too,
    // so it is destroyed before the link whose session it was given.
    m_linkMade = nullptr;
    if (rc != CliOptions::Done)
        return rc;
    note(m_options.seconds > 0 ? QStringLiteral("recording %1 s to %2").arg(m_options.seconds).arg(path)
                               : QStringLiteral("recording to %1 until Ctrl-C").arg(path));
    // Ctrl-C is the way to end an open-ended recording: the file is whole.
    const SessionLog::Result r = SessionLog::record(*recorder, path, m_options.seconds, Interruption::requested);
    // This covers a recording that failed. Ctrl-C does not come here by itself, which matters
    // because fail would report it as an interruption instead of a finished file.
    if (!r.error.isEmpty())
        return fail(QStringLiteral("%1: %2").arg(path, r.error));
    print(QJsonObject{{"file", QFileInfo(path).absoluteFilePath()},
                      {"frames", r.frames},
                      {"bytes", double(r.bytes)},
                      {"seconds", r.seconds},
                      {"ended", r.ended}},
          QStringLiteral("%1: %2 frames, %3 s (%4)\n").arg(path).arg(r.frames).arg(r.seconds, 0, 'f', 1).arg(r.ended));
    // The result has been printed in either case; a lost gimbal only changes the code to 3, so a
    // script can tell it from a recording that ended by time or by Ctrl-C.
    return r.ended == QLatin1String("gimbal lost") ? int(CliOptions::NoGimbal) : int(CliOptions::Done);
}

int CliRunner::paramsGet()
{
    // The names are resolved before connecting, so a misspelt one fails at once and needs no
    // gimbal.
    QVector<int> indexes;
    for (const QString &pattern : m_options.args) {
        const QVector<int> found = resolve(pattern);
        if (found.isEmpty())
            return fail(QStringLiteral("unknown parameter \"%1\"").arg(pattern), CliOptions::Usage);
        // Overlapping patterns give each parameter once, in the order first asked for: "PITCH_P
        // PITCH_*" prints PITCH_P first and does not repeat it.
        for (int i : found)
            if (!indexes.contains(i))
                indexes << i;
    }
    const int rc = connect(true);
    if (rc != CliOptions::Done)
        return rc;
    // Still empty only when no names were given, as an unknown name has returned above; then the
    // whole table is listed.
    if (indexes.isEmpty())
        for (int i = 0; i < ParameterTable::kCount; ++i)
            indexes << i;
    QJsonObject values;
    QString text;
    for (int index : indexes) {
        int v = 0;
        const QString name = ParameterTable::nameAt(index);
        if (!gimbalValue(index, &v)) {
            // Only asked names are worth a word; a short table simply ends.
            if (!m_options.args.isEmpty())
                note(QStringLiteral("%1: this gimbal has no such parameter (it reports %2)")
                         .arg(name)
                         .arg(m_link->session()->paramCount()));
            continue;
        }
        values.insert(name, v);
        text += QStringLiteral("%1=%2\n").arg(name).arg(v);
    }
    print(QJsonObject{{"parameters", values}}, text);
    return CliOptions::Done;
}

// Writes one parameter at a time and stops at the first that is not confirmed. Those written
// before it stay on the gimbal, so the message lists them. A code other than Done comes from fail,
// which has printed the reason, so callers return it unchanged.
int CliRunner::writeChecked(const QVector<Write> &writes, QJsonObject *written, QString *text)
{
    GimbalSession *session = m_link->session();
    for (const Write &w : writes) {
        const int index = ParameterTable::indexOf(w.name);
        bool ended = false;
        bool confirmed = false;
        bool refused = false;
        // Each write ends on its own echo: confirmed, refused (the gimbal
        // answered with what it keeps) or failed (no answer to any resend).
        auto c1 = QObject::connect(session, &GimbalSession::writeParamEnded, [&](const QString &name, bool ok) {
            // The signal carries the name of whichever write ended, so an echo for another
            // parameter must not end this wait.
            if (name != w.name)
                return;
            ended = true;
            confirmed = ok;
            refused = !ok && session->gimbal()->param(name)->state() == GimbalParameter::Refused;
        });
        step(QStringLiteral("writing %1=%2").arg(w.name, ParameterFile::valueText(w.value)));
        session->sendDataToBoard(w.name, float(w.value), true);
        // On a timeout all three flags are still false, which leads to the "not confirmed" message
        // below; a refusal sets ended and refused and leaves confirmed false.
        GimbalLink::waitFor([&] { return ended; }, m_options.timeoutMs);
        const bool done = refused;
        // The handler refers to variables of this pass of the loop. Left connected, it would touch
        // dead variables at the next write.
        QObject::disconnect(c1);
        if (!confirmed) {
            const QString wrote = written->isEmpty()
                ? QString()
                : QStringLiteral(" (written before: %1)").arg(QStringList(written->keys()).join(QLatin1Char(' ')));
            if (done)
                return fail(QStringLiteral("the gimbal refused %1=%2: it keeps %3%4")
                                .arg(w.name, ParameterFile::valueText(w.value))
                                .arg(session->paramValue(index))
                                .arg(wrote));
            return fail(QStringLiteral("%1=%2 was not confirmed by the gimbal within %3 (it holds %4)%5")
                            .arg(w.name, ParameterFile::valueText(w.value), seconds(m_options.timeoutMs))
                            .arg(session->paramValue(index))
                            .arg(wrote));
        }
        // Records the value the session holds after the echo, not the one that was asked for.
        written->insert(w.name, session->paramValue(index));
        *text += QStringLiteral("%1=%2 confirmed\n").arg(w.name).arg(session->paramValue(index));
    }
    return CliOptions::Done;
}

int CliRunner::paramsSet()
{
    // Every pair checked against the catalogue before the first write.
    QVector<Write> writes;
    QStringList refused;
    for (const QString &pair : m_options.args) {
        const int eq = pair.indexOf(QLatin1Char('='));
        bool ok = false;
        const double value = eq > 0 ? pair.mid(eq + 1).trimmed().toDouble(&ok) : 0.0;
        if (eq <= 0 || !ok || !std::isfinite(value))
            return fail(QStringLiteral("\"%1\" is not NAME=VALUE with a number").arg(pair), CliOptions::Usage);
        const QString pattern = pair.left(eq);
        const QVector<int> found = resolve(pattern);
        // Tested before the empty result, so a pattern that matches nothing is told about whole
        // names and not called an unknown parameter.
        if (pattern.contains(QLatin1Char('*')) || pattern.contains(QLatin1Char('?')))
            return fail(QStringLiteral("params set takes whole names, not \"%1\"").arg(pattern), CliOptions::Usage);
        if (found.isEmpty())
            return fail(QStringLiteral("unknown parameter \"%1\"").arg(pattern), CliOptions::Usage);
        const QString name = ParameterTable::nameAt(found.first());
        // Values the table refuses are collected and reported together, while a malformed pair
        // ends the command at the first one.
        const QString why = ParameterTable::refusal(found.first(), value);
        if (!why.isEmpty())
            refused << QStringLiteral("%1=%2: %1 %3").arg(name, pair.mid(eq + 1).trimmed(), why);
        writes.append({name, value});
    }
    // Comes before connect, so a bad value is found without a gimbal and without writing the good
    // pairs next to it. The list of writes may hold refused pairs up to this point, but it goes no
    // further.
    if (!refused.isEmpty())
        return fail(QStringLiteral("nothing written: %1").arg(refused.join(QStringLiteral("; "))));
    const int rc = connect(true);
    if (rc != CliOptions::Done)
        return rc;
    QJsonObject written;
    QString text;
    const int wrote = writeChecked(writes, &written, &text);
    if (wrote != CliOptions::Done)
        return wrote;
    print(QJsonObject{{"written", written}}, text);
    return CliOptions::Done;
}

// Settles the format and the full path of the saved file. An empty return means failure, with the
// reason in *error. For a folder the file is named after the gimbal, so the unique id must have
// arrived before the call; paramsSave waits for it.
QString CliRunner::saveTarget(QString path, bool *parameterFile, QString *error) const
{
    // A trailing slash marks a folder that need not exist yet; it is made below.
    const bool intoFolder = !CliOptions::isStdio(path) && (QFileInfo(path).isDir() || path.endsWith(QLatin1Char('/')));
    if (m_options.format.isEmpty()) {
        // Without --format the suffix decides, in lower case only: a.param and a.parm give a
        // parameter file and other names a profile. A folder gets a profile even if its own name
        // ends in .param.
        const QString suffix = QFileInfo(path).suffix();
        *parameterFile = !intoFolder && (suffix == QLatin1String("param") || suffix == QLatin1String("parm"));
    } else {
        *parameterFile = m_options.format == QLatin1String("param");
    }
    // Must return before the last line, which would turn "-" into a file of that name in the
    // current folder.
    if (CliOptions::isStdio(path))
        return path;
    if (intoFolder) {
        if (!QDir().mkpath(path)) {
            *error = QStringLiteral("cannot make the folder %1").arg(path);
            return QString();
        }
        const QString id = GimbalReport(*m_link->session()).identity().value("uniqueId").toString();
        path = QDir(path).filePath(fileNameFor(id)
                                   + (*parameterFile ? QStringLiteral(".param") : QStringLiteral(".xml")));
    }
    return QFileInfo(path).absoluteFilePath();
}

int CliRunner::paramsSave()
{
    const int rc = connect(true);
    if (rc != CliOptions::Done)
        return rc;
    const bool intoFolder = QFileInfo(m_options.args.first()).isDir() || m_options.args.first().endsWith('/');
    // Only a folder needs the id, for the file name. Saving under some other name could overwrite
    // another gimbal's file, so a missing id ends the command here.
    if (intoFolder && !waitIdentity(false, qMin(kIdentityMs, m_options.timeoutMs)))
        return fail(QStringLiteral("the gimbal's unique id did not arrive within %1; nothing saved")
                        .arg(seconds(qMin(kIdentityMs, m_options.timeoutMs))));
    bool parameterFile = false;
    QString error;
    const QString path = saveTarget(m_options.args.first(), &parameterFile, &error);
    if (path.isEmpty())
        return fail(error);

    // Holds the content only for a parameter file or for standard output. A profile that goes to a
    // named file is written by the profile store directly, and this stays empty.
    QByteArray bytes;
    int count = 0;
    if (parameterFile) {
        QVector<ParameterFile::Entry> entries;
        for (int i = 0; i < ParameterTable::kCount; ++i) {
            int v = 0;
            // Parameters this gimbal does not report are left out rather than saved as 0, and the
            // count is that of the lines really written.
            if (gimbalValue(i, &v))
                entries.append({ParameterTable::nameAt(i), double(v)});
        }
        count = entries.size();
        const GimbalReport report(*m_link->session());
        bytes = ParameterFile::format(
            entries,
            {QStringLiteral("Ostra gimbal parameters, saved by %1").arg(CliOptions::version().trimmed()),
             QStringLiteral("%1 at %2").arg(report.identityLine(), m_link->where()),
             QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
    } else {
        count = ParameterTable::profileOrder(false).size();
        // The profile store writes to a path; standard output goes through a private file.
        if (CliOptions::isStdio(path)) {
            QTemporaryDir scratch;
            const QString copy = scratch.filePath(QStringLiteral("profile.xml"));
            QFile written(copy);
            QString error;
            if (!scratch.isValid())
                return fail(QStringLiteral("cannot write the profile"));
            if (!ProfileStore::writeProfileFile(copy, false, m_link->session()->gimbal(), &error)
                || !written.open(QIODevice::ReadOnly))
                return fail(QStringLiteral("cannot write the profile: %1").arg(error));
            bytes = written.readAll();
        } else {
            QString error;
            if (!ProfileStore::writeProfileFile(path, false, m_link->session()->gimbal(), &error))
                return fail(QStringLiteral("cannot write %1: %2").arg(path, error));
        }
    }
    if (CliOptions::isStdio(path)) {
        // The file itself is the output; what was saved goes to standard error.
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return fail(QStringLiteral("cannot write to standard output"));
        // Flushed before the note, so the file content has left this buffer when the message
        // appears.
        out.flush();
        note(QStringLiteral("saved %1 parameters").arg(count));
        return CliOptions::Done;
    }
    if (parameterFile) {
        // QSaveFile writes beside the target and replaces it in commit, so a write that fails
        // leaves an earlier file intact. The profile case has already written its file above.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            return fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    }
    print(QJsonObject{{"saved", path},
                      {"parameters", count},
                      {"format", parameterFile ? QStringLiteral("param") : QStringLiteral("profile")}},
          QStringLiteral("saved %1 parameters to %2\n").arg(count).arg(path));
    return CliOptions::Done;
}

// Compares a file with the gimbal and gives each differing entry a kind and a reason. paramsLoad
// writes only the rows of kind "change", and a single "refused" row makes it write nothing; the
// other kinds are shown and passed over.
QVector<CliRunner::Row> CliRunner::loadRows(const ParameterSource &source) const
{
    QVector<Row> rows;
    // Parameter files may spell names in any case; a profile has to use the table's spelling.
    const bool anyCase = source.kind() == ParameterSource::Kind::ParameterFile;
    for (const ParameterSource::Entry &e : source.entries()) {
        Row r;
        r.wanted = ParameterFile::valueText(e.second);
        int index = ParameterTable::indexOf(e.first);
        if (index < 0 && anyCase) {
            const QVector<int> found = resolve(e.first);
            // A '*' in a file's name would act as a wildcard in resolve, so such a name stays
            // unknown instead of hitting a parameter by chance.
            index = found.size() == 1 && !e.first.contains(QLatin1Char('*')) ? found.first() : -1;
        }
        r.name = index < 0 ? e.first : ParameterTable::nameAt(index);
        int now = 0;
        // Also false for index -1, so an unknown name leaves the current value empty in its row.
        const bool known = gimbalValue(index, &now);
        if (known)
            r.current = QString::number(now);
        if (index < 0) {
            r.kind = QStringLiteral("unknown");
            r.why = QStringLiteral("not a parameter of this tool");
            rows << r;
            continue;
        }
        // Equal values give no row, whatever kind they would have had. The comparison is exact: 12
        // equals 12.0, while 12.5 against 12 goes on to the checks below.
        if (known && double(now) == e.second)
            continue;
        // The order of these cases matters. Read-only values and baud rates are sorted out before
        // the refusal check, because a "refused" row would stop the whole load, while these are
        // simply left alone.
        if (!known) {
            r.kind = QStringLiteral("skipped");
            r.why = QStringLiteral("this gimbal does not report it");
        } else if (ParameterTable::isReadOnly(index)
                   || ProfileCarryRule::of(r.name) == ProfileCarryRule::Carry::Never) {
            r.kind = QStringLiteral("kept");
            r.why = QStringLiteral("identifies this gimbal");
        } else if (ProfileCarryRule::of(r.name) == ProfileCarryRule::Carry::AskFirst) {
            r.kind = QStringLiteral("baudrate");
            r.why = QStringLiteral("a port's baud rate, changed only in the window");
        } else {
            r.why = ParameterTable::refusal(index, e.second);
            r.kind = r.why.isEmpty() ? QStringLiteral("change") : QStringLiteral("refused");
        }
        rows << r;
    }
    for (const QString &name : source.notNumbers())
        rows << Row{name, QString(), QString(), QStringLiteral("skipped"), QStringLiteral("not a number")};
    return rows;
}

int CliRunner::paramsLoad()
{
    ParameterSource source;
    QString error;
    // The file is read before connecting, so an unreadable one fails without waiting for a gimbal.
    if (!source.read(m_options.args.first(), &error))
        return fail(error);
    const int rc = connect(true);
    if (rc != CliOptions::Done)
        return rc;
    const QVector<Row> rows = loadRows(source);
    QJsonArray rowsJson;
    QString text;
    QStringList refused;
    QVector<Write> changes;
    for (const Row &r : rows) {
        rowsJson.append(QJsonObject{
            {"name", r.name}, {"current", r.current}, {"profile", r.wanted}, {"kind", r.kind}, {"reason", r.why}});
        // A change reads "PITCH_P: 10 -> 12"; a row of another kind adds its kind and reason in
        // brackets.
        text += QStringLiteral("%1: %2 -> %3%4\n")
                    .arg(r.name, r.current.isEmpty() ? QStringLiteral("?") : r.current, r.wanted)
                    .arg(r.kind == QLatin1String("change")
                             ? QString()
                             : QStringLiteral(" (%1, not written: %2)").arg(r.kind, r.why));
        if (r.kind == QLatin1String("refused"))
            refused << QStringLiteral("%1=%2: %1 %3").arg(r.name, r.wanted, r.why);
        if (r.kind == QLatin1String("change"))
            changes.append({r.name, r.wanted.toDouble()});
    }
    text += QStringLiteral("%1 change(s)%2\n")
                .arg(changes.size())
                .arg(m_options.dryRun ? QStringLiteral(", nothing written (dry run)") : QString());
    QJsonObject result{{"changes", int(changes.size())}, {"rows", rowsJson}, {"written", false}};
    // One refused value stops the whole load, so the gimbal is not left with part of a file. This
    // comes before the dry-run test, so a dry run fails for the same file too. With --json the
    // text is held back, and the object from fail is the only output.
    if (!refused.isEmpty()) {
        if (!m_options.json)
            m_out << text;
        return fail(QStringLiteral("nothing written: %1").arg(refused.join(QStringLiteral("; "))));
    }
    if (m_options.dryRun || changes.isEmpty()) {
        print(result, text);
        return CliOptions::Done;
    }
    // With --json the list goes to the error stream, which keeps the standard output to a single
    // object.
    if (m_options.interactive) {
        // The changes first, then the question.
        (m_options.json ? m_err : m_out) << text;
        (m_options.json ? m_err : m_out).flush();
    }
    if (!confirm(QStringLiteral("Load %1 change(s) into the gimbal at %2?").arg(changes.size()).arg(m_link->where())))
        return fail(QStringLiteral("not loaded: not confirmed"));

    GimbalSession *session = m_link->session();
    if (source.kind() == ParameterSource::Kind::Profile) {
        // The window's profile load: pair by pair, each confirmed by read-back.
        QVariantList handOver;
        // The hand-over is a flat list in which each name is followed by its value as text.
        for (const Write &w : changes)
            handOver << w.name << ParameterFile::valueText(w.value);
        bool complete = false;
        auto c = QObject::connect(session, &GimbalSession::loadProfileComplete, [&] { complete = true; });
        session->processLoadDataToBoard(handOver);
        // The bound grows with the work: on top of --timeout each change gets four times the
        // session's time for one pair, so 10 changes add 40 of them.
        const int bound = m_options.timeoutMs + int(changes.size()) * 4 * session->timings().profilePairMs;
        const bool done = GimbalLink::waitFor([&] { return complete; }, bound);
        QObject::disconnect(c);
        if (!done)
            return fail(QStringLiteral("the profile load did not finish within %1").arg(seconds(bound)));
    } else {
        QJsonObject written;
        QString writtenText;
        const int wrote = writeChecked(changes, &written, &writtenText);
        if (wrote != CliOptions::Done)
            return wrote;
    }
    // What the gimbal holds now, read afresh.
    session->requestAllParams_mav2();
    // Waits for the table just requested, so the check below does not rest on what the write
    // itself reported. A failure has been printed already.
    if (readParameters() != CliOptions::Done)
        return CliOptions::Failed;
    QStringList left;
    for (const Write &w : changes) {
        int now = 0;
        // Compares what the gimbal reports with what was asked, for each change. A parameter it no
        // longer reports counts as not taken and shows as 0.
        if (!gimbalValue(ParameterTable::indexOf(w.name), &now) || double(now) != w.value)
            left << QStringLiteral("%1 (it holds %2)").arg(w.name).arg(now);
    }
    if (!left.isEmpty())
        return fail(QStringLiteral("the gimbal did not take %1").arg(left.join(QStringLiteral(", "))));
    result.insert(QStringLiteral("written"), true);
    // The list was shown before the question, so only the closing line is left to print.
    if (m_options.interactive && !m_options.json)
        text.clear();
    print(result, text + (m_options.json ? QString() : QStringLiteral("loaded and read back\n")));
    return CliOptions::Done;
}

int CliRunner::paramsDiff()
{
    // Values by table index (unknown names after them, by name).
    struct Side
    {
        QString label;
        QMap<QString, double> values;
        QStringList order;
    };
    // Reads one file into a side. Names the table knows are stored in its spelling, so "pitch_p"
    // in one file meets "PITCH_P" in the other; the rest keep their own.
    auto fromFile = [&](const QString &path, Side *side, QString *error) {
        ParameterSource source;
        if (!source.read(path, error))
            return false;
        side->label = source.label();
        for (const ParameterSource::Entry &e : source.entries()) {
            const QVector<int> found = resolve(e.first);
            const QString name = found.size() == 1 && !e.first.contains(QLatin1Char('*'))
                ? ParameterTable::nameAt(found.first())
                : e.first;
            // A name that comes twice keeps its first place in the order but takes the last value.
            if (!side->values.contains(name))
                side->order << name;
            side->values.insert(name, e.second);
        }
        return true;
    };
    Side a, b;
    QString error;
    if (!fromFile(m_options.args.at(0), &a, &error))
        return fail(error);
    // Files are read before any connection, so a bad file is reported without a gimbal.
    const bool againstGimbal = m_options.args.size() == 1;
    if (!againstGimbal && !fromFile(m_options.args.at(1), &b, &error))
        return fail(error);
    if (againstGimbal) {
        const int rc = connect(true);
        if (rc != CliOptions::Done)
            return rc;
        b.label = QStringLiteral("gimbal at %1").arg(m_link->where());
        // A profile holds only some rows: compare those.
        for (const QString &name : a.order) {
            int v = 0;
            // A name the gimbal does not report is missing from its side and shows as "(none)".
            if (gimbalValue(ParameterTable::indexOf(name), &v)) {
                b.values.insert(name, v);
                b.order << name;
            }
        }
    }
    QStringList names;
    for (int i = 0; i < ParameterTable::kCount; ++i) {
        const QString n = ParameterTable::nameAt(i);
        if (a.values.contains(n) || b.values.contains(n))
            names << n;
    }
    for (const QString &n : a.order + b.order)
        if (!names.contains(n))
            names << n;
    QJsonArray rows;
    QString text = QStringLiteral("--- %1\n+++ %2\n").arg(a.label, b.label);
    for (const QString &n : names) {
        const bool inA = a.values.contains(n), inB = b.values.contains(n);
        // A name found on one side only is a difference even when its value is 0.
        if (inA && inB && a.values.value(n) == b.values.value(n))
            continue;
        const QString va = inA ? ParameterFile::valueText(a.values.value(n)) : QStringLiteral("(none)");
        const QString vb = inB ? ParameterFile::valueText(b.values.value(n)) : QStringLiteral("(none)");
        // A side without the parameter gets a JSON null, which a reader can tell from the value 0.
        rows.append(QJsonObject{{"name", n},
                                {"left", inA ? QJsonValue(a.values.value(n)) : QJsonValue()},
                                {"right", inB ? QJsonValue(b.values.value(n)) : QJsonValue()}});
        text += QStringLiteral("%1: %2 -> %3\n").arg(n, va, vb);
    }
    text += QStringLiteral("%1 difference(s)\n").arg(rows.size());
    print(QJsonObject{{"left", a.label}, {"right", b.label}, {"differences", int(rows.size())}, {"rows", rows}}, text);
    // Differences do not change the exit code; a script has to read the count in the output.
    return CliOptions::Done;
}

// Flashes in a fixed order: check the image, reach the gimbal, switch the port to the bootloader's
// settings, synchronise, write and read back, then restart and read the new version. The flasher
// and the port run on signals, so each stage here is a wait on flags that the handlers set.
int CliRunner::flash()
{
    const QString path = QFileInfo(m_options.args.first()).absoluteFilePath();
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("no such file: %1").arg(path));

    BootloaderFlasher flasher;
    QString failure;
    bool finished = false;
    // Refusals and failures end in the same string, so a text in it means that the flash is over,
    // whichever stage it came from.
    QObject::connect(&flasher, &BootloaderFlasher::sig_firmwareRefused, [&](const QString &r) { failure = r; });
    QObject::connect(&flasher, &BootloaderFlasher::sig_flashFailed, [&](const QString &r) { failure = r; });
    QObject::connect(&flasher, &BootloaderFlasher::finishUpgrading, [&] { finished = true; });
    if (!flasher.browse_file(QUrl::fromLocalFile(path).toString()))
        return fail(QStringLiteral("%1 is neither a .hex image nor a .zip package").arg(path));
    // A refusal of the image can arrive while browse_file runs, so it is looked for before the
    // gimbal is touched.
    if (!failure.isEmpty())
        return fail(failure);

    QJsonObject before;
    if (m_options.bootloader) {
        // No firmware to greet: the port, then straight to the bootloader.
        SharedState::systemConnectedFlag() = false;
        m_link = std::make_unique<GimbalLink>();
        m_link->setSessionMuted(true);
        if (!m_link->openSerial(m_options.port))
            return fail(QStringLiteral("cannot open %1: %2").arg(m_options.port, m_link->openFailure()),
                        CliOptions::NoGimbal);
    } else {
        const int rc = connect(false);
        if (rc != CliOptions::Done)
            return rc;
        // The result is ignored: the identity serves only to show the version before the flash,
        // and gaps in it are no reason to stop.
        waitIdentity(false, qMin(kIdentityMs, m_options.timeoutMs));
        before = GimbalReport(*m_link->session()).identity();
    }
    if (!confirm(QStringLiteral("Flash %1 into the gimbal at %2?").arg(path, m_link->where())))
        return fail(QStringLiteral("not flashed: not confirmed"));

    SerialLink *serial = m_link->serial();
    // The application's flasher rows.
    QObject::connect(serial, &SerialLink::mavlink_data_ready, &flasher, &BootloaderFlasher::DataReady);
    QObject::connect(&flasher, &BootloaderFlasher::updateFW_write_to_comport_ready, serial,
                     &SerialLink::send_message_to_comport);
    QObject::connect(&flasher, &BootloaderFlasher::updateFW_write_to_comport_ready, serial,
                     &SerialLink::send_message_to_comportFW);
    flasher.setVerifyAfterWrite(!m_options.noVerify);
    // The window's rule: the reset lines, and the synchronisation only once they have ended.
    BootloaderEntry entry(&flasher, serial);
    // Declared after the flasher, the entry object is destroyed before it, which it needs because
    // it holds a pointer to it.
    bool portClosed = false;
    QObject::connect(&entry, &BootloaderEntry::portClosed, [&] { portClosed = true; });
    const bool terminal = ::isatty(STDERR_FILENO);
    ProgressLine progress(m_err, m_options.verbosity != CliOptions::Verbosity::Quiet, terminal);
    QObject::connect(&flasher, &BootloaderFlasher::progressBarChanged,
                     [&](int p) { progress.update(QStringLiteral("writing"), p); });
    QObject::connect(&flasher, &BootloaderFlasher::verifyProgressChanged,
                     [&](int p) { progress.update(QStringLiteral("verifying"), p); });
    // Keyed by address, so the blocks are sorted whatever order they come in, and one read twice
    // is kept once.
    QMap<quint32, QByteArray> readBack;
    QObject::connect(&flasher, &BootloaderFlasher::blockReadBack,
                     [&](quint32 address, const QByteArray &data) { readBack.insert(address, data); });

    // The way out for a failure between the switch of the port and the end of the flash. A plain
    // fail there would leave the flasher running and the port in the bootloader's settings.
    auto giveUp = [&](const QString &reason) {
        flasher.request_stop_flash(false);
        serial->change_parity_4_normal();
        return fail(reason);
    };
    step(QStringLiteral("switching %1 to the bootloader's settings").arg(m_link->where()));
    serial->change_parity_4_upgrade();
    // The reopen with even parity can fail (the device went, another program
    // took it): then nothing would ever answer.
    if (!serial->isUpgradeMode() || !m_link->serialOpen())
        return giveUp(
            QStringLiteral("cannot reopen %1 with the bootloader's settings (115200 baud, even parity)%2")
                .arg(m_link->where(),
                     serial->openFailure().isEmpty() ? QString() : QStringLiteral(": ") + serial->openFailure()));
    step(QStringLiteral("driving the reset lines of %1").arg(m_link->where()));
    entry.start(BootloaderFlasher::needsLinesEachAttempt(m_link->session()->gimbal()->lastSystemId()));
    // The start can report a failure before it returns, and then waiting would be pointless.
    if (!failure.isEmpty())
        return giveUp(failure);
    // Until the bootloader answers, the flasher keeps sending its
    // synchronisation byte; past it, its own watch bounds every step.
    auto pastSync = [&] {
        const quint8 s = flasher.bootState();
        return s != BootloaderFlasher::Idle && s != BootloaderFlasher::Sync;
    };
    // This wait ends for a failure or a closed port too, so true does not yet mean that the
    // bootloader answered. The tests below sort that out; a failure passes them, ends the next
    // wait at once and is reported after it.
    const bool synced = GimbalLink::waitFor(
        [&] { return !failure.isEmpty() || finished || pastSync() || portClosed || !m_link->serialOpen(); },
        m_options.timeoutMs);
    // Ends the driving of the reset lines whatever the outcome, before the writing is waited for.
    entry.stop();
    if (portClosed || !m_link->serialOpen())
        return giveUp(QStringLiteral("%1 closed before the bootloader answered").arg(m_link->where()));
    if (!synced)
        return giveUp(QStringLiteral("the bootloader did not answer on %1 within %2")
                          .arg(m_link->where(), seconds(m_options.timeoutMs)));
    step(QStringLiteral("the bootloader answers"));
    // Writing and reading back at 115200 baud: about 90 us a byte each way,
    // with room for erasing and a slow machine.
    const int bound = m_options.timeoutMs + int(qMin<qint64>(qint64(flasher.bytesToWrite()) * 2, 1 << 30));
    GimbalLink::waitFor([&] { return !failure.isEmpty() || finished || !m_link->serialOpen(); }, bound);
    // The flasher's own reason comes first as the most exact, then a lost port, and the time limit
    // only when nothing else explains the end.
    if (!finished) {
        if (!failure.isEmpty())
            return giveUp(failure);
        if (!m_link->serialOpen())
            return giveUp(QStringLiteral("%1 closed during the flash").arg(m_link->where()));
        return giveUp(QStringLiteral("the flash did not finish within %1").arg(seconds(bound)));
    }
    if (!m_options.readBack.isEmpty() && !readBack.isEmpty()) {
        // The span read back, gaps as erased flash.
        const quint32 first = readBack.firstKey();
        // Blocks of 256 bytes at 0x100 and 0x300 give first 0x100 and end 0x400: an image of 768
        // bytes whose middle 256 stay 0xFF.
        const quint32 end = readBack.lastKey() + quint32(readBack.last().size());
        QByteArray image(int(end - first), char(0xFF));
        for (auto it = readBack.cbegin(); it != readBack.cend(); ++it)
            image.replace(int(it.key() - first), it.value().size(), it.value());
        QSaveFile file(m_options.readBack);
        if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size() || !file.commit())
            return fail(QStringLiteral("flashed, but cannot write %1: %2").arg(m_options.readBack, file.errorString()));
        note(QStringLiteral("read back %1 bytes from 0x%2 into %3")
                 .arg(image.size())
                 .arg(first, 8, 16, QLatin1Char('0'))
                 .arg(m_options.readBack));
    }
    // Restart the gimbal and wait for its heartbeat.
    serial->reset_after_upgrade();
    // The reset is requested first; then the port returns to its normal settings, in which the
    // restarted firmware's heartbeat is expected.
    serial->change_parity_4_normal();
    // Undoes the muting of the --bootloader path before the session has to see a heartbeat.
    m_link->setSessionMuted(false);
    bool beat = false;
    // The signal reports lost heartbeats as well. Once a beat has been seen the flag stays set, so
    // a later loss cannot undo it.
    auto c = QObject::connect(m_link->session(), &GimbalSession::heartbeatChanged, [&](bool on) { beat = beat || on; });
    m_link->session()->requestHeartbeatStream();
    const bool back = GimbalLink::waitFor([&] { return beat; }, m_options.timeoutMs);
    QObject::disconnect(c);
    if (!back)
        return fail(
            QStringLiteral("flashed%1, but the gimbal sent no heartbeat within %2 afterwards")
                .arg(m_options.noVerify ? QString() : QStringLiteral(" and verified"), seconds(m_options.timeoutMs)));
    // The version is a parameter: the one reported after the restart is the flashed one.
    QSet<int> fresh;
    auto arrived = QObject::connect(m_link->session(), &GimbalSession::paramReceive,
                                    [&fresh](int index, int) { fresh.insert(index); });
    // True once all three parts of the version have come in since the restart; values the session
    // held before do not count.
    const auto versionRead = [&fresh] {
        return fresh.contains(ParameterTable::kVersionX) && fresh.contains(ParameterTable::kVersionY)
            && fresh.contains(ParameterTable::kVersionZ);
    };
    m_link->session()->requestAllParams();
    GimbalLink::waitFor(versionRead, qMin(kIdentityMs, m_options.timeoutMs));
    waitIdentity(false, qMin(kIdentityMs, m_options.timeoutMs));
    QObject::disconnect(arrived);
    const GimbalReport report(*m_link->session());
    QJsonObject after = report.identity();
    // Without a fresh version the report could still show the old one, so it becomes null. The
    // flash itself has succeeded, and the exit code stays 0.
    if (!versionRead())
        after.insert(QStringLiteral("firmware"), QJsonValue());
    // With --bootloader nothing was read before the flash. The value taken from the empty object
    // is then undefined, and QJsonObject leaves the firmwareBefore key out.
    QJsonObject result{{"flashed", path},
                       {"verified", !m_options.noVerify},
                       {"bytes", int(flasher.bytesToWrite())},
                       {"firmwareBefore", before.value("firmware")},
                       {"firmware", after.value("firmware")},
                       {"uniqueId", after.value("uniqueId")}};
    if (!m_options.readBack.isEmpty())
        result.insert(QStringLiteral("readBack"), QFileInfo(m_options.readBack).absoluteFilePath());
    print(result,
          QStringLiteral("flashed %1 bytes%2; the gimbal is back: %3\n")
              .arg(flasher.bytesToWrite())
              .arg(m_options.noVerify ? QString() : QStringLiteral(" and verified"))
              .arg(report.identityLine()));
    return CliOptions::Done;
}
