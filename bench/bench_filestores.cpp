// Figures for the file stores: saving and loading recordings of one minute
// and one hour of 20 ms samples, and saving and loading a profile.
// Runs in a temporary HOME so nothing of the user's is touched.
#include "playback/MotionRecordStore.h"
#include "profiles/ProfileStore.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Returns a flat list: the value 20 first, then five values per sample (index, time text, three
// numbers). 3000 samples therefore make 1 + 5 * 3000 = 15001 values, which is also the size to
// compare with the count printed after loading.
QVariantList recording(int samples)
{
    QVariantList rec{20};
    rec.reserve(1 + 5 * samples);
    for (int i = 1; i <= samples; ++i) {
        const int ms = i * 20;
        // The parts of the time are not zero-padded: i = 51 gives ms = 1020 and the text "0:1:20".
        // Minutes are not wrapped into hours, so the last sample of the long recording, ms =
        // 3600000, becomes "60:0:0".
        rec << double(i) << QStringLiteral("%1:%2:%3").arg(ms / 60000).arg(ms / 1000 % 60).arg(ms % 1000)
            << 12.345 + i * 0.001 << -3.5 << 170.25 - i * 0.002;
    }
    return rec;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // The environment has to change before the application object and the stores exist, since
    // paths looked up earlier would still point into the user's real home.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    QCoreApplication app(argc, argv);
    TestEnv::setApplicationIdentity();

    MotionRecordStore store;
    for (int samples : {3000, 180000}) {
        const QVariantList rec = recording(samples);
        QElapsedTimer t;
        t.start();
        store.save_playback_XML(QStringLiteral("bench"), rec);
        const qint64 saveMs = t.elapsed();
        // Stays 0 unless the signal arrives while the load call is still running, so a printed 0
        // means that nothing was delivered.
        int delivered = 0;
        QObject::connect(&store, &MotionRecordStore::playback_data_changed,
                         [&delivered](const QVariantList &v) { delivered = v.size(); });
        t.restart();
        store.load_playback_XML(QStringLiteral("bench"));
        const qint64 loadMs = t.elapsed();
        // The lambda refers to a variable of this iteration and has no context object to end the
        // connection. Left connected, it would write to a dead variable during the next load.
        QObject::disconnect(&store, &MotionRecordStore::playback_data_changed, nullptr, nullptr);
        const qint64 bytes = QFileInfo(store.folder() + "bench.xml").size();
        std::printf("recording %6d samples: file %8lld bytes, save %5lld ms, load %5lld ms (%d values)\n", samples,
                    static_cast<long long>(bytes), static_cast<long long>(saveMs), static_cast<long long>(loadMs),
                    delivered);
    }

    ProfileStore profiles;
    QElapsedTimer t;
    t.start();
    const int rounds = 200;
    for (int i = 0; i < rounds; ++i)
        profiles.saveXML(QStringLiteral("bench"));
    // Nanoseconds to microseconds, then the mean of the rounds: 400000000 ns in total would print
    // as 2000 us.
    const double saveUs = t.nsecsElapsed() / 1000.0 / rounds;
    t.restart();
    for (int i = 0; i < rounds; ++i)
        profiles.loadXML_URL(QStringLiteral("bench.xml"), QString());
    const double loadUs = t.nsecsElapsed() / 1000.0 / rounds;
    std::printf("profile (47 rows): save %.0f us, load %.0f us (each with its commit to disk)\n", saveUs, loadUs);
    return 0;
}
