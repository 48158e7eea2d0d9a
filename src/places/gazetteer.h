// Gazetteer: the world's populated places shipped with the app (assets/gazetteer.bin), searched by
// the first letters of a name's words in Russian or Latin script; typed coordinates as a point;
// the --place argument resolved to a place.
#pragma once

#include "app/savedplace.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A text folded for matching: lower case, Latin letters without their marks ("Łódź" -> "lodz"),
// Cyrillic written in Latin letters as the gazetteer's Latin names spell Russian ("Янтарный" ->
// "yantarnyy", "ё" as "е"), apostrophes dropped, and every run of other characters (spaces, hyphens,
// punctuation, control characters) one space between words, none at either end. Letters of other
// scripts stay as they are (lower case, UTF-8). So a query and a name in either script meet here.
std::string foldForSearch(QStringView text);

// Coordinates typed as text: "54.87, 19.94", "54,87 19,94", "-33.9 18.4", "54°52′N 19°56′E",
// "54°52'N, 19°56'E", "54,87° с. ш., 19,94° в. д." (latitude first unless the letters say
// otherwise). Nothing when the text is not two numbers, or they are not a point on the Earth.
struct Coordinates
{
    double latitude = 0;
    double longitude = 0;
};
std::optional<Coordinates> parseCoordinates(QStringView text);

class Gazetteer
{
public:
    // The shipped asset inside the QML module's resources.
    static QString defaultPath();
    // The app's one gazetteer (the shipped asset), loaded on its first search.
    static Gazetteer &instance();
    // How many times any gazetteer has read its file in this process (the start path reads none).
    static int loadCount();

    explicit Gazetteer(QString path = defaultPath());

    // Reads the file now unless already tried; false (with one log line) when it is missing or
    // damaged, and then every search finds no place (typed coordinates still give their point).
    bool load();
    bool isLoaded() const { return m_state == State::Loaded; }
    int placeCount() const { return int(m_places.size()); }
    QString errorText() const { return m_error; }

    // Up to limit places whose name (Russian, Latin or ASCII) has a word starting with the query,
    // most populous first; or, when the query is coordinates, that one point (its time zone the
    // nearest place's within about 500 km). Loads the file on the first call.
    QList<SavedPlace> search(QStringView query, int limit = 20);

    // The point's place: label, rounded id, coordinates rounded to 0.01° (as the id is), and the
    // time zone of the nearest place when one is near.
    SavedPlace pointPlace(double latitude, double longitude);

private:
    struct Record // one place as the file holds it
    {
        std::uint32_t geonameId;
        std::int32_t latitude, longitude; // 1e-5 degrees
        std::uint32_t population;
        std::uint16_t country, region, zone; // region 0xFFFF: none
        std::uint16_t nameLength;
        std::uint32_t nameOffset;
        std::uint32_t latinOffset; // Latin and ASCII names: empty when the same as the one before
        std::uint16_t latinLength, asciiLength;
        std::uint32_t asciiOffset;
    };
    struct Entry // one word-start suffix of a folded name
    {
        std::uint64_t head; // the key's first 8 bytes, big-endian, zero-padded
        std::uint32_t key; // offset of the key in m_keys (zero-terminated)
        std::uint32_t place;
    };
    enum class State { NotTried, Loaded, Failed };

    bool readFile();
    void buildIndex();
    SavedPlace placeAt(std::uint32_t index) const;
    QString text(std::uint32_t offset, std::uint16_t length) const;
    QString zoneNear(double latitude, double longitude) const;

    QString m_path;
    State m_state = State::NotTried;
    QString m_error;
    QByteArray m_payload; // the uncompressed payload; m_places points into it
    const char *m_strings = nullptr;
    std::uint32_t m_stringsSize = 0;
    std::vector<QString> m_countries, m_regions, m_zones;
    std::vector<Record> m_places; // most populous first
    std::string m_keys;
    std::vector<Entry> m_index;
};

// The place for the --place option: the point when the text is coordinates, else the first
// search match; nothing when neither gives one.
std::optional<SavedPlace> resolvePlaceArgument(QStringView text, Gazetteer &gazetteer = Gazetteer::instance());
