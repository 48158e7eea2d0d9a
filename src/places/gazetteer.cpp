// The gazetteer: reading the shipped file, the word-prefix index, typed coordinates.
#include "places/gazetteer.h"

#include "app/logging.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

constexpr char magic[4] = {'M', 'G', 'A', 'Z'};
constexpr quint16 formatVersion = 1;
constexpr std::size_t recordSize = 40;
// No name is this long; a longer query cannot match and is cut before folding.
constexpr qsizetype longestQuery = 256;

int g_loadCount = 0;

// What one UTF-16 code unit becomes when folded.
struct Fold
{
    enum Kind : quint8 { Separator, Drop, Text };
    Kind kind = Separator;
    quint8 size = 0;
    std::array<char, 6> bytes{};
};

void setText(Fold &fold, const char *text)
{
    fold.kind = Fold::Text;
    fold.size = quint8(std::min<std::size_t>(std::strlen(text), fold.bytes.size()));
    std::memcpy(fold.bytes.data(), text, fold.size);
}

// Russian letters as the gazetteer's Latin names spell them; a few letters of the neighbouring
// alphabets as well.
const char *cyrillicLatin(char16_t lower)
{
    static const char *const russian[32] = {"a",  "b",  "v",  "g",    "d", "e", "zh", "z", "i",  "y", "k",
                                            "l",  "m",  "n",  "o",    "p", "r", "s",  "t", "u",  "f", "kh",
                                            "ts", "ch", "sh", "shch", "",  "y", "",   "e", "yu", "ya"};
    if (lower >= u'а' && lower <= u'я')
        return russian[lower - u'а'];
    switch (lower) {
    case u'ё':
    case u'є':
        return "e";
    case u'і':
    case u'ї':
        return "i";
    case u'ґ':
        return "g";
    case u'ў':
        return "u";
    case u'ј':
        return "j";
    default:
        return nullptr;
    }
}

const char *latinSpecial(char16_t lower)
{
    switch (lower) {
    case u'ł':
    case u'ŀ':
        return "l";
    case u'ø':
        return "o";
    case u'đ':
    case u'ð':
        return "d";
    case u'ß':
        return "ss";
    case u'æ':
        return "ae";
    case u'œ':
        return "oe";
    case u'þ':
        return "th";
    case u'ı':
        return "i";
    case u'ħ':
        return "h";
    case u'ŧ':
        return "t";
    default:
        return nullptr;
    }
}

bool isApostrophe(char16_t c)
{
    return c == u'\'' || c == u'’' || c == u'‘' || c == u'ʼ' || c == u'ʹ' || c == u'`' || c == u'´';
}

Fold makeFold(char16_t c)
{
    Fold fold;
    if (c >= 0xD800 && c <= 0xDFFF)
        return fold; // characters beyond the BMP: no name needs them
    const QChar ch(c);
    if (isApostrophe(c) || ch.isMark()) {
        fold.kind = Fold::Drop;
        return fold;
    }
    if (!ch.isLetterOrNumber())
        return fold;
    const char16_t lower = ch.toLower().unicode();
    if (lower < 0x80) {
        const char ascii[2] = {char(lower), 0};
        setText(fold, ascii);
        return fold;
    }
    if (const char *latin = cyrillicLatin(lower)) {
        setText(fold, latin);
        if (fold.size == 0)
            fold.kind = Fold::Drop; // the hard and soft signs
        return fold;
    }
    if (const char *latin = latinSpecial(lower)) {
        setText(fold, latin);
        return fold;
    }
    // A letter with marks: its base letters when they are plain Latin ("ó" -> "o", "ﬁ" -> "fi").
    const QString decomposed = QChar(lower).decomposition();
    std::string base;
    bool plain = !decomposed.isEmpty();
    for (const QChar part : decomposed) {
        if (part.isMark())
            continue;
        const char16_t partLower = part.toLower().unicode();
        if (partLower >= 0x80 || !QChar(partLower).isLetterOrNumber()) {
            plain = false;
            break;
        }
        base += char(partLower);
    }
    if (plain && !base.empty() && base.size() <= fold.bytes.size()) {
        setText(fold, base.c_str());
        return fold;
    }
    const QByteArray utf8 = QString(QChar(lower)).toUtf8();
    fold.kind = Fold::Text;
    fold.size = quint8(utf8.size());
    std::memcpy(fold.bytes.data(), utf8.constData(), fold.size);
    return fold;
}

const std::vector<Fold> &foldTable()
{
    static const std::vector<Fold> table = [] {
        std::vector<Fold> folds(0x10000);
        for (int c = 0; c < 0x10000; ++c)
            folds[c] = makeFold(char16_t(c));
        return folds;
    }();
    return table;
}

std::uint64_t headOf(const char *key)
{
    std::uint64_t head = 0;
    for (int i = 0; i < 8; ++i) {
        const unsigned char c = key[i];
        if (!c) {
            head <<= 8 * (8 - i);
            return head;
        }
        head = (head << 8) | c;
    }
    return head;
}

// A number as typed: digits with "." or "," before the fraction.
double typedNumber(const QString &text)
{
    QString plain = text;
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    return plain.toDouble();
}

// One coordinate: optional sign, degrees, optional minutes and seconds, optional hemisphere.
const QString coordinatePattern = QStringLiteral(R"(([+\-−]?)(\d{1,3}(?:[.,]\d+)?)(?:\s*°)?)"
                                                 R"((?:\s*(\d{1,2}(?:[.,]\d+)?)\s*['′’])?)"
                                                 R"((?:\s*(\d{1,2}(?:[.,]\d+)?)\s*(?:["″”]|''|′′))?)"
                                                 R"(\s*([NSEWnsew]|[сСюЮ]\.?\s*ш\.?|[вВзЗ]\.?\s*д\.?)?)");

struct Coordinate
{
    double value;
    QChar axis; // 'N' for a latitude's letter, 'E' for a longitude's, 0 when none was typed
};

std::optional<Coordinate> readCoordinate(const QRegularExpressionMatch &match, int first)
{
    const bool negative = !match.captured(first).isEmpty() && match.captured(first) != QLatin1String("+");
    const QString degrees = match.captured(first + 1);
    const QString minutes = match.captured(first + 2);
    const QString seconds = match.captured(first + 3);
    const QString hemisphere = match.captured(first + 4).toLower();
    double value = typedNumber(degrees);
    if (!minutes.isEmpty() || !seconds.isEmpty()) {
        if (degrees.contains(QLatin1Char('.')) || degrees.contains(QLatin1Char(',')))
            return std::nullopt; // a fraction of a degree and minutes too
        const double m = minutes.isEmpty() ? 0 : typedNumber(minutes);
        const double s = seconds.isEmpty() ? 0 : typedNumber(seconds);
        if (m >= 60 || s >= 60)
            return std::nullopt;
        value += m / 60 + s / 3600;
    }
    Coordinate coordinate{negative ? -value : value, QChar()};
    if (!hemisphere.isEmpty()) {
        const QChar letter = hemisphere.at(0);
        if (negative)
            return std::nullopt; // "-54 N" says two things
        if (letter == u'n' || letter == u'с')
            coordinate.axis = u'N';
        else if (letter == u's' || letter == u'ю')
            coordinate = {-value, u'N'};
        else if (letter == u'e' || letter == u'в')
            coordinate.axis = u'E';
        else
            coordinate = {-value, u'E'};
    }
    return coordinate;
}

QString degreesText(double value)
{
    static const QLocale russian(QLocale::Russian, QLocale::Russia);
    QString text = russian.toString(std::abs(value), 'f', 2);
    text.remove(russian.groupSeparator());
    return text;
}

double roundToHundredth(double value)
{
    return std::round(value * 100.0) / 100.0;
}

} // namespace

std::string foldForSearch(QStringView text)
{
    const std::vector<Fold> &table = foldTable();
    std::string out;
    out.reserve(std::size_t(text.size()));
    bool gap = false;
    for (const QChar ch : text) {
        const Fold &fold = table[ch.unicode()];
        switch (fold.kind) {
        case Fold::Separator:
            gap = !out.empty();
            break;
        case Fold::Drop:
            break;
        case Fold::Text:
            if (gap)
                out += ' ';
            gap = false;
            out.append(fold.bytes.data(), fold.size);
            break;
        }
    }
    return out;
}

std::optional<Coordinates> parseCoordinates(QStringView text)
{
    // The second number never starts right after a digit ("5420" is not "54 20"); a bare comma
    // between digits separates the two only when the first has a decimal point ("54.87,19.94"),
    // else it is a decimal comma ("54,87" is one number).
    static const QRegularExpression pattern(QStringLiteral("^\\s*") + coordinatePattern
                                            + QStringLiteral("(\\s*[,;]?\\s*)(?<!\\d)") + coordinatePattern
                                            + QStringLiteral("\\s*$"));
    if (text.size() > 100)
        return std::nullopt;
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    if (match.captured(6) == QLatin1String(",") && match.capturedStart(6) > 0
        && text.at(match.capturedStart(6) - 1).isDigit() && !match.captured(2).contains(QLatin1Char('.')))
        return std::nullopt;
    std::optional<Coordinate> first = readCoordinate(match, 1);
    std::optional<Coordinate> second = readCoordinate(match, 7);
    if (!first || !second)
        return std::nullopt;
    if (first->axis == u'E' || second->axis == u'N')
        std::swap(first, second);
    if (first->axis == u'E' || second->axis == u'N')
        return std::nullopt; // two latitudes or two longitudes
    const Coordinates point{first->value, second->value};
    if (!(std::abs(point.latitude) <= 90.0) || !(std::abs(point.longitude) <= 180.0))
        return std::nullopt;
    return point;
}

QString Gazetteer::defaultPath()
{
    return QStringLiteral(":/qt/qml/Meteogram/assets/gazetteer.bin");
}

Gazetteer &Gazetteer::instance()
{
    static Gazetteer shipped;
    return shipped;
}

int Gazetteer::loadCount()
{
    return g_loadCount;
}

Gazetteer::Gazetteer(QString path)
    : m_path(std::move(path))
{
}

bool Gazetteer::load()
{
    if (m_state != State::NotTried)
        return m_state == State::Loaded;
    ++g_loadCount;
    QElapsedTimer timer;
    timer.start();
    if (!readFile()) {
        m_state = State::Failed;
        m_places.clear();
        m_payload.clear();
        debugPrintEx(QStringLiteral("-> Gazetteer: %1, place search finds nothing").arg(m_error));
        return false;
    }
    buildIndex();
    m_state = State::Loaded;
    debugPrintEx(QStringLiteral("-> Gazetteer: %1 places, read in %2 ms").arg(m_places.size()).arg(timer.elapsed()));
    return true;
}

bool Gazetteer::readFile()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot open %1 (%2)").arg(m_path, file.errorString());
        return false;
    }
    const QByteArray data = file.readAll();
    m_error = QStringLiteral("%1 is damaged").arg(m_path);
    if (data.size() < 16 || std::memcmp(data.constData(), magic, 4) != 0)
        return false;
    if (qFromLittleEndian<quint16>(data.constData() + 4) != formatVersion) {
        m_error = QStringLiteral("%1 has an unknown version").arg(m_path);
        return false;
    }
    const quint32 declaredPlaces = qFromLittleEndian<quint32>(data.constData() + 8);
    // qUncompress takes the size it announces on trust: check it against the place count first.
    const quint32 announced = qFromBigEndian<quint32>(data.constData() + 12);
    if (announced > 64u * 1024 * 1024 || announced < declaredPlaces * recordSize)
        return false;
    m_payload = qUncompress(reinterpret_cast<const uchar *>(data.constData() + 12), data.size() - 12);
    if (m_payload.size() != qsizetype(announced))
        return false;

    const char *p = m_payload.constData();
    const std::size_t size = std::size_t(m_payload.size());
    std::size_t at = 0;
    const auto need = [&](std::size_t bytes) { return bytes <= size - at; };
    if (!need(4))
        return false;
    m_stringsSize = qFromLittleEndian<quint32>(p);
    at = 4;
    if (!need(m_stringsSize))
        return false;
    m_strings = p + at;
    at += m_stringsSize;
    const auto inStrings = [&](quint32 offset, quint16 length) {
        return offset <= m_stringsSize && length <= m_stringsSize - offset;
    };
    for (std::vector<QString> *table : {&m_countries, &m_regions, &m_zones}) {
        table->clear();
        if (!need(2))
            return false;
        const quint16 count = qFromLittleEndian<quint16>(p + at);
        at += 2;
        if (!need(std::size_t(count) * 6))
            return false;
        table->reserve(count);
        for (quint16 i = 0; i < count; ++i, at += 6) {
            const quint32 offset = qFromLittleEndian<quint32>(p + at);
            const quint16 length = qFromLittleEndian<quint16>(p + at + 4);
            if (!inStrings(offset, length))
                return false;
            table->push_back(text(offset, length));
        }
    }
    if (!need(4))
        return false;
    const quint32 count = qFromLittleEndian<quint32>(p + at);
    at += 4;
    if (count != declaredPlaces || !need(std::size_t(count) * recordSize) || size - at != count * recordSize)
        return false;
    m_places.resize(count);
    for (quint32 i = 0; i < count; ++i, at += recordSize) {
        const char *r = p + at;
        Record &record = m_places[i];
        record.geonameId = qFromLittleEndian<quint32>(r);
        record.latitude = qFromLittleEndian<qint32>(r + 4);
        record.longitude = qFromLittleEndian<qint32>(r + 8);
        record.population = qFromLittleEndian<quint32>(r + 12);
        record.country = qFromLittleEndian<quint16>(r + 16);
        record.region = qFromLittleEndian<quint16>(r + 18);
        record.zone = qFromLittleEndian<quint16>(r + 20);
        record.nameLength = qFromLittleEndian<quint16>(r + 22);
        record.nameOffset = qFromLittleEndian<quint32>(r + 24);
        record.latinOffset = qFromLittleEndian<quint32>(r + 28);
        record.latinLength = qFromLittleEndian<quint16>(r + 32);
        record.asciiLength = qFromLittleEndian<quint16>(r + 34);
        record.asciiOffset = qFromLittleEndian<quint32>(r + 36);
        if (!inStrings(record.nameOffset, record.nameLength) || record.nameLength == 0
            || !inStrings(record.latinOffset, record.latinLength) || !inStrings(record.asciiOffset, record.asciiLength)
            || record.country >= m_countries.size() || record.zone >= m_zones.size()
            || (record.region != 0xFFFF && record.region >= m_regions.size()) || std::abs(record.latitude) > 9'000'000
            || std::abs(record.longitude) > 18'000'000 || placeIdForGeoname(record.geonameId) == 0) {
            m_places.clear();
            return false;
        }
    }
    m_error.clear();
    return true;
}

QString Gazetteer::text(std::uint32_t offset, std::uint16_t length) const
{
    return QString::fromUtf8(m_strings + offset, length);
}

void Gazetteer::buildIndex()
{
    m_keys.clear();
    m_index.clear();
    m_keys.reserve(m_places.size() * 24);
    m_index.reserve(m_places.size() * 4);
    std::string names[3];
    for (std::uint32_t i = 0; i < m_places.size(); ++i) {
        const Record &r = m_places[i];
        names[0] = foldForSearch(text(r.nameOffset, r.nameLength));
        names[1] = r.latinLength ? foldForSearch(text(r.latinOffset, r.latinLength)) : std::string();
        names[2] = r.asciiLength ? foldForSearch(text(r.asciiOffset, r.asciiLength)) : std::string();
        for (int n = 0; n < 3; ++n) {
            const std::string &name = names[n];
            if (name.empty() || (n > 0 && name == names[0]) || (n > 1 && name == names[1]))
                continue;
            const auto base = std::uint32_t(m_keys.size());
            m_keys.append(name);
            m_keys.push_back('\0');
            for (std::size_t at = 0; at < name.size(); ++at) {
                if (at == 0 || name[at - 1] == ' ')
                    m_index.push_back({headOf(m_keys.data() + base + at), base + std::uint32_t(at), i});
            }
        }
    }
    const char *keys = m_keys.data();
    std::sort(m_index.begin(), m_index.end(), [keys](const Entry &a, const Entry &b) {
        if (a.head != b.head)
            return a.head < b.head;
        const int order = std::strcmp(keys + a.key, keys + b.key);
        return order != 0 ? order < 0 : a.place < b.place;
    });
}

QList<SavedPlace> Gazetteer::search(QStringView query, int limit)
{
    if (limit <= 0)
        return {};
    if (const std::optional<Coordinates> point = parseCoordinates(query))
        return {pointPlace(point->latitude, point->longitude)};
    const std::string folded = foldForSearch(query.left(longestQuery));
    if (folded.empty() || !load())
        return {};

    const char *keys = m_keys.data();
    const char *q = folded.c_str();
    const std::size_t length = folded.size();
    const std::uint64_t head = headOf(q);
    const std::uint64_t mask = length >= 8 ? ~std::uint64_t(0) : ~(~std::uint64_t(0) >> (8 * length));
    auto it = std::lower_bound(m_index.begin(), m_index.end(), head, [keys, q](const Entry &e, std::uint64_t h) {
        if (e.head != h)
            return e.head < h;
        return std::strcmp(keys + e.key, q) < 0;
    });
    // The best places so far, without repeats, in index order (index order is population order).
    std::vector<std::uint32_t> best;
    best.reserve(std::size_t(limit) + 1);
    for (; it != m_index.end() && (it->head & mask) == (head & mask); ++it) {
        if (length > 8 && std::strncmp(keys + it->key, q, length) != 0) {
            if (std::strncmp(keys + it->key, q, length) > 0)
                break;
            continue;
        }
        if (best.size() == std::size_t(limit) && it->place >= best.back())
            continue;
        const auto at = std::lower_bound(best.begin(), best.end(), it->place);
        if (at != best.end() && *at == it->place)
            continue;
        best.insert(at, it->place);
        if (best.size() > std::size_t(limit))
            best.pop_back();
    }
    QList<SavedPlace> places;
    places.reserve(qsizetype(best.size()));
    for (const std::uint32_t index : best)
        places.append(placeAt(index));
    return places;
}

SavedPlace Gazetteer::placeAt(std::uint32_t index) const
{
    const Record &r = m_places[index];
    SavedPlace place;
    place.id = placeIdForGeoname(r.geonameId);
    place.name = text(r.nameOffset, r.nameLength);
    place.detail = m_countries[r.country];
    if (r.region != 0xFFFF)
        place.detail += QStringLiteral(", ") + m_regions[r.region];
    place.latitude = r.latitude / 1e5;
    place.longitude = r.longitude / 1e5;
    place.timeZone = m_zones[r.zone];
    return place;
}

QString Gazetteer::zoneNear(double latitude, double longitude) const
{
    constexpr double nearKm = 500;
    constexpr double kmPerDegree = 111.2;
    double nearest = (nearKm / kmPerDegree) * (nearKm / kmPerDegree);
    const Record *found = nullptr;
    const double shrink = std::cos(latitude * M_PI / 180.0);
    for (const Record &r : m_places) {
        const double dLat = r.latitude / 1e5 - latitude;
        double dLon = std::abs(r.longitude / 1e5 - longitude);
        dLon = std::min(dLon, 360.0 - dLon) * shrink;
        const double distance = dLat * dLat + dLon * dLon;
        if (distance < nearest) {
            nearest = distance;
            found = &r;
        }
    }
    return found ? m_zones[found->zone] : QString();
}

SavedPlace Gazetteer::pointPlace(double latitude, double longitude)
{
    // Rounded as the id is, so the place's point is the one its id and label name.
    SavedPlace place = ::pointPlace(roundToHundredth(latitude), roundToHundredth(longitude)).value_or(SavedPlace{});
    if (place.id != 0 && load())
        place.timeZone = zoneNear(place.latitude, place.longitude);
    return place;
}

std::optional<SavedPlace> resolvePlaceArgument(QStringView text, Gazetteer &gazetteer)
{
    const QList<SavedPlace> found = gazetteer.search(text, 1);
    if (found.isEmpty())
        return std::nullopt;
    return found.constFirst();
}
