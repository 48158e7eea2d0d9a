// The least any app on this toolkit does to start: a Qt Quick Controls window in the Material
// style, drawn by the software scene graph (the app's default), at the app's first size
// (960 x 720), with one line of text, whose first frame is grabbed and saved as PNG before it
// quits. It does what the app's `--screenshot` does at its end, so the two starts compare
// like for like.
//
//     startup_floor FILE
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: startup_floor FILE\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    // As the app: the software renderer unless QT_QUICK_BACKEND names another.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Controls.Material
        ApplicationWindow {
            width: 960
            height: 720
            visible: true
            title: "floor"
            Label {
                anchors.centerIn: parent
                text: "Прогноз погоды"
                font.pixelSize: 28
            }
        })");
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [window, file] {
            const QImage image = window->grabWindow();
            if (image.isNull() || !image.save(file, "PNG")) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                QCoreApplication::exit(1);
                return;
            }
            QCoreApplication::exit(0);
        },
        Qt::SingleShotConnection);
    return app.exec();
}
