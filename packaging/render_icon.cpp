// render_icon SVG SIZE PNG: the application icon as a PNG of SIZE x SIZE, for
// the icon theme's fixed-size folders (launchers that take no SVG).
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool ok = false;
    const int size = args.value(2).toInt(&ok);
    QSvgRenderer svg(args.value(1));
    if (args.size() != 4 || !ok || size < 16 || size > 1024 || !svg.isValid()) {
        std::fprintf(stderr, "render_icon: usage: render_icon SVG SIZE PNG (a valid SVG, SIZE 16 to 1024)\n");
        return 2;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter);
    painter.end();
    if (!image.save(args.value(3), "PNG")) {
        std::fprintf(stderr, "render_icon: cannot write %s\n", qPrintable(args.value(3)));
        return 1;
    }
    return 0;
}
