// Fuzzes the reading of the map page's script variables: any body, the four run-stamp names and
// (when the input starts with a 0x01 byte) a name taken from the input's first line.
#include "forecast/meteoquery.h"
#include "forecast/runstamp.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

// What a variable's value may be: digits that stand in the body right after name="
void checkValue(const QString &body, const QString &name, const QString &value)
{
    if (value.isEmpty())
        return;
    for (QChar c : value)
        if (!c.isDigit())
            std::abort();
    if (!body.contains(name + QStringLiteral("=\"") + value + QLatin1Char('"')))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!bytes.isEmpty() && bytes.front() == '\x01') {
        const qsizetype eol = bytes.indexOf('\n');
        if (eol < 0)
            return 0;
        const QString name = QString::fromUtf8(bytes.mid(1, eol - 1));
        const QString body = QString::fromUtf8(bytes.mid(eol + 1));
        getMeteoJSVarS(body, name);
        return 0;
    }
    const QString body = QString::fromUtf8(bytes);
    QString joined;
    for (const char *name : kRunStampVariables) {
        const QString value = getMeteoJSVarS(body, QLatin1String(name));
        checkValue(body, QLatin1String(name), value);
        joined += value;
    }
    if (runStampOf(body) != joined)
        std::abort();
    return 0;
}
