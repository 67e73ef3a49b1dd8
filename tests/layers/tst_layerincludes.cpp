// The build's layer check (cmake/CheckModuleIncludes.cmake) on a small tree of
// its own: a folder `mod` beside the layers `low`, `mid` and `top`, with one
// source written per case. What it lets through compiles in the real tree;
// what it stops would have reached a layer the folder does not declare.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Each data row writes one file into mod/, runs the CMake script over it in a child process and
// compares the exit code, the printed reason and the stamp file with what the row expects. Rows
// share no state, as each builds its tree in a temporary directory of its own.
class LayerIncludes : public QObject
{
    Q_OBJECT

    struct Result
    {
        // The defaults stand for a run that never finished: the early `return {}` exits of check()
        // give not ok and empty output. A row that expects refusal still fails then, since its
        // reason is not found in empty text.
        bool ok = false;
        QString output;
    };

    static Result check(const QString &root, const QString &publicLayers, const QString &privateLayers,
                        const QStringList &sources)
    {
        // One path per line, closed before CMake starts so that the buffered text is on disk when
        // the script reads it.
        const QString list = root + QStringLiteral("/sources.txt");
        QFile f(list);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(sources.join(QLatin1Char('\n')).toUtf8() + '\n');
        f.close();
        QProcess cmake;
        // CMake prints its errors on stderr; merged, they reach readAll() and can be searched for
        // the reason.
        cmake.setProcessChannelMode(QProcess::MergedChannels);
        // The -D definitions stand ahead of -P, as CMake needs them set before it runs the script.
        // An empty layer list still passes as a defined but empty variable.
        cmake.start(QStringLiteral(OSTRA_CMAKE_COMMAND),
                    {QStringLiteral("-DFOLDER=mod"), QStringLiteral("-DSOURCE_ROOT=") + root,
                     QStringLiteral("-DPUBLIC_LAYERS=") + publicLayers,
                     QStringLiteral("-DPRIVATE_LAYERS=") + privateLayers, QStringLiteral("-DSOURCE_LIST=") + list,
                     QStringLiteral("-DSTAMP=") + root + QStringLiteral("/stamp"), QStringLiteral("-P"),
                     QStringLiteral(OSTRA_INCLUDE_CHECK)});
        if (!cmake.waitForFinished(60000))
            return {};
        // The exit code means something only after a normal exit, so a crash counts as refused.
        return {cmake.exitStatus() == QProcess::NormalExit && cmake.exitCode() == 0,
                QString::fromUtf8(cmake.readAll())};
    }

    static bool write(const QString &path, const QByteArray &text)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    }

private slots:
    void judgesIncludes_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("publicLayers");
        QTest::addColumn<QString>("privateLayers");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("reason");

        const QByteArray low = "#include \"low/A.h\"\n";
        QTest::newRow("private layer from a source") << "x.cpp" << low << ""
                                                     << "low" << true << "";
        QTest::newRow("public layer from a header") << "x.h" << low << "low"
                                                    << "" << true << "";
        // Neither list names mod, QtCore or sys, yet the row passes: a folder outside the layers
        // needs no declaration.
        QTest::newRow("own folder, Qt and system headers")
            << "x.cpp" << QByteArray("#include \"mod/x.h\"\n#include <QtCore/qglobal.h>\n#include <sys/socket.h>\n")
            << ""
            << "" << true << "";
        QTest::newRow("angle brackets count as well")
            << "x.cpp" << QByteArray("#  include <mid/B.h>\n") << ""
            << "low" << false << "x.cpp: includes mid/, which mod/CMakeLists.txt does not declare";
        // low/ is included here as well as declared, which leaves top/ as the only breach in the
        // row.
        QTest::newRow("undeclared layer")
            << "x.cpp" << QByteArray("#include \"top/C.h\"\n#include \"low/A.h\"\n") << ""
            << "low" << false << "x.cpp: includes top/, which mod/CMakeLists.txt does not declare";
        // Same text and lists as the first row; only the name x.h instead of x.cpp turns
        // acceptance into refusal.
        QTest::newRow("private layer from a header")
            << "x.h" << low << ""
            << "low" << false << "a header includes low/, which mod/ declares PRIVATE";
        // Declaring too much is refused too: mid is public here, but the source includes only
        // low/.
        QTest::newRow("declared, never included")
            << "x.cpp" << low << "mid"
            << "low" << false << "declares ostra_mid, which nothing in mod/ includes";
        QTest::newRow("relative path around the layers") << "x.cpp" << QByteArray("#include \"../top/C.h\"\n") << ""
                                                         << "" << false << "not by a relative path";
        QTest::newRow("commented out is no include") << "x.cpp" << QByteArray("// #include \"top/C.h\"\n") << ""
                                                     << "" << true << "";
    }

    void judgesIncludes()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, text);
        QFETCH(QString, publicLayers);
        QFETCH(QString, privateLayers);
        QFETCH(bool, accepted);
        QFETCH(QString, reason);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        // The folders exist in every row, but headers such as low/A.h are never created, so the
        // accepted rows pass on the include text alone.
        for (const char *layer : {"low", "mid", "top", "mod"}) {
            QVERIFY(QDir(root.path()).mkdir(layer));
            QVERIFY(write(root.filePath(layer + QStringLiteral("/CMakeLists.txt")), "\n"));
        }
        const QString source = root.filePath(QStringLiteral("mod/") + fileName);
        QVERIFY(write(source, text));

        const Result r = check(root.path(), publicLayers, privateLayers, {source});
        QVERIFY2(r.ok == accepted, qPrintable(r.output));
        if (!accepted)
            QVERIFY2(r.output.contains(reason), qPrintable(r.output));
        // The stamp is what lets the library build: only a passed check leaves one.
        QCOMPARE(QFile::exists(root.filePath(QStringLiteral("stamp"))), accepted);
    }
};

QTEST_GUILESS_MAIN(LayerIncludes)
#include "tst_layerincludes.moc"
