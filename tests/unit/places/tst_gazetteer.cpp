// The gazetteer: search over a small fixture (tests/data/gazetteer, made by the generator from the
// hand-written sources beside it) and over the shipped asset, typed coordinates, damaged files.
#include "logcapture.h"
#include "places/gazetteer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

const QString kFixture = QStringLiteral(METEOGRAM_TEST_DATA "/gazetteer/fixture.bin");

// "name | detail" per result, in order.
QStringList shown(const QList<SavedPlace> &places)
{
    QStringList out;
    for (const SavedPlace &place : places)
        out << place.name + QStringLiteral(" | ") + place.detail;
    return out;
}

QByteArray readAll(const QString &path)
{
    // Returns an empty array when the file cannot be opened; damagedFile_data checks for this, so
    // a missing fixture fails loudly instead of producing meaningless rows.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fixture with its payload changed by edit and compressed again (header kept).
QByteArray withPayload(const std::function<void(QByteArray &)> &edit)
{
    const QByteArray file = readAll(kFixture);
    // The first 12 bytes are the header and are skipped; everything after them goes through
    // qUncompress, whose format starts with a 4-byte expected size.
    QByteArray payload = qUncompress(reinterpret_cast<const uchar *>(file.constData() + 12), file.size() - 12);
    edit(payload);
    // The header is copied unchanged, so the version and place count still describe the original
    // file. Only the payload edit can make the loader reject the result, and recompressing keeps
    // the compressed stream itself valid.
    return file.left(12) + qCompress(payload, 9);
}

// Where the first place record starts in the fixture's payload (the records fill its end).
qsizetype firstRecord(const QByteArray &payload, int places)
{
    // Records are 40 bytes each and sit at the very end of the payload, so counting back places ×
    // 40 bytes gives the first one. For example, 10 places and a 1 000-byte payload put it at byte
    // 600.
    return payload.size() - qsizetype(places) * 40;
}

} // namespace

class TestGazetteer : public QObject
{
    Q_OBJECT

private slots:
    // Each *_data slot fills a table, and QTest runs the slot of the same name without the suffix
    // once per row.
    void search_data();
    void search();
    void resultsCarryThePlace();
    void limitAndRanking();
    void coordinates_data();
    void coordinates();
    void pointAsSearchResult();
    void resolveArgument();
    void damagedFile_data();
    void damagedFile();
    void shippedAsset();
};

void TestGazetteer::search_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");

    // The row names show these three are ordered by population, with the Russian one first; other
    // rows reuse this list to pin that order.
    const QStringList moscows{"Москва | Россия", "Москва | США, Айдахо", "Москва | США, Пенсильвания"};
    QTest::newRow("cyrillic") << "янт" << QStringList{"Янтарный | Россия, Калининградская область"};
    QTest::newRow("latin finds the russian name")
        << "Yantarny" << QStringList{"Янтарный | Россия, Калининградская область"};
    QTest::newRow("case") << "ЯНТАРНЫЙ" << QStringList{"Янтарный | Россия, Калининградская область"};
    // A Cyrillic query is expected to match a place that has only a Latin name, so matching must
    // work across scripts in both directions.
    QTest::newRow("cyrillic finds a latin-only name") << "соп" << QStringList{"Sopot | Польша, Pomerania"};
    QTest::newRow("diacritics typed plain") << "lodz" << QStringList{"Лодзь | Польша, Лодзинское воеводство"};
    QTest::newRow("diacritics typed") << "Łódź" << QStringList{"Лодзь | Польша, Лодзинское воеводство"};
    QTest::newRow("diacritics of the latin name") << "krakó" << QStringList{"Краков | Польша"};
    // ё and е must be treated as the same letter, so both spellings find the same place.
    QTest::newRow("yo typed as ye") << "щелк" << QStringList{"Щёлково | Россия, Московская область"};
    QTest::newRow("yo typed") << "щёлк" << QStringList{"Щёлково | Россия, Московская область"};
    QTest::newRow("same names told apart, by population") << "моск" << moscows;
    QTest::newRow("english name") << "Moscow" << moscows;
    // Matching is by word start: "пет" finds the second word of Санкт-Петербург, and "тарн" in the
    // middle of Янтарный finds nothing.
    QTest::newRow("second word") << "пет" << QStringList{"Санкт-Петербург | Россия"};
    QTest::newRow("hyphen as a space") << "санкт пете" << QStringList{"Санкт-Петербург | Россия"};
    QTest::newRow("russian name, not the ukrainian one")
        << "Харьк" << QStringList{"Харьков | Украина, Харьковская область"};
    QTest::newRow("two letters, by population") << "мо" << moscows;
    QTest::newRow("two letters") << "ка" << QStringList{"Калининград | Россия, Калининградская область"};
    QTest::newRow("one letter") << "z" << QStringList{"Зеленоградск | Россия, Калининградская область"};
    // These two rows fix the population cut-off: a place with exactly a thousand inhabitants is
    // kept, and one below that is dropped.
    QTest::newRow("under a thousand inhabitants left out") << "мален" << QStringList{};
    QTest::newRow("a thousand kept") << "гранич" << QStringList{"Граничный | Россия, Калининградская область"};
    QTest::newRow("not a word start") << "тарн" << QStringList{};
    QTest::newRow("no such place") << "qqq" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("spaces only") << "   " << QStringList{};
    QTest::newRow("quotes around") << "\"Янтарный\"" << QStringList{"Янтарный | Россия, Калининградская область"};
    QTest::newRow("quote inside") << "янт\"" << QStringList{"Янтарный | Россия, Калининградская область"};
    // Arabic-script text has no transliteration into the fixture's names, so it must return
    // nothing rather than fail.
    QTest::newRow("right-to-left text") << QString::fromUtf8("موسكو") << QStringList{};
    QTest::newRow("right-to-left mark before a name")
        << QStringLiteral("\u200Fянт") << QStringList{"Янтарный | Россия, Калининградская область"};
    // Tabs, newlines and other control characters around the name are dropped before matching.
    QTest::newRow("control characters") << QStringLiteral("\x01\tянт\n\x7f")
                                        << QStringList{"Янтарный | Россия, Калининградская область"};
    // A NUL between letters is not dropped the way the control characters above are, so "ян" + NUL
    // + "т" matches nothing.
    QTest::newRow("NUL inside") << QString(QStringLiteral("ян") + QChar(0) + QStringLiteral("т")) << QStringList{};
    QTest::newRow("10 000 letters") << QString(10000, QLatin1Char('a')) << QStringList{};
    // A very long tail after a full name must stop the match rather than be cut off, so the result
    // is empty.
    QTest::newRow("10 000 letters after a name")
        << QStringLiteral("Янтарный") + QString(10000, QChar(u'я')) << QStringList{};
    // An unpaired high surrogate is discarded, and the rest of the query still matches.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("янт")
                                    << QStringList{"Янтарный | Россия, Калининградская область"};
}

void TestGazetteer::search()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    Gazetteer gazetteer(kFixture);
    // A new Gazetteer is built for each row, so rows cannot share loaded state.
    QCOMPARE(shown(gazetteer.search(query)), expected);
}

void TestGazetteer::resultsCarryThePlace()
{
    Gazetteer gazetteer(kFixture);
    const QList<SavedPlace> found = gazetteer.search(QStringLiteral("yant"));
    QCOMPARE(found.size(), 1);
    const SavedPlace &place = found.first();
    // The id comes from the geoname number, and isPlaceId must accept it as a place id rather than
    // a point id.
    QCOMPARE(place.id, placeIdForGeoname(2609894));
    QVERIFY(isPlaceId(place.id));
    // QCOMPARE on doubles uses a fuzzy comparison, so the five-decimal values given here are
    // enough.
    QCOMPARE(place.latitude, 54.86907);
    QCOMPARE(place.longitude, 19.94112);
    QCOMPARE(place.timeZone, QStringLiteral("Europe/Kaliningrad"));
    // The three Moscows are three places.
    const QList<SavedPlace> moscows = gazetteer.search(QStringLiteral("Москва"));
    QCOMPARE(moscows.size(), 3);
    // Index 1 is the Idaho Moscow, following the population order pinned in search_data.
    QCOMPARE(moscows.at(1).timeZone, QStringLiteral("America/Los_Angeles"));
    QCOMPARE(moscows.at(1).longitude, -117.00017);
    // The ids must be distinct, so places that share a name stay separate entries and are not
    // merged.
    QVERIFY(moscows.at(0).id != moscows.at(1).id && moscows.at(1).id != moscows.at(2).id);
}

void TestGazetteer::limitAndRanking()
{
    Gazetteer gazetteer(kFixture);
    // Every place (names of one letter match a word start of some name) but never one twice.
    const QStringList all = shown(gazetteer.search(QStringLiteral("k"), 100));
    // Turning the list into a set removes duplicates, so equal sizes prove that no place appears
    // twice even when several of its names match.
    QCOMPARE(all.size(), qsizetype(QSet<QString>(all.begin(), all.end()).size()));
    const QStringList two = shown(gazetteer.search(QStringLiteral("k"), 2));
    // A smaller limit must return exactly the first rows of the larger result, so ranking cannot
    // depend on the limit.
    QCOMPARE(two, all.mid(0, 2));
    // Kharkiv's Latin and Russian names both start with "kh": it counts once.
    QCOMPARE(shown(gazetteer.search(QStringLiteral("kh"), 5)), QStringList{"Харьков | Украина, Харьковская область"});
    // A limit of zero or a negative limit gives an empty list rather than an error or an unlimited
    // search.
    QVERIFY(gazetteer.search(QStringLiteral("k"), 0).isEmpty());
    QVERIFY(gazetteer.search(QStringLiteral("k"), -1).isEmpty());
}

void TestGazetteer::coordinates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");

    QTest::newRow("decimal points, comma") << "54.87, 19.94" << true << 54.87 << 19.94;
    QTest::newRow("decimal commas, space") << "54,87 19,94" << true << 54.87 << 19.94;
    QTest::newRow("decimal points, bare comma") << "54.87,19.94" << true << 54.87 << 19.94;
    QTest::newRow("semicolon") << "54,87; 19,94" << true << 54.87 << 19.94;
    QTest::newRow("negative") << "-33.9 18.4" << true << -33.9 << 18.4;
    QTest::newRow("minus sign") << "−33.9 −70.5" << true << -33.9 << -70.5;
    // Minutes and seconds divide by 60 and 3600: 54°52′ is 54 + 52/60 ≈ 54.8667.
    QTest::newRow("degrees and minutes") << "54°52′N 19°56′E" << true << 54 + 52 / 60.0 << 19 + 56 / 60.0;
    QTest::newRow("apostrophes and comma") << "54°52'N, 19°56'E" << true << 54 + 52 / 60.0 << 19 + 56 / 60.0;
    QTest::newRow("seconds") << "54°52'30\"N 19°56'0\"E" << true << 54 + 52 / 60.0 + 30 / 3600.0 << 19 + 56 / 60.0;
    // S and W make the value negative: 33°54′S is −(33 + 54/60) = −33.9.
    QTest::newRow("south and west") << "33°54′S 70°30′W" << true << -33.9 << -70.5;
    // The N and E letters decide which value is latitude and which is longitude, whatever order
    // they are typed in.
    QTest::newRow("longitude first by its letter") << "19.94E 54.87N" << true << 54.87 << 19.94;
    QTest::newRow("russian letters") << "54,87° с. ш., 19,94° в. д." << true << 54.87 << 19.94;
    QTest::newRow("russian south west") << "33,9° ю. ш., 70,5° з. д." << true << -33.9 << -70.5;
    QTest::newRow("poles and date line") << "-90 180" << true << -90.0 << 180.0;
    QTest::newRow("spaces around") << "  54.87 ,  19.94  " << true << 54.87 << 19.94;
    QTest::newRow("latitude out of range") << "95, 20" << false << 0.0 << 0.0;
    QTest::newRow("longitude out of range") << "54, 200" << false << 0.0 << 0.0;
    QTest::newRow("minutes out of range") << "54°61′N 19°56′E" << false << 0.0 << 0.0;
    QTest::newRow("two latitudes") << "54N 19N" << false << 0.0 << 0.0;
    // A minus sign combined with a hemisphere letter is rejected as contradictory instead of
    // choosing one of them.
    QTest::newRow("sign and letter") << "-54N 19E" << false << 0.0 << 0.0;
    QTest::newRow("one number") << "54.87" << false << 0.0 << 0.0;
    // Here the comma is read as a decimal comma, which leaves one number, so there is no second
    // coordinate; compare "54.87,19.94", which is valid.
    QTest::newRow("one number, decimal comma") << "54,87" << false << 0.0 << 0.0;
    QTest::newRow("digits run together") << "5420" << false << 0.0 << 0.0;
    QTest::newRow("three numbers") << "54 19 3" << false << 0.0 << 0.0;
    QTest::newRow("a name") << "Янтарный" << false << 0.0 << 0.0;
    QTest::newRow("a name with a number") << "Москва 2" << false << 0.0 << 0.0;
    QTest::newRow("empty") << "" << false << 0.0 << 0.0;
    QTest::newRow("long") << QString(10000, QLatin1Char('1')) << false << 0.0 << 0.0;
}

void TestGazetteer::coordinates()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const std::optional<Coordinates> point = parseCoordinates(text);
    QCOMPARE(point.has_value(), valid);
    if (!valid)
        return;
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    // Absolute tolerance of 1e-9 in degrees. On failure, the message prints the parsed value to 12
    // significant digits.
    QVERIFY2(std::abs(point->latitude - latitude) < 1e-9, qPrintable(QString::number(point->latitude, 'g', 12)));
    QVERIFY2(std::abs(point->longitude - longitude) < 1e-9, qPrintable(QString::number(point->longitude, 'g', 12)));
}

void TestGazetteer::pointAsSearchResult()
{
    Gazetteer gazetteer(kFixture);
    // 54°52′N 19°56′E is 54.8667, 19.9333, and the point is rounded to two decimals, giving 54.87
    // and 19.93. Both the name and the id use these rounded values.
    QList<SavedPlace> found = gazetteer.search(QStringLiteral("54°52′N 19°56′E"));
    QCOMPARE(found.size(), 1);
    // The name uses a decimal comma and the Russian hemisphere abbreviations, and shows absolute
    // values.
    QCOMPARE(found.first().name, QStringLiteral("Точка 54,87° с. ш., 19,93° в. д."));
    QCOMPARE(found.first().id, placeIdForPoint(54.87, 19.93));
    QCOMPARE(found.first().latitude, 54.87);
    QCOMPARE(found.first().longitude, 19.93);
    QCOMPARE(found.first().timeZone, QStringLiteral("Europe/Kaliningrad")); // Янтарный is next to it
    QVERIFY(found.first().detail.isEmpty());

    found = gazetteer.search(QStringLiteral("-33.9 18.4"));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().name, QStringLiteral("Точка 33,9° ю. ш., 18,4° в. д."));
    // The zone is taken from a place near the typed point, so this case depends on the fixture
    // having a place close to it.
    QCOMPARE(found.first().timeZone, QStringLiteral("Africa/Johannesburg"));

    // Far from every place of the fixture: no zone rather than a wrong one.
    found = gazetteer.search(QStringLiteral("-10.5, -140.25"));
    QCOMPARE(found.first().name, QStringLiteral("Точка 10,5° ю. ш., 140,25° з. д."));
    // With no fixture place close enough, the zone is left empty instead of being borrowed from a
    // distant place.
    QVERIFY(found.first().timeZone.isEmpty());
    // The same point typed in another notation is the same place.
    QCOMPARE(gazetteer.search(QStringLiteral("54,874 19,934")).first().id,
             gazetteer.search(QStringLiteral("54.87, 19.93")).first().id);
}

void TestGazetteer::resolveArgument()
{
    Gazetteer gazetteer(kFixture);
    std::optional<SavedPlace> place = resolvePlaceArgument(QStringLiteral("Moscow"), gazetteer);
    QVERIFY(place);
    // An ambiguous name resolves to the top-ranked match, which is the Russian Moscow.
    QCOMPARE(place->detail, QStringLiteral("Россия"));
    place = resolvePlaceArgument(QStringLiteral("54.87,19.94"), gazetteer);
    QVERIFY(place);
    QCOMPARE(place->id, placeIdForPoint(54.87, 19.94));
    QVERIFY(!resolvePlaceArgument(QStringLiteral("Нигдевск"), gazetteer));
    // Coordinates that are out of range give no place at all; the text is not passed on to the
    // name search.
    QVERIFY(!resolvePlaceArgument(QStringLiteral("95, 20"), gazetteer));
    QVERIFY(!resolvePlaceArgument(QString(), gazetteer));
}

void TestGazetteer::damagedFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");

    const QByteArray good = readAll(kFixture);
    QVERIFY(!good.isEmpty());
    // The place count is a little-endian 32-bit value at offset 8 of the header. The lambdas below
    // use it to find the first record.
    const int places = qFromLittleEndian<quint32>(good.constData() + 8);
    QTest::newRow("empty") << QByteArray() << "is damaged";
    QTest::newRow("another file") << QByteArray("PK\x03\x04 not a gazetteer at all") << "is damaged";
    // Sixteen bytes is the 12-byte header plus qCompress's 4-byte size prefix, with no compressed
    // data after it.
    QTest::newRow("header only") << good.left(16) << "is damaged";
    QTest::newRow("cut short") << good.left(good.size() / 2) << "is damaged";
    // Byte 4 holds the version. Changing it must produce its own log reason, separate from the
    // generic damage message.
    QTest::newRow("unknown version") << QByteArray(good).replace(4, 1, "\x07") << "has an unknown version";
    QByteArray flipped = good;
    // The XOR changes several bits of a byte in the middle of the compressed data, which the load
    // is expected to detect.
    flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x55);
    QTest::newRow("a byte changed") << flipped << "is damaged";
    // Bytes 12–15 are the size prefix that qUncompress reads. Announcing a near-2 GiB result must
    // be rejected, not allocated.
    QTest::newRow("huge announced size") << QByteArray(good).replace(12, 4, "\x7f\xff\xff\xff") << "is damaged";
    // Only the low byte of the count changes, so the count no longer matches the number of 40-byte
    // records in the payload.
    QTest::newRow("more places announced") << QByteArray(good).replace(8, 1, "\x63") << "is damaged";
    QTest::newRow("name beyond the strings") << withPayload([places](QByteArray &payload) {
        // Offset 24 in a record is the name's 32-bit position. A value far past the end must be
        // refused instead of read.
        qToLittleEndian<quint32>(0xFFFFFF00u, payload.data() + firstRecord(payload, places) + 24);
    }) << "is damaged";
    QTest::newRow("country beyond its table") << withPayload([places](QByteArray &payload) {
        // Offset 16 in a record is a 16-bit country index. The value 999 points past the country
        // table.
        qToLittleEndian<quint16>(999, payload.data() + firstRecord(payload, places) + 16);
    }) << "is damaged";
    QTest::newRow("latitude beyond the pole") << withPayload([places](QByteArray &payload) {
        // Offset 4 in a record is the 32-bit latitude. The row name says this value lies beyond
        // the pole, so it must be refused.
        qToLittleEndian<qint32>(9'100'000, payload.data() + firstRecord(payload, places) + 4);
    }) << "is damaged";
    // Two extra bytes mean the records no longer end exactly at the end of the payload.
    QTest::newRow("trailing bytes") << withPayload([](QByteArray &payload) { payload.append("xx"); }) << "is damaged";
}

void TestGazetteer::damagedFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    // The temporary directory and the file in it are removed when the test returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gazetteer.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    LogCapture log;
    // A bad file must not throw or crash: the object is built, stays unloaded and reports zero
    // places.
    Gazetteer gazetteer(path);
    QVERIFY(gazetteer.search(QStringLiteral("янт")).isEmpty());
    QVERIFY(gazetteer.search(QStringLiteral("k")).isEmpty());
    QVERIFY(!gazetteer.isLoaded());
    QCOMPARE(gazetteer.placeCount(), 0);
    // The file is reported in exactly one line, giving the path and the reason, even though two
    // searches ran.
    QCOMPARE(log.messages(),
             QStringList{QStringLiteral("-> Gazetteer: %1 %2, place search finds nothing").arg(path, reason)});
    // Typed coordinates still give their point, without a zone.
    const QList<SavedPlace> point = gazetteer.search(QStringLiteral("54.87 19.94"));
    QCOMPARE(point.size(), 1);
    QVERIFY(point.first().timeZone.isEmpty());
    // The coordinate search adds no second log line, so the failure is logged once and not on
    // every search.
    QCOMPARE(log.messages().size(), 1);
}

void TestGazetteer::shippedAsset()
{
    // A missing file: one line, nothing found.
    {
        LogCapture log;
        // A path that cannot be opened is a separate case from a damaged file. It still produces
        // exactly one line across both searches.
        Gazetteer missing(QStringLiteral("/nonexistent/gazetteer.bin"));
        QVERIFY(missing.search(QStringLiteral("янт")).isEmpty());
        QVERIFY(missing.search(QStringLiteral("yant")).isEmpty());
        QCOMPARE(log.messages().size(), 1);
        QVERIFY(
            log.messages().first().startsWith(QStringLiteral("-> Gazetteer: cannot open /nonexistent/gazetteer.bin")));
    }
    LogCapture log;
    // instance() is process-wide and loads lazily: it is not loaded until the first search, and
    // later searches do not reload it.
    Gazetteer &shipped = Gazetteer::instance();
    const int loadsBefore = Gazetteer::loadCount();
    QVERIFY(!shipped.isLoaded()); // nothing in this test touched it before
    // The shipped coordinates differ from the fixture's, so this is compared with the whole
    // record, which SavedPlace's equality operator allows.
    const SavedPlace yantarny{placeIdForGeoname(2609894),
                              QStringLiteral("Янтарный"),
                              QStringLiteral("Россия, Калининградская область"),
                              54.87102,
                              19.94016,
                              QStringLiteral("Europe/Kaliningrad")};
    for (const QString &query : {QStringLiteral("янт"), QStringLiteral("yant"), QStringLiteral("Yantarny")})
        QVERIFY2(shipped.search(query).contains(yantarny), qPrintable(query));
    QVERIFY(shipped.isLoaded());
    // The three searches above must have caused exactly one load.
    QCOMPARE(Gazetteer::loadCount(), loadsBefore + 1);
    QVERIFY2(shipped.placeCount() > 100'000, qPrintable(QString::number(shipped.placeCount())));
    QCOMPARE(log.messages().size(), 1);
    QVERIFY(log.messages().first().startsWith(
        QStringLiteral("-> Gazetteer: %1 places, read in ").arg(shipped.placeCount())));
    // Same names far apart, told apart by their details.
    const QList<SavedPlace> moscows = shipped.search(QStringLiteral("Москва"));
    QVERIFY(moscows.size() >= 2);
    QCOMPARE(moscows.first().detail, QStringLiteral("Россия"));
    QVERIFY(moscows.at(1).detail.startsWith(QStringLiteral("США, ")));
    QCOMPARE(shipped.search(QStringLiteral("lodz")).first().name, QStringLiteral("Лодзь"));
    // No limit is passed, and the shipped data has many places matching "ка", so exactly 20
    // results shows the default cap on results.
    QCOMPARE(shipped.search(QStringLiteral("ка")).size(), 20);
}

// Creates a QCoreApplication without a GUI and runs every private slot; the .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestGazetteer)
#include "tst_gazetteer.moc"
