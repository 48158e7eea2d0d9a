// The inline markup language: text styles, the run tree and the Parser that builds it.
//
//   **bold**   *italic*   _underline_   ~strike-through~
//   [text](#RRGGBB) [text](#AARRGGBB) [text](colourName)   coloured text, itself parsed
//   [text](scheme:address)                                  a link, its text shown as written
#pragma once

#include "app/palette.h"

#include <QRgb>
#include <QString>

#include <optional>
#include <vector>

enum class TextDecoration { None, Underline, LineThrough };

// The four attributes of a text style that the markup reads and sets.
struct TextStyle
{
    std::optional<QRgb> color; // 0xAARRGGBB; none means "not set"
    int weight = 400; // CSS-like: 400 normal, 700 bold
    bool italic = false;
    TextDecoration decoration = TextDecoration::None;

    bool operator==(const TextStyle &) const = default;
};

// One node of the run tree. Plain and link runs carry the full style in force at their place, so
// they alone decide the look of the text; groups only hold the runs of a marked inner text.
struct TextRun
{
    enum class Kind { Root, Plain, Group, Link };

    Kind kind = Kind::Plain;
    QString text; // plain and link runs
    std::optional<TextStyle> style; // none: the parent's style
    std::vector<TextRun> children;
    QString linkTarget; // link runs: what a tap opens

    // Links show the hand (click) cursor; every other run the ordinary one.
    bool hasClickCursor() const { return kind == Kind::Link; }
};

// A leaf of the run tree with the style it is shown in.
struct StyledRun
{
    QString text;
    TextStyle style;
    bool isLink = false;
    QString linkTarget;
};

// The plain and link runs in reading order, each with its own or its nearest ancestor's style.
std::vector<StyledRun> styledRuns(const TextRun &root);

// Turns markup into a run tree. Keeps no state besides the default style of the place where the
// text is shown, so a new Parser per build costs nothing.
class Parser
{
public:
    explicit Parser(TextStyle defaultStyle = {});

    TextStyle defaultStyle;

    // The root run: the default style (black when it has no colour) and the runs of the text.
    TextRun parseText(const QString &text) const;

    // The runs of one stretch of text in the given style; marked inner texts are parsed again
    // with the derived style, so markup nests.
    std::vector<TextRun> parseRecursively(const QString &text, const TextStyle &style) const;

    // "#RRGGBB" or "#AARRGGBB" read as "0xff" + digits, lowest 32 bits; black when unreadable.
    static QRgb parseHexColor(const QString &target);

    // Whether a bracket target is an address: a URI reference with a scheme, or one containing
    // "https?://" or "http?://".
    static bool isValidUrl(const QString &target);

    // The colorMap entry for the name, black when the name is not there (names are case-sensitive).
    static QRgb parseStringColor(const QString &name);

    // Opens a link target on the next turn of the event loop; the opener's answer is not used.
    // A malformed target or an error thrown by the opener prints two plain console lines:
    // "[Quick Text] Error launching URL: " + target, then the error text.
    static void launchUrl(const QString &target);

    // The markup pattern as written for ECMAScript regular expressions (115 characters).
    static QString markupPattern();

    // The colour of links, the app's blue (also the colour name "blue").
    static constexpr QRgb linkColor = Palette::blue;
};
