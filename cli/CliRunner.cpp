#include "cli/CliRunner.h"

#include "cli/GimbalLink.h"
#include "cli/GimbalReport.h"
#include "core/SharedState.h"
#include "firmware/updatefw.h"
#include "links/v_serialport.h"
#include "profiles/ProfileChangePreview.h"
#include "profiles/myXML.h"
#include "session/ParameterTable.h"
#include "session/messagesManager.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kProbeMs = 3000;
// How long the identity answers (unique id, modules, firmware) may take
// after the connection.
constexpr int kIdentityMs = 5000;

} // namespace

CliRunner::CliRunner(const CliOptions &options, QTextStream &out, QTextStream &err)
    : m_options(options)
    , m_out(out)
    , m_err(err)
{
}

CliRunner::~CliRunner() = default;

int CliRunner::run()
{
    const QString &c = m_options.command;
    if (c == QLatin1String("help")) {
        m_out << CliOptions::help();
        return CliOptions::Done;
    }
    if (c == QLatin1String("ports"))
        return ports();
    if (c == QLatin1String("info"))
        return info();
    if (c == QLatin1String("flash"))
        return flash();
    const QString &s = m_options.subcommand;
    if (s == QLatin1String("get"))
        return paramsGet();
    if (s == QLatin1String("set"))
        return paramsSet();
    if (s == QLatin1String("save"))
        return paramsSave();
    return paramsLoad();
}

int CliRunner::fail(const QString &reason, int code)
{
    m_err << "ostra-cli: " << reason << "\n";
    m_err.flush();
    if (m_options.json) {
        m_out << QJsonDocument(QJsonObject{{"ok", false}, {"error", reason}, {"exit", code}})
                     .toJson(QJsonDocument::Compact)
              << "\n";
        m_out.flush();
    }
    return code;
}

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

bool CliRunner::waitIdentity(bool full, int ms)
{
    messagesManager *session = m_link->session();
    const GimbalReport report(*session);
    auto complete = [&] { return full ? report.infoComplete() : report.identityComplete(); };
    // The information page asks when it opens; ask again each second while
    // answers are missing (lost frames, a gimbal still starting).
    QElapsedTimer clock;
    clock.start();
    while (!complete() && clock.elapsed() < ms) {
        session->send_unique_device_id_request();
        GimbalLink::waitFor(complete, int(qMin<qint64>(1000, ms - clock.elapsed())));
    }
    return complete();
}

std::unique_ptr<GimbalLink> CliRunner::probe(const QString &path, int ms)
{
    // The connection flag and the value buffer are the process's, as in the
    // window: each probe is a search of its own and shows nothing of the last.
    SharedState::systemConnectedFlag() = false;
    SharedState::resetValueBuffer();
    auto link = std::make_unique<GimbalLink>();
    if (!link->openSerial(path) || !link->waitConnected(ms))
        return nullptr;
    return link;
}

int CliRunner::connect(bool needParameters, bool onlyOne)
{
    if (!m_options.udpHost.isEmpty()) {
        m_link = std::make_unique<GimbalLink>();
        m_link->openUdp(m_options.udpHost, m_options.udpPort);
        if (!m_link->waitConnected(m_options.timeoutMs))
            return fail(QStringLiteral("no gimbal answers at %1").arg(m_link->where()), CliOptions::NoGimbal);
    } else if (!m_options.port.isEmpty()) {
        m_link = std::make_unique<GimbalLink>();
        if (!m_link->openSerial(m_options.port))
            return fail(QStringLiteral("cannot open %1").arg(m_options.port), CliOptions::NoGimbal);
        if (!m_link->waitConnected(m_options.timeoutMs))
            return fail(QStringLiteral("no gimbal answers on %1").arg(m_options.port), CliOptions::NoGimbal);
    } else {
        // The window's search: every candidate port in turn.
        // One session at a time: the connection flag is the process's.
        QStringList answering;
        for (const QString &path : GimbalLink::candidatePorts()) {
            std::unique_ptr<GimbalLink> link = probe(path, kProbeMs);
            if (!link)
                continue;
            answering << path;
            if (!onlyOne) {
                m_link = std::move(link);
                break;
            }
            link->close();
        }
        if (onlyOne && answering.size() == 1)
            m_link = probe(answering.first(), m_options.timeoutMs);
        if (!m_link && answering.size() <= 1)
            return fail(
                QStringLiteral("no gimbal found on %1").arg(GimbalLink::candidatePorts().join(QStringLiteral(", "))),
                CliOptions::NoGimbal);
        if (answering.size() > 1)
            return fail(QStringLiteral("%1 gimbals answer (%2); name one with --port")
                            .arg(answering.size())
                            .arg(answering.join(QStringLiteral(", "))));
    }
    if (needParameters && !m_link->waitParameters(m_options.timeoutMs)) {
        const QStringList missing = m_link->session()->missingParams();
        return fail(QStringLiteral("the parameters could not be read%1")
                        .arg(missing.isEmpty() ? QString()
                                               : QStringLiteral(" (missing: %1)").arg(missing.join(QLatin1Char(' ')))));
    }
    return CliOptions::Done;
}

int CliRunner::ports()
{
    QJsonArray list;
    QString text;
    for (const QString &path : GimbalLink::candidatePorts()) {
        m_link = probe(path, kProbeMs);
        QJsonObject entry{{"port", path}, {"gimbal", bool(m_link)}};
        if (m_link) {
            waitIdentity(false, kProbeMs);
            const GimbalReport report(*m_link->session());
            const QJsonObject id = report.identity();
            for (auto it = id.begin(); it != id.end(); ++it)
                entry.insert(it.key(), it.value());
            text += QStringLiteral("%1  %2\n").arg(path, report.identityLine());
            m_link->close();
            m_link.reset();
        } else {
            text += QStringLiteral("%1  no answer\n").arg(path);
        }
        list.append(entry);
    }
    print(QJsonObject{{"ports", list}}, text);
    return CliOptions::Done;
}

int CliRunner::info()
{
    const int rc = connect(true, false);
    if (rc != CliOptions::Done)
        return rc;
    if (!waitIdentity(true, qMin(kIdentityMs, m_options.timeoutMs)))
        m_err << "ostra-cli: some identity answers did not arrive; they show as ---\n";
    m_err.flush();
    const GimbalReport report(*m_link->session());
    QJsonObject o = report.info();
    o.insert(QStringLiteral("where"), m_link->where());
    print(o, report.infoText(m_link->where()));
    return CliOptions::Done;
}

int CliRunner::paramsGet()
{
    QStringList names = m_options.args;
    for (const QString &n : names)
        if (ParameterTable::indexOf(n) < 0)
            return fail(QStringLiteral("unknown parameter \"%1\"").arg(n), CliOptions::Usage);
    const int rc = connect(true, false);
    if (rc != CliOptions::Done)
        return rc;
    if (names.isEmpty())
        names = ParameterTable::names();
    QJsonObject values;
    QString text;
    for (const QString &n : names) {
        const int v = m_link->session()->paramValue(ParameterTable::indexOf(n));
        values.insert(n, v);
        text += QStringLiteral("%1=%2\n").arg(n).arg(v);
    }
    print(QJsonObject{{"parameters", values}}, text);
    return CliOptions::Done;
}

int CliRunner::paramsSet()
{
    QVector<QPair<QString, float>> writes;
    for (const QString &pair : m_options.args) {
        const int eq = pair.indexOf(QLatin1Char('='));
        bool ok = false;
        const float value = eq > 0 ? pair.mid(eq + 1).toFloat(&ok) : 0.0f;
        if (eq <= 0 || !ok || !std::isfinite(value))
            return fail(QStringLiteral("\"%1\" is not NAME=VALUE with a number").arg(pair), CliOptions::Usage);
        if (ParameterTable::indexOf(pair.left(eq)) < 0)
            return fail(QStringLiteral("unknown parameter \"%1\"").arg(pair.left(eq)), CliOptions::Usage);
        writes.append({pair.left(eq), value});
    }
    const int rc = connect(true, false);
    if (rc != CliOptions::Done)
        return rc;
    messagesManager *session = m_link->session();
    QJsonObject written;
    QString text;
    for (const auto &w : writes) {
        // Confirmed by read-back, as the window's controls are.
        bool confirmed = false;
        auto c = QObject::connect(session, &messagesManager::writeParamStatusChanged,
                                  [&](bool ok, const QString &name) {
                                      if (ok && name == w.first)
                                          confirmed = true;
                                  });
        session->sendDataToBoard(w.first, w.second, true);
        const bool done = GimbalLink::waitFor([&] { return confirmed; }, m_options.timeoutMs);
        QObject::disconnect(c);
        if (!done)
            return fail(QStringLiteral("%1 was not confirmed by the gimbal (it holds %2)")
                            .arg(w.first)
                            .arg(session->paramValue(ParameterTable::indexOf(w.first))));
        written.insert(w.first, session->paramValue(ParameterTable::indexOf(w.first)));
        text +=
            QStringLiteral("%1=%2 confirmed\n").arg(w.first).arg(session->paramValue(ParameterTable::indexOf(w.first)));
    }
    print(QJsonObject{{"written", written}}, text);
    return CliOptions::Done;
}

int CliRunner::paramsSave()
{
    const QString path = QFileInfo(m_options.args.first()).absoluteFilePath();
    const int rc = connect(true, false);
    if (rc != CliOptions::Done)
        return rc;
    if (!myXML::writeProfileFile(path, false))
        return fail(QStringLiteral("cannot write %1").arg(path));
    print(QJsonObject{{"saved", path}, {"parameters", ParameterTable::profileOrder(false).size()}},
          QStringLiteral("saved %1 parameters to %2\n").arg(ParameterTable::profileOrder(false).size()).arg(path));
    return CliOptions::Done;
}

int CliRunner::paramsLoad()
{
    const QString path = m_options.args.first();
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("no such file: %1").arg(path));
    const int rc = connect(true, false);
    if (rc != CliOptions::Done)
        return rc;
    const ProfileChangePreview preview = ProfileChangePreview::fromFile(path, SharedState::valueBuffer());
    if (!preview.readable())
        return fail(QStringLiteral("%1 is not a readable profile").arg(path));
    static const char *kinds[] = {"change", "baudrate", "kept", "skipped"};
    QJsonArray rows;
    QString text;
    for (const ProfileChangePreview::Row &r : preview.rows()) {
        rows.append(QJsonObject{
            {"name", r.name}, {"current", r.current}, {"profile", r.profile}, {"kind", kinds[int(r.kind)]}});
        text += QStringLiteral("%1: %2 -> %3%4\n")
                    .arg(r.name, r.current.isEmpty() ? QStringLiteral("?") : r.current, r.profile)
                    .arg(r.kind == ProfileChangePreview::Kind::Change
                             ? QString()
                             : QStringLiteral(" (%1, not written)").arg(kinds[int(r.kind)]));
    }
    text += QStringLiteral("%1 change(s)%2\n")
                .arg(preview.changeCount())
                .arg(m_options.dryRun ? QStringLiteral(", nothing written (dry run)") : QString());
    if (m_options.dryRun || preview.nothingToChange()) {
        print(QJsonObject{{"changes", preview.changeCount()}, {"rows", rows}, {"written", false}}, text);
        return CliOptions::Done;
    }
    if (!confirm(QStringLiteral("Load %1 change(s) into the gimbal?").arg(preview.changeCount())))
        return fail(QStringLiteral("not loaded: not confirmed"));
    messagesManager *session = m_link->session();
    bool complete = false;
    auto c = QObject::connect(session, &messagesManager::loadProfileComplete, [&] { complete = true; });
    const QVariantList handOver = preview.handOver(false);
    session->processLoadDataToBoard(handOver);
    const int bound = m_options.timeoutMs + int(handOver.size()) * session->timings().profilePairMs;
    const bool done = GimbalLink::waitFor([&] { return complete; }, bound);
    QObject::disconnect(c);
    // The session reads everything back after a load: the result is what the gimbal holds then.
    if (!done || !m_link->waitParameters(m_options.timeoutMs))
        return fail(QStringLiteral("the profile load did not finish"));
    const ProfileChangePreview after = ProfileChangePreview::fromFile(path, SharedState::valueBuffer());
    if (after.changeCount() > 0) {
        QStringList left;
        for (const ProfileChangePreview::Row &r : after.rows())
            if (r.kind == ProfileChangePreview::Kind::Change)
                left << r.name;
        return fail(QStringLiteral("the gimbal did not take %1").arg(left.join(QLatin1Char(' '))));
    }
    print(QJsonObject{{"changes", preview.changeCount()}, {"rows", rows}, {"written", true}}, text);
    return CliOptions::Done;
}

int CliRunner::flash()
{
    const QString path = QFileInfo(m_options.args.first()).absoluteFilePath();
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("no such file: %1").arg(path));
    const int rc = connect(false, true);
    if (rc != CliOptions::Done)
        return rc;
    waitIdentity(false, qMin(kIdentityMs, m_options.timeoutMs));
    const QJsonObject before = GimbalReport(*m_link->session()).identity();
    if (!confirm(QStringLiteral("Flash %1 into the gimbal at %2?").arg(path, m_link->where())))
        return fail(QStringLiteral("not flashed: not confirmed"));

    v_serialport *serial = m_link->serial();
    updatefw flasher;
    // The application's flasher rows.
    QObject::connect(serial, &v_serialport::mavlink_data_ready, &flasher, &updatefw::DataReady);
    QObject::connect(&flasher, &updatefw::updateFW_write_to_comport_ready, serial,
                     &v_serialport::send_message_to_comport);
    QObject::connect(&flasher, &updatefw::updateFW_write_to_comport_ready, serial,
                     &v_serialport::send_message_to_comportFW);
    QObject::connect(&flasher, &updatefw::updateFW_ready, serial, &v_serialport::send_updateFW_rst_cmd);
    flasher.setVerifyAfterWrite(!m_options.noVerify);
    QString failure;
    bool finished = false;
    QObject::connect(&flasher, &updatefw::sig_firmwareRefused, [&](const QString &r) { failure = r; });
    QObject::connect(&flasher, &updatefw::sig_flashFailed, [&](const QString &r) { failure = r; });
    QObject::connect(&flasher, &updatefw::finishUpgrading, [&] { finished = true; });
    QObject::connect(&flasher, &updatefw::progressBarChanged, [this](int p) {
        m_err << "\rwriting " << p << " %" << (p == 100 ? "\n" : "");
        m_err.flush();
    });
    QObject::connect(&flasher, &updatefw::verifyProgressChanged, [this](int p) {
        m_err << "\rverifying " << p << " %" << (p == 100 ? "\n" : "");
        m_err.flush();
    });
    if (!flasher.browse_file(QUrl::fromLocalFile(path).toString()))
        return fail(QStringLiteral("%1 is neither a .hex image nor a .zip package").arg(path));
    if (!failure.isEmpty())
        return fail(failure);

    serial->change_parity_4_upgrade();
    if (!serial->isUpgradeMode())
        return fail(QStringLiteral("cannot switch %1 to the bootloader's parity").arg(m_link->where()));
    flasher.nextbutton();
    // Until the bootloader answers, the flasher keeps trying; then its own watch bounds every step.
    const bool synced = GimbalLink::waitFor(
        [&] { return !failure.isEmpty() || finished || flasher.bootState() != updatefw::Sync; }, m_options.timeoutMs);
    if (!synced) {
        flasher.request_stop_flash(false);
        serial->change_parity_4_normal();
        return fail(QStringLiteral("the bootloader did not answer on %1").arg(m_link->where()));
    }
    GimbalLink::waitFor([&] { return !failure.isEmpty() || finished; }, 24 * 3600 * 1000);
    if (!finished) {
        serial->change_parity_4_normal();
        return fail(failure);
    }
    // Restart the gimbal and wait for its heartbeat.
    serial->reset_after_upgrade();
    serial->change_parity_4_normal();
    bool beat = false;
    auto c = QObject::connect(m_link->session(), &messagesManager::heartbeatChanged,
                              [&](bool on) { beat = beat || on; });
    m_link->session()->requestHeartbeatStream();
    const bool back = GimbalLink::waitFor([&] { return beat; }, m_options.timeoutMs);
    QObject::disconnect(c);
    if (!back)
        return fail(QStringLiteral("flashed and verified, but the gimbal sent no heartbeat afterwards"));
    // The version is a parameter and the unique id an identity answer: read both afresh.
    for (int slot : {GimbalReport::kVersionX, GimbalReport::kVersionY, GimbalReport::kVersionZ, GimbalReport::kUdidLow,
                     GimbalReport::kUdidHigh})
        m_link->session()->setValue_buffer(SharedState::kNoValue, slot);
    m_link->session()->requestAllParams();
    waitIdentity(false, qMin(kIdentityMs, m_options.timeoutMs));
    const GimbalReport report(*m_link->session());
    const QJsonObject after = report.identity();
    print(QJsonObject{{"flashed", path},
                      {"verified", !m_options.noVerify},
                      {"bytes", int(flasher.bytesToWrite())},
                      {"firmwareBefore", before.value("firmware")},
                      {"firmware", after.value("firmware")}},
          QStringLiteral("flashed %1 bytes%2; the gimbal is back: %3\n")
              .arg(flasher.bytesToWrite())
              .arg(m_options.noVerify ? QString() : QStringLiteral(" and verified"))
              .arg(report.identityLine()));
    return CliOptions::Done;
}
