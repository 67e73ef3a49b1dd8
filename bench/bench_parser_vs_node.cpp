// The MAVLink parser against an independent one: node-mavlink (npm) writes a
// 20 MB stream of common messages with some line noise, then both parse it
// fed in 4 KiB reads. Prints the frames each found and the CPU seconds each
// took, and the parser's speed as a multiple of node-mavlink's (the anchor).
// node-mavlink is looked for in build/node-mavlink/node_modules (install it
// there with `npm install node-mavlink`) or in $OSTRA_NODE_MODULES; without
// it the bench says so and does nothing.
// Usage: bench_parser_vs_node [MB] (default 20)
#include "mavlink/MavlinkChannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

namespace {

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

QString runNode(const QString &node, const QString &modules, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("NODE_PATH", modules);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(node, QStringList{QStringLiteral(OSTRA_SOURCE_DIR "/bench/node/mavlink_stream.mjs")} + args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int megabytes = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 20;
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    QString modules = qEnvironmentVariable("OSTRA_NODE_MODULES");
    if (modules.isEmpty())
        modules = QStringLiteral(OSTRA_BINARY_DIR "/node-mavlink/node_modules");
    if (node.isEmpty() || !QFile::exists(modules + "/node-mavlink/package.json")) {
        std::printf("bench_parser_vs_node: skipped, node or node-mavlink not found (npm install node-mavlink in %s)\n",
                    qPrintable(QDir::cleanPath(modules + "/..")));
        return 0;
    }
    QTemporaryDir dir;
    const QString stream = dir.filePath("stream.bin");
    const QString made = runNode(node, modules, {"make", stream, QString::number(megabytes)});
    QFile f(stream);
    if (made.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_parser_vs_node: node-mavlink did not write the stream\n");
        return 1;
    }
    const QByteArray bytes = f.readAll();

    // Best of five passes, each with a fresh channel.
    double best = 1e9;
    long frames = 0;
    for (int pass = 0; pass < 5; ++pass) {
        MavlinkChannel channel;
        long n = 0;
        const double start = cpuSeconds();
        const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
        for (int at = 0; at < bytes.size(); at += 4096)
            channel.parse(data + at, std::size_t(qMin(4096, bytes.size() - at)),
                          [&n](const mavlink_message_t &) { ++n; });
        best = qMin(best, cpuSeconds() - start);
        frames = n;
    }
    const QString parsed = runNode(node, modules, {"parse", stream});
    const QStringList words = parsed.split(' ');
    if (words.size() < 4) {
        std::fprintf(stderr, "bench_parser_vs_node: node-mavlink did not parse the stream\n");
        return 1;
    }
    const long nodeFrames = words.at(1).toLong();
    const double nodeCpu = words.at(3).toDouble();
    std::printf("%.1f MB stream written by node-mavlink (%s)\n", bytes.size() / 1e6, qPrintable(made));
    std::printf("  node-mavlink   %8ld frames  %7.3f CPU s  %7.1f MB per CPU s\n", nodeFrames, nodeCpu,
                bytes.size() / 1e6 / nodeCpu);
    std::printf("  MavlinkChannel %8ld frames  %7.3f CPU s  %7.1f MB per CPU s  (%.1f x node-mavlink)\n", frames, best,
                bytes.size() / 1e6 / best, nodeCpu / best);
    if (frames != nodeFrames)
        std::printf("  the frame counts differ\n");
    return frames == nodeFrames ? 0 : 1;
}
