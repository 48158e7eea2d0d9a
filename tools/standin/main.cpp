// meteogram-standin: the local stand-in service as a program, for demos and end-to-end runs.
//
//   meteogram-standin [--port N] [--width 540|630] [--config FILE] [--config-path /config.json]
//                     [--fault PATH:key=value,...]... [--newest incomplete|failing]
//
// Prints its base address "http://127.0.0.1:PORT" as the first line, then one line per request,
// and runs until killed. The base address is also the model API's (meteorograms/available,
// meteorograms/um4_60, um4_120, gfs). --fault takes the keys of the control interface, e.g.
// --fault /um/metco/mgram_pict.php:status=404, --fault /um/php/meteorogram_map_um.php:hang,
// --fault /meteorograms/um4_60:endless (an answer that never ends),
// --fault /config.json:drip=1000 (one byte a second), --fault /meteorograms/um4_60:status=307,
// location=http://127.0.0.1:9/meteorograms/um4_60 (a redirect to another origin) or
// --fault /meteorograms/um4_60:answer=ragged (a broken model API answer; the names are in
// modelanswer.h and in --help), --fault /meteorograms/available:status=429,retryafter=120 (a busy
// service). --newest makes the newest run of every model incomplete or failing.
#include "standinserver.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

namespace {

void printLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

[[noreturn]] void fail(const QString &message)
{
    const QByteArray bytes = "meteogram-standin: " + message.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::exit(2);
}

// "PATH:key=value,key" -> the fault of that path.
std::pair<QString, StandinServer::Fault> parseFault(const QString &text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString path = colon < 0 ? text : text.left(colon);
    if (!path.startsWith(QLatin1Char('/')))
        fail(QStringLiteral("--fault wants PATH:key=value,... with PATH starting with /: ") + text);
    StandinServer::Fault fault;
    const QStringList items =
        colon < 0 ? QStringList() : text.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &item : items) {
        const QString key = item.section(QLatin1Char('='), 0, 0);
        const QString value = item.section(QLatin1Char('='), 1);
        bool valid = true;
        if (key == QLatin1String("status"))
            fault.status = value.toInt(&valid);
        else if (key == QLatin1String("delay"))
            fault.delayMs = value.toInt(&valid);
        else if (key == QLatin1String("nocontenttype"))
            fault.noContentType = true;
        else if (key == QLatin1String("undecodable"))
            fault.undecodable = true;
        else if (key == QLatin1String("reset"))
            fault.resetMidBody = true;
        else if (key == QLatin1String("huge"))
            fault.hugePicture = true;
        else if (key == QLatin1String("hang"))
            fault.hang = true;
        else if (key == QLatin1String("endless"))
            fault.endless = true;
        else if (key == QLatin1String("drip"))
            fault.dripMs = value.toInt(&valid);
        else if (key == QLatin1String("location"))
            fault.location = value.toUtf8();
        else if (key == QLatin1String("retryafter")) {
            fault.retryAfterSeconds = value.toInt(&valid);
            valid = valid && fault.retryAfterSeconds >= 0;
        } else if (key == QLatin1String("answer")) {
            const std::optional<ModelAnswer::Broken> broken = ModelAnswer::brokenFromName(value);
            if (!broken)
                fail(QStringLiteral("answer= wants one of: ") + ModelAnswer::brokenNames().join(QLatin1Char(' ')));
            const QString why = StandinServer::answerMismatch(path, *broken);
            if (!why.isEmpty())
                fail(why);
            fault.answer = *broken;
        } else
            valid = false;
        if (!valid)
            fail(QStringLiteral("unknown or bad fault item: ") + item);
    }
    return {path, fault};
}

// The broken answers that fit an endpoint, as "a|b|c".
QString brokenNamesFor(ModelAnswer::Endpoint endpoint)
{
    QStringList names;
    for (const QString &name : ModelAnswer::brokenNames())
        if (ModelAnswer::brokenFits(*ModelAnswer::brokenFromName(name), endpoint))
            names.append(name);
    return names.join(QLatin1Char('|'));
}

} // namespace

int main(int argc, char *argv[])
{
    // Drawing the meteogram's text needs a GUI application, but never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("meteogram-standin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local stand-in for the meteogram service, its model API and the configuration server "
                       "(127.0.0.1)."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption widthOption(QStringLiteral("width"), QStringLiteral("Picture width: 540 or 630."),
                                         QStringLiteral("W"), QStringLiteral("540"));
    const QCommandLineOption configOption(QStringLiteral("config"),
                                          QStringLiteral("File whose content is served as the configuration document."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption configPathOption(QStringLiteral("config-path"),
                                              QStringLiteral("Path of the configuration document."),
                                              QStringLiteral("PATH"), QStringLiteral("/config.json"));
    const QCommandLineOption faultOption(
        QStringLiteral("fault"),
        QStringLiteral(
            "Fault of a path: PATH:status=N,delay=MS,nocontenttype,undecodable,reset,huge,hang,endless,answer=NAME,"
            "retryafter=SECONDS "
            "(repeatable). answer= serves a broken model API answer on %1 (%2) or %3 (%4).")
            .arg(StandinServer::availablePath(), brokenNamesFor(ModelAnswer::Endpoint::Available),
                 StandinServer::seriesPath(), brokenNamesFor(ModelAnswer::Endpoint::Series)),
        QStringLiteral("PATH:ITEMS"));
    const QCommandLineOption newestOption(
        QStringLiteral("newest"),
        QStringLiteral("The newest run of every model: incomplete (half its steps) or failing (status 500)."),
        QStringLiteral("TROUBLE"));
    parser.addOptions({portOption, widthOption, configOption, configPathOption, faultOption, newestOption});
    parser.process(app);

    StandinServer server;
    bool valid = false;
    const uint port = parser.value(portOption).toUInt(&valid);
    if (!valid || port > 65535)
        fail(QStringLiteral("--port wants 0..65535"));
    const int width = parser.value(widthOption).toInt();
    if (width != 540 && width != 630)
        fail(QStringLiteral("--width wants 540 or 630"));
    server.setPictureWidth(width);
    if (parser.isSet(configOption)) {
        QFile file(parser.value(configOption));
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read ") + file.fileName());
        server.setConfigBody(file.readAll());
    }
    server.setConfigPath(parser.value(configPathOption));
    for (const QString &text : parser.values(faultOption)) {
        const auto [path, fault] = parseFault(text);
        server.setFault(path, fault);
    }
    if (parser.isSet(newestOption)) {
        const QString trouble = parser.value(newestOption);
        if (trouble == QLatin1String("incomplete"))
            server.setNewestRun(StandinServer::NewestRun::Incomplete);
        else if (trouble == QLatin1String("failing"))
            server.setNewestRun(StandinServer::NewestRun::Failing);
        else
            fail(QStringLiteral("--newest wants incomplete or failing"));
    }
    if (!server.listen(quint16(port)))
        fail(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port));

    printLine(server.baseUrl());
    QObject::connect(&server, &StandinServer::requestServed, &server, [](const QString &line) { printLine(line); });
    return app.exec();
}
