#include "modelanswer.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace ModelAnswer {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRowStep = 0.036; // degrees of latitude between grid rows (about 4 km)
constexpr double kColStep = 0.058; // degrees of longitude between grid columns
constexpr qint64 kHour = 3600;

// The series in the order of the answer. The grid is written "P5" in the first groups and "p5" in
// the rest, as the service does.
enum Index : int {
    AirT,
    AirTMin,
    AirTMax,
    GroundMin,
    GroundMax,
    Dew,
    Chill,
    ChillMin,
    ChillMax,
    Humidity,
    SeaPressure,
    TerrainPressure,
    WindSpeed,
    Gust,
    WindDir,
    Pcp,
    PcpMax,
    PcpProb,
    PcpType,
    Storm,
    Flash,
    Base01,
    Base25,
    Base45,
    Base65,
    Base79,
    Top,
    Visibility,
    CloudVeryLow,
    CloudLow,
    CloudMedium,
    CloudHigh,
    CloudTotal,
    Fog,
    SeriesCount
};
// Series at or after this index (precipitation onward) are written with the lower-case grid
// spelling, so the enum's order decides the spelling.
constexpr int kFirstLowerGrid = Pcp;

// name is the JSON key and unit the text written after "unit". decimals sets both the rounding in
// makeWeather and the digits Writer::value keeps; it must stay within 0..4 to index kScale.
struct SeriesInfo
{
    const char *name;
    const char *unit;
    int decimals;
};

// Indexed by Index, so the entries must follow the enum's order exactly; a swapped line writes one
// series' values under another's name.
constexpr std::array<SeriesInfo, SeriesCount> kSeries{{
    {"airtmp_point", "°C", 1},
    {"airtmp_min", "°C", 1},
    {"airtmp_max", "°C", 1},
    {"grdtmp_min", "°C", 1},
    {"grdtmp_max", "°C", 1},
    {"dwptmp_point", "°C", 1},
    {"wchill_point", "°C", 1},
    {"wchill_min", "°C", 1},
    {"wchill_max", "°C", 1},
    {"realhum_aver", "%", 1},
    {"slpres_point", "Pa", 0},
    {"trpres_point", "Pa", 0},
    {"wind10_sd_true_prev_point", "m/s", 1},
    {"wind_gust_max", "m/s", 1},
    {"wind10_dr_deg_true_prev_point", "degrees", 0},
    {"pcpttl_aver", "kg/m2", 2},
    {"pcpttl_max", "kg/m2", 2},
    {"pcpttlprob_point", "%", 0},
    {"pcpttl_type_max", "-", 0},
    {"storm_max", "%", 0},
    {"flash_max", "%", 0},
    {"cldbse01", "km", 2},
    {"cldbse25", "km", 2},
    {"cldbse45", "km", 2},
    {"cldbse65", "km", 2},
    {"cldbse79", "km", 2},
    {"cldtop", "km", 2},
    {"visibl_min", "m", 0},
    {"cldvlow_aver", "%", 2},
    {"cldlow_aver", "%", 2},
    {"cldmed_aver", "%", 2},
    {"cldhigh_aver", "%", 2},
    {"cldtot_aver", "%", 2},
    {"fog_max", "%", 2},
}};

// The cover (in hundredths) each cloud-base series stands for: cldbseNN is the base of the lowest
// cloud deck that brings the sky to NN % covered, the no-value marker when it never gets there.
constexpr std::array<int, 5> kBaseThresholds{1, 25, 45, 65, 79};

// Powers of ten by decimal count, shared by rounded and Writer::value; only 0..4 decimals have an
// entry.
constexpr std::array<double, 5> kScale{1.0, 10.0, 100.0, 1000.0, 10000.0};

double rounded(double value, int decimals)
{
    // Rounds half away from zero at the given decimals. Example: rounded(-1.25, 1) gives
    // round(-12.5) / 10 = -1.3.
    return std::round(value * kScale[decimals]) / kScale[decimals];
}

quint64 mix64(quint64 x)
{
    // A pure bit mixer of x, so equal inputs always give equal outputs; Random and noise both rest
    // on it.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// A small deterministic generator (splitmix64).
struct Random
{
    // The whole generator state: two Randoms built with the same seed give the same sequence, and
    // each draw advances it once.
    quint64 state;
    quint64 next()
    {
        state += 0x9E3779B97F4A7C15ULL;
        return mix64(state);
    }
    // Keeps the top 53 bits, scaled by 2^-53.
    double uniform() { return double(next() >> 11) * 0x1.0p-53; } // [0, 1)
    double range(double low, double high) { return low + (high - low) * uniform(); }
};

// Noise in [-1, 1] for one channel and step, independent of the order of the calls.
double noise(quint64 seed, int channel, int step)
{
    // Hashes seed, channel and step together and advances no generator, so calls may come in any
    // order or be skipped. Each use in makeWeather takes its own channel (100+, 200+, 300, 400+,
    // 500, 600+); reusing one would make two series move together. The top 53 bits scaled by 2^-52
    // give [0, 2), less one.
    const quint64 h =
        mix64(seed ^ (quint64(channel + 1) * 0xD1B54A32D192ED03ULL) ^ (quint64(step + 7) * 0x8CB92BA72F3D8DD7ULL));
    return double(h >> 11) * 0x1.0p-52 - 1.0;
}

double gauss(double x)
{
    // Cut to exactly 0 beyond |x| = 9, where the bell is below 3e-18.
    return std::abs(x) > 9.0 ? 0.0 : std::exp(-0.5 * x * x);
}
// Flat-topped bump: about 1 for |x| < 0.6, gone past 2.5.
double flat(double x)
{
    // exp(-x^4 / 2): x = 0.6 gives about 0.94, x = 2 gives exp(-8), about 0.0003, and past |x| =
    // 2.5 (x² > 6.25) it is 0.
    const double x2 = x * x;
    return x2 > 6.25 ? 0.0 : std::exp(-0.5 * x2 * x2);
}
double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

struct GridPoint
{
    int row;
    int col;
    double lat;
    double lon;
};

GridPoint gridPoint(double lat, double lon)
{
    const int row = int(std::lround((std::clamp(lat, -90.0, 90.0) + 90.0) / kRowStep));
    const int col = int(std::lround((std::clamp(lon, -180.0, 180.0) + 180.0) / kColStep));
    return {row, col, row * kRowStep - 90.0, col * kColStep - 180.0};
}

enum PrecipitationType { NoPrecipitation = 0, Rain = 1, Snow = 2, Sleet = 3 };

// type holds a PrecipitationType value; phase shifts the shower ripple of the rate.
struct Episode
{
    int type;
    double centre; // hours after the run
    double duration; // hours with precipitation
    double peak; // kg/m2 per hour
    double probability; // at the centre, 0..1
    double phase;
};

// The smooth part of the air temperature (season, weather systems, the day) at t hours after the run.
struct Climate
{
    // Seconds since the epoch, UTC; used for both the time of day and the day of the year.
    qint64 run;
    double lat;
    double lon;
    double annualMean;
    double seasonalAmplitude;
    double pointOffset;
    double diurnalAmplitude;
    std::array<double, 2> synopticAmplitude;
    std::array<double, 2> synopticPeriod;
    std::array<double, 2> synopticPhase;

    double hourOfDay(double t) const
    {
        // Local solar time: the run's UTC hour of the day, plus t, plus 1 h per 15° east. Example:
        // a run at 06:00 UTC with t = 3 and lon 30 gives 6 + 3 + 2 = 11 h. fmod keeps the sign of
        // a negative sum (western longitudes early in the UTC day), hence the +24.
        const double h = std::fmod(double(run % 86400) / 3600.0 + t + lon / 15.0, 24.0);
        return h < 0 ? h + 24.0 : h;
    }
    // 1 at 15 h local solar time, -1 at 3 h.
    double diurnal(double t) const { return std::cos(2.0 * kPi * (hourOfDay(t) - 15.0) / 24.0); }
    double season(double t) const
    {
        const double days = (double(run) / 3600.0 + t) / 24.0;
        const double coldest = std::cos(2.0 * kPi * (days - 19.0) / 365.2422); // 1 about 20 January
        // The sign flip makes the cosine's peak the coldest time for northern points and the
        // warmest for southern ones.
        return annualMean - (lat >= 0 ? 1.0 : -1.0) * seasonalAmplitude * coldest;
    }
    double synoptic(double t) const
    {
        // Two weather-system waves, with amplitudes, periods and phases drawn per run in
        // makeWeather.
        double sum = 0;
        for (int k = 0; k < 2; ++k)
            sum += synopticAmplitude[k] * std::sin(2.0 * kPi * t / synopticPeriod[k] + synopticPhase[k]);
        return sum;
    }
    // The air temperature without clouds' damping or the episodes' pulls.
    double background(double t, double cloudDamping = 0.25) const
    {
        // cloudDamping 0 keeps the full day–night swing and 1 flattens it. The default 0.25 is
        // what the episode placement, the later episodes' type choice and the long MillionSteps
        // series see; the final air temperature uses half the cloud total instead.
        return season(t) + synoptic(t) + pointOffset + diurnalAmplitude * (1.0 - cloudDamping) * diurnal(t);
    }
};

// All series as numbers, hour by hour: index 0 at the run time (used for the hour before the
// first step), 1..kMaxHours the hours after it, every value already rounded as it is written.
struct Weather
{
    // v[series][hour], zero-initialised, so hour 0 of the hour-before extremes stays 0;
    // seriesAnswer reads only from hour 1 onward.
    std::array<std::array<double, kMaxHours + 1>, SeriesCount> v{};
};

// Fills every series for hours 0..kMaxHours in dependency order: clouds, precipitation, air
// temperature (which reads the cloud total), then pressure, wind, humidity, dew point, chill,
// ground, visibility and cloud heights, and last the hour-before extremes. Every random.range call
// advances the one run generator, so adding, removing or reordering a draw changes every later
// value. pointRandom feeds only the elevation and part of the offset, which therefore stay the
// same for a node across runs.
Weather makeWeather(const GridPoint &point, qint64 run, Climate *climateOut)
{
    Weather w;
    auto &v = w.v;
    constexpr int N = kMaxHours + 1;

    // * binds before <<, and both bind before ^, so this is (row·K) ^ (col << 20) ^ constant. It
    // depends on the grid node only; seed then adds the run.
    const quint64 pointSeed = mix64(quint64(point.row) * 0x100000001B3ULL ^ quint64(point.col) << 20 ^ 0xC0FFEEULL);
    const quint64 seed = mix64(pointSeed ^ quint64(run) * 0x9E3779B97F4A7C15ULL);
    Random pointRandom{pointSeed};
    Random random{seed};

    // The point's own climate (the same for every run) and this run's weather systems.
    const double absLat = std::abs(point.lat);
    const double elevation = pointRandom.range(0.0, 400.0); // m
    Climate climate;
    climate.run = run;
    climate.lat = point.lat;
    climate.lon = point.lon;
    // About 28 °C at the equator, 0.4 °C colder per degree of latitude and 6.5 °C colder per km of
    // elevation: lat 52 at 200 m gives 28 − 20.8 − 1.3 = 5.9 °C.
    climate.annualMean = 28.0 - 0.4 * absLat - 0.0065 * elevation;
    climate.seasonalAmplitude = 0.22 * absLat;
    climate.pointOffset = pointRandom.range(-1.5, 1.5) + random.range(-2.0, 2.0);
    climate.diurnalAmplitude = random.range(3.5, 6.5);
    climate.synopticAmplitude = {random.range(1.5, 3.5), random.range(0.5, 1.5)};
    climate.synopticPeriod = {random.range(50.0, 110.0), random.range(20.0, 40.0)};
    climate.synopticPhase = {random.range(0.0, 2 * kPi), random.range(0.0, 2 * kPi)};
    // Handed out so seriesAnswer can extend the temperature with the same background.
    if (climateOut)
        *climateOut = climate;

    // Three precipitation episodes, one of each type, one in each third of the window; snow and
    // sleet where the air is coldest, rain where it is warmest, so that the pulls on the air
    // temperature (below) stay small.
    static constexpr std::array<std::array<int, 3>, 6> kOrders{{{Rain, Snow, Sleet},
                                                                {Rain, Sleet, Snow},
                                                                {Snow, Rain, Sleet},
                                                                {Snow, Sleet, Rain},
                                                                {Sleet, Rain, Snow},
                                                                {Sleet, Snow, Rain}}};
    // One of the six orders of the three types, chosen by the run's generator.
    const auto &order = kOrders[random.next() % kOrders.size()];
    std::array<Episode, 3> episodes;
    for (int k = 0; k < 3; ++k) {
        Episode &e = episodes[k];
        e.type = order[k];
        e.duration = e.type == Rain ? random.range(5.0, 9.0)
            : e.type == Snow        ? random.range(5.0, 8.0)
                                    : random.range(3.0, 5.0);
        e.peak = e.type == Rain ? random.range(2.0, 6.0)
            : e.type == Snow    ? random.range(0.4, 1.2)
                                : random.range(0.6, 1.6);
        e.probability = random.range(0.8, 0.97);
        e.phase = random.range(0.0, 2 * kPi);
        // Episode k's centre is searched over whole hours in its 20-hour third, so that the whole
        // episode stays inside it: k = 0 with a 6-hour duration gives from 4 and to 17. If no
        // whole hour lies between from and to, the centre stays at from.
        const double from = 1 + 20 * k + e.duration / 2, to = 20 * (k + 1) - e.duration / 2;
        double best = from, bestScore = 1e9;
        for (double c = std::ceil(from); c <= to; c += 1.0) {
            const double t = climate.background(c);
            // Lower scores win: rain takes the warmest hour, snow the coldest, and sleet the hour
            // nearest +0.5 °C.
            const double score = e.type == Rain ? -t : e.type == Snow ? t : std::abs(t - 0.5);
            if (score < bestScore) {
                bestScore = score;
                best = c;
            }
        }
        e.centre = best;
    }
    // Every order holds Rain, so find_if always finds one and the dereference has a target.
    const Episode &rain =
        *std::find_if(episodes.begin(), episodes.end(), [](const Episode &e) { return e.type == Rain; });
    // The longer models' weather after the first kSteps hours: an episode every day or two, from a
    // generator of its own so that the first kSteps hours stay exactly what they always were, and
    // felt only after them (they start well clear of hour kSteps).
    std::vector<Episode> later;
    {
        // Seeded from seed but kept apart from random, so the varying number of later episodes
        // never shifts the draws that follow.
        Random laterRandom{mix64(seed ^ 0x1A7E5ULL)};
        for (double centre = kSteps + 30.0; centre < kMaxHours - 4.0; centre += laterRandom.range(22.0, 40.0)) {
            Episode e;
            e.centre = centre;
            const double t = climate.background(centre);
            // The type comes from the background at the centre: above 3 °C rain, below −1 °C snow,
            // and sleet between.
            e.type = t > 3.0 ? Rain : t < -1.0 ? Snow : Sleet;
            e.duration = laterRandom.range(4.0, 9.0);
            e.peak = e.type == Rain ? laterRandom.range(0.8, 4.0) : laterRandom.range(0.3, 1.0);
            e.probability = laterRandom.range(0.5, 0.9);
            e.phase = laterRandom.range(0.0, 2 * kPi);
            later.push_back(e);
        }
    }
    // The episodes felt at hour i.
    const auto episodesAt = [&episodes, &later](int i) {
        // Returns a fresh copy on each call. The later episodes join only past hour kSteps, which
        // keeps the first kSteps hours unchanged by them.
        std::vector<Episode> felt(episodes.begin(), episodes.end());
        if (i > kSteps)
            felt.insert(felt.end(), later.begin(), later.end());
        return felt;
    };
    const double stormPeak = random.range(0.45, 0.9);

    // The clear spell: at least 3 hours away from every episode, as near 05:00 local time as that
    // allows (a clear, calm night is when fog forms).
    double clearCentre = -1;
    {
        double bestScore = 1e9;
        // Only the three early episodes are checked, for h from 3 to kSteps − 2.
        for (int h = 3; h <= kSteps - 2; ++h) {
            bool fits = true;
            for (const Episode &e : episodes)
                fits = fits && std::abs(h - e.centre) >= e.duration / 2 + 3.0;
            if (!fits)
                continue;
            // Distance to 05:00 on the 24-hour circle: hour 23 gives |23 − 5| = 18, then min(18,
            // 6) = 6.
            double fromDawn = std::abs(climate.hourOfDay(h) - 5.0);
            fromDawn = std::min(fromDawn, 24.0 - fromDawn);
            if (fromDawn < bestScore) {
                bestScore = fromDawn;
                clearCentre = h;
            }
        }
        if (clearCentre < 0) // the layout above always leaves room; keep a spell whatever happens
            clearCentre = (episodes[0].centre + episodes[1].centre) / 2;
    }
    const auto clearness = [clearCentre](double t) { // 1 in the spell, 0 away from it
        // 1 within 2 h of the centre, falling linearly to 0 at 4 h: 3 h away gives 1 − (3 − 2) / 2
        // = 0.5.
        return clamp01(1.0 - (std::abs(t - clearCentre) - 2.0) / 2.0);
    };
    const double fogPeak = random.range(0.5, 1.0);

    // Clouds: four layers, each a slow background plus what the fronts bring (high clouds first,
    // then medium, low and very low with the precipitation), cleared in the clear spell.
    std::array<double, 4> layerLevel, layerSwing, layerPeriod, layerPhase;
    for (int l = 0; l < 4; ++l) {
        layerLevel[l] = random.range(-0.35, 0.25);
        layerSwing[l] = random.range(0.2, 0.5);
        layerPeriod[l] = random.range(18.0, 60.0);
        layerPhase[l] = random.range(0.0, 2 * kPi);
    }
    const int layerIndex[4] = {CloudVeryLow, CloudLow, CloudMedium, CloudHigh};
    for (int i = 0; i < N; ++i) {
        const double t = i;
        std::array<double, 4> c;
        for (int l = 0; l < 4; ++l)
            c[l] = layerLevel[l] + layerSwing[l] * std::sin(2 * kPi * t / layerPeriod[l] + layerPhase[l])
                + 0.05 * noise(seed, 100 + l, i);
        // High cloud peaks 8 h before each episode's centre and medium cloud 3 h before it, so a
        // front's clouds lower as it nears; low and very low cloud cover the episode itself.
        for (const Episode &e : episodesAt(i)) {
            const double half = e.duration / 2;
            c[3] += 0.9 * gauss((t - (e.centre - 8.0)) / 6.0);
            c[2] += 0.9 * gauss((t - (e.centre - 3.0)) / 4.5);
            c[1] += 1.1 * flat((t - e.centre) / (half + 2.0));
            c[0] += 0.9 * flat((t - e.centre) / (half + 0.5));
        }
        // The rain episode also carries the thunderstorm, which thickens medium and high cloud
        // over a slightly wider span.
        const double storm = flat((t - rain.centre) / (rain.duration / 2 + 1.0));
        c[2] += 0.5 * storm;
        c[3] += 0.4 * storm;
        const double keep = 1.0 - clearness(t);
        double uncovered = 1.0;
        for (int l = 0; l < 4; ++l) {
            // Each layer is written rounded, and the total is built from those rounded values, so
            // the written total always matches the written layers: 0.5 and 0.5 alone give 1 −
            // 0.5·0.5 = 0.75.
            v[layerIndex[l]][i] = rounded(clamp01(c[l]) * keep, 2);
            uncovered *= 1.0 - v[layerIndex[l]][i];
        }
        v[CloudTotal][i] = rounded(1.0 - uncovered, 2);
    }

    // Precipitation, its probability and type, the thunderstorm.
    for (int i = 0; i < N; ++i) {
        const double t = i;
        // A background probability of 3–7 % everywhere.
        double rate = 0, probability = 0.03 + 0.04 * std::abs(noise(seed, 200, i));
        int type = NoPrecipitation;
        for (const Episode &e : episodesAt(i)) {
            const double x = (t - e.centre) / e.duration;
            // Precipitation falls only within half a duration of the centre; where two episodes
            // overlap, the later one in the list sets rate and type. The rate is a raised cosine,
            // at its peak at the centre and 0 at the edges, times a shower ripple between 0.5 and
            // 1.
            if (std::abs(x) < 0.5) {
                const double showers = 0.75 + 0.25 * std::sin(2 * kPi * (t - e.centre) / 3.1 + e.phase);
                rate = e.peak * (0.5 + 0.5 * std::cos(2 * kPi * x)) * showers;
                type = e.type;
            }
            probability = std::max(probability, e.probability * flat((t - e.centre) / (e.duration / 2 + 2.5)));
        }
        v[Pcp][i] = rounded(rate, 2);
        // Whenever there is any rate, PcpMax is at least 1.5 times it plus 0.05, so it never falls
        // below Pcp.
        v[PcpMax][i] = rounded(rate * (1.5 + 0.4 * std::abs(noise(seed, 201, i))) + (rate > 0 ? 0.05 : 0.0), 2);
        // The type is reported only where the rounded maximum is above 0; elsewhere it is
        // NoPrecipitation.
        v[PcpType][i] = v[PcpMax][i] > 0 ? type : NoPrecipitation;
        v[PcpProb][i] = rounded(100.0 * std::min(probability, 1.0), 0);
        // Storm uses the rain episode's half duration, narrower than the cloud storm bump above;
        // Flash is 60–80 % of Storm.
        const double storm = stormPeak * flat((t - rain.centre) / (rain.duration / 2));
        v[Storm][i] = rounded(100.0 * storm, 0);
        v[Flash][i] = rounded(100.0 * storm * (0.6 + 0.2 * std::abs(noise(seed, 202, i))), 0);
    }

    // Air temperature: the background damped by the clouds, then, around each episode, pulled into
    // its type's band: rain at +1.5 °C or more, snow at -0.3 °C or less, sleet within -0.5..+1.5 °C.
    // Inside an episode the pull is complete; it fades out over kEaseHours on either side.
    constexpr double kEaseHours = 4.0;
    std::array<double, N> air;
    for (int i = 0; i < N; ++i) {
        // Half the cloud total damps the day's swing, so full overcast halves it.
        air[i] = climate.background(i, 0.5 * v[CloudTotal][i]) + 0.15 * noise(seed, 300, i);
        double weight = 0;
        const Episode *pulling = nullptr;
        // Kept in a named local because pulling points into it.
        const std::vector<Episode> felt = episodesAt(i);
        for (const Episode &e : felt) {
            // outside is the hours beyond the episode's edge, over kEaseHours. Inside the episode
            // it is ≤ 0, so x clamps to 1 and eased is 1; at 4 h beyond the edge eased is 0.
            // Example: 2 h beyond gives x = 0.5 and eased 0.5.
            const double outside = (std::abs(i - e.centre) - e.duration / 2) / kEaseHours;
            const double x = clamp01(1.0 - outside);
            const double eased = x * x * (3.0 - 2.0 * x); // smoothstep: 1 inside the episode
            // The episode with the strongest weight wins; on a tie the first is kept.
            if (eased > weight) {
                weight = eased;
                pulling = &e;
            }
        }
        if (!pulling)
            continue;
        const double day = climate.diurnal(i);
        // Rain keeps at least 2 + 0.5·day (1.5 to 2.5 °C) and snow at most −0.8 + 0.5·day (−1.3 to
        // −0.3 °C); sleet is clamped to −0.5..1.5 °C. weight then blends from the unpulled value
        // toward the banded one.
        const double banded = pulling->type == Rain ? std::max(air[i], 2.0 + 0.5 * day)
            : pulling->type == Snow                 ? std::min(air[i], -0.8 + 0.5 * day)
                                                    : std::clamp(air[i], -0.5, 1.5);
        air[i] += weight * (banded - air[i]);
    }

    // Pressure: slow waves with a trough at each episode, deepest with the thunderstorm.
    const double pressureSwing = random.range(400.0, 1200.0), pressurePeriod = random.range(60.0, 140.0);
    const double pressurePhase = random.range(0.0, 2 * kPi), pressureLevel = random.range(-600.0, 900.0);
    const double rippleSwing = random.range(100.0, 300.0), ripplePeriod = random.range(24.0, 40.0);
    // Wind: a mean that rises with the fronts and the storm, veering (turning clockwise) through the run.
    const double windBase = random.range(2.5, 6.0), windSwing = random.range(0.5, 1.5);
    const double windPeriod = random.range(20.0, 50.0), windPhase = random.range(0.0, 2 * kPi);
    const double directionStart = random.range(0.0, 360.0), veering = random.range(60.0, 160.0);
    const double gustFactor = random.range(1.3, 1.55), stormGust = random.range(6.0, 12.0);
    // Troughs are deeper for rain (800–1500 Pa) than for snow or sleet (300–700 Pa); veerSteps
    // adds 20–50° of clockwise turn across each episode.
    std::array<double, 3> troughs, veerSteps;
    for (int k = 0; k < 3; ++k) {
        troughs[k] = episodes[k].type == Rain ? random.range(800.0, 1500.0) : random.range(300.0, 700.0);
        veerSteps[k] = random.range(20.0, 50.0);
    }
    const double humidityLevel = random.range(66.0, 80.0);
    const double lowBaseLevel = random.range(0.5, 1.4), mediumBaseLevel = random.range(2.2, 4.0);
    const double highBaseLevel = random.range(6.0, 8.5);

    std::array<double, N> ground, chill;
    for (int i = 0; i < N; ++i) {
        const double t = i;
        const double day = climate.diurnal(t);
        const double clear = clearness(t);
        // A bump about 2 h wide around the rain centre, for the storm's extra wind and gusts.
        double stormNear = gauss((t - rain.centre) / 2.0);

        double slp = 101325.0 + pressureLevel + pressureSwing * std::sin(2 * kPi * t / pressurePeriod + pressurePhase)
            + rippleSwing * std::sin(2 * kPi * t / ripplePeriod);
        double speed = windBase + windSwing * std::sin(2 * kPi * t / windPeriod + windPhase) + 0.8 * std::max(day, 0.0);
        // The steady veer is veering degrees per kSteps hours, so it keeps growing past hour
        // kSteps.
        double direction = directionStart + veering * t / kSteps + 4.0 * noise(seed, 400, i);
        for (int k = 0; k < 3; ++k) {
            const Episode &e = episodes[k];
            slp -= troughs[k] * gauss((t - e.centre) / 8.0);
            speed += (e.type == Rain ? 3.5 : 2.0) * gauss((t - e.centre) / (e.duration / 2 + 2.0));
            // 0.5·(1 + tanh) runs from 0 to 1 across the centre, so each episode has added its
            // full step once it has passed.
            direction += veerSteps[k] * 0.5 * (1.0 + std::tanh((t - e.centre) / 2.0));
        }
        // The later episodes only deepen the pressure and raise the wind; they do not veer it.
        if (i > kSteps) {
            for (const Episode &e : later) {
                slp -= 500.0 * gauss((t - e.centre) / 8.0);
                speed += 2.0 * gauss((t - e.centre) / (e.duration / 2 + 2.0));
            }
        }
        speed += 5.0 * stormNear;
        // The clear spell calms the wind to 30 % of its value; the result is floored at 0.3 m/s.
        speed = std::max(0.3, speed * (1.0 - 0.7 * clear) + 0.3 * noise(seed, 401, i));
        v[SeaPressure][i] = rounded(slp, 0);
        // Sea-level pressure reduced to the point's elevation with an 8434 m scale height: 400 m
        // gives exp(−0.0474) ≈ 0.954.
        v[TerrainPressure][i] = rounded(slp * std::exp(-elevation / 8434.0), 0);
        v[WindSpeed][i] = rounded(speed, 1);
        v[Gust][i] = rounded(speed * gustFactor + stormGust * stormNear + 0.5 + 0.4 * std::abs(noise(seed, 402, i)), 1);
        direction = std::fmod(direction, 360.0);
        // fmod leaves a negative remainder for negative angles, hence the +360. The second fmod is
        // needed because rounding can reach 360: 359.6 rounds to 360 and is written as 0.
        v[WindDir][i] = std::fmod(rounded(direction < 0 ? direction + 360.0 : direction, 0), 360.0);

        // Humidity: lower in the afternoon, near saturation in precipitation and fog.
        const double fog = fogPeak * flat((t - clearCentre) / 1.8);
        v[Fog][i] = rounded(fog, 2);
        double humidity =
            humidityLevel - 14.0 * day + 5.0 * std::sin(2 * kPi * t / 37.0 + pressurePhase) + 2.0 * noise(seed, 403, i);
        if (v[Pcp][i] > 0)
            humidity = std::max(humidity, 88.0 + 12.0 * std::min(1.0, v[Pcp][i] / 2.0));
        // In the clear spell humidity is raised to 95 % plus up to 5 % more with the fog. In
        // precipitation it is raised to 88 %, rising to 100 % at 2 kg/m2.
        humidity = std::max(humidity, 95.0 * clear + 5.0 * v[Fog][i]);
        // The 40 % floor also keeps rh above 0 for the log below.
        v[Humidity][i] = rounded(std::clamp(humidity, 40.0, 100.0), 1);

        // Air, dew point (Magnus), wind chill, ground.
        v[AirT][i] = rounded(air[i], 1);
        const double rh = v[Humidity][i] / 100.0;
        // The Magnus formula with the 17.62 / 243.12 °C constants, from the unrounded air
        // temperature and the rounded humidity. The result is capped at the written air
        // temperature, so the dew point never exceeds it.
        const double gamma = std::log(rh) + 17.62 * air[i] / (243.12 + air[i]);
        v[Dew][i] = std::min(rounded(243.12 * gamma / (17.62 - gamma), 1), v[AirT][i]);
        const double kmh = speed * 3.6;
        chill[i] = air[i];
        // The wind-chill index in km/h, used only at or below 10 °C and above 4.8 km/h, and never
        // warmer than the air.
        if (air[i] <= 10.0 && kmh > 4.8) {
            const double p = std::pow(kmh, 0.16);
            chill[i] = std::min(air[i], 13.12 + 0.6215 * air[i] - 11.37 * p + 0.3965 * air[i] * p);
        }
        v[Chill][i] = rounded(chill[i], 1);
        // Ground: the air plus 90 % of the day's swing (halved under full cloud), less 0.8 °C, and
        // up to 1.5 °C colder on clear nights.
        ground[i] = air[i] + 0.9 * climate.diurnalAmplitude * day * (1.0 - 0.5 * v[CloudTotal][i]) - 0.8
            - 1.5 * (1.0 - v[CloudTotal][i]) * std::max(-day, 0.0);

        // Visibility: clear air, then the worst of precipitation and fog.
        double visibility = 50000.0 - 350.0 * (v[Humidity][i] - 40.0);
        // Clear air gives 50 km at 40 % humidity and 350 m less per % above that, so 29 km at 100
        // %.
        const double rate = v[Pcp][i];
        // Each type caps the visibility, lower for a heavier rate: rain at 2 kg/m2 gives 12000 /
        // 2.6 ≈ 4615 m, and snow at 1 kg/m2 gives 1200 m.
        if (int(v[PcpType][i]) == Rain)
            visibility = std::min(visibility, 12000.0 / (1.0 + 0.8 * rate));
        else if (int(v[PcpType][i]) == Snow)
            visibility = std::min(visibility, 3000.0 / (1.0 + 1.5 * rate));
        else if (int(v[PcpType][i]) == Sleet)
            visibility = std::min(visibility, 6000.0 / (1.0 + rate));
        // Full fog (1.0) gives 100 m; half fog gives 100 + 1500·0.25 = 475 m.
        if (v[Fog][i] > 0)
            visibility = std::min(visibility, 100.0 + 1500.0 * (1.0 - v[Fog][i]) * (1.0 - v[Fog][i]));
        v[Visibility][i] = rounded(visibility, 0);

        // Cloud heights: each layer's base in its own band (so the bases never cross), the lowest
        // deck that covers the sky to each threshold, the top of the highest layer.
        const double wet = std::min(1.0, rate);
        const std::array<double, 4> base{
            0.12 + 0.08 * std::sin(2 * kPi * t / 29.0 + windPhase) + 0.03 * noise(seed, 500, i),
            std::clamp(lowBaseLevel + 0.25 * std::sin(2 * kPi * t / 23.0 + pressurePhase) - 0.4 * wet, 0.45, 1.9),
            mediumBaseLevel + 0.5 * std::sin(2 * kPi * t / 31.0 + windPhase),
            highBaseLevel + 0.8 * std::sin(2 * kPi * t / 41.0 + layerPhase[3])};
        const std::array<double, 4> thickness{0.3, 1.2 + 0.6 * wet, 1.5, 1.5};
        // The total in whole percent, compared with the thresholds 1, 25, 45, 65 and 79.
        const int total = int(std::lround(v[CloudTotal][i] * 100));
        for (int b = 0; b < 5; ++b) {
            double &out = v[Base01 + b][i];
            out = kNoValue;
            // Where the total stays below the threshold, the base stays kNoValue.
            if (total < kBaseThresholds[b])
                continue;
            double uncovered = 1.0;
            int deck = -1;
            // Layers are stacked from very low upwards, skipping empty ones, until the combined
            // cover reaches the threshold; the 0.005 absorbs the layers' rounding against the
            // rounded total. Since total ≥ 1 here, some layer is above 0, so deck is set before it
            // is used.
            for (int l = 0; l < 4; ++l) {
                const double cover = v[layerIndex[l]][i];
                if (cover <= 0)
                    continue;
                uncovered *= 1.0 - cover;
                deck = l; // the highest layer so far, in case rounding keeps the sum just short
                if (1.0 - uncovered + 0.005 >= kBaseThresholds[b] / 100.0)
                    break;
            }
            out = rounded(base[deck], 2);
        }
        v[Top][i] = kNoValue;
        if (total >= 1) {
            int highest = 0;
            for (int l = 0; l < 4; ++l)
                if (v[layerIndex[l]][i] > 0)
                    highest = l;
            // A storm above 20 % lifts the top to 11 km times the excess: 80 % gives 6.6 km.
            const double convective = 11.0 * std::max(0.0, v[Storm][i] / 100.0 - 0.2);
            v[Top][i] = rounded(std::max(base[highest] + thickness[highest], convective), 2);
        }
    }

    // Extremes over the hour before each step.
    for (int i = 1; i < N; ++i) {
        const auto low = [&](double a, double b, int channel) {
            return std::min(a, b) - 0.1 - 0.3 * std::abs(noise(seed, channel, i));
        };
        const auto high = [&](double a, double b, int channel) {
            return std::max(a, b) + 0.1 + 0.3 * std::abs(noise(seed, channel, i));
        };
        v[AirTMin][i] = rounded(low(air[i - 1], air[i], 600), 1);
        v[AirTMax][i] = rounded(high(air[i - 1], air[i], 601), 1);
        v[GroundMin][i] = rounded(low(ground[i - 1], ground[i], 602), 1);
        v[GroundMax][i] = rounded(high(ground[i - 1], ground[i], 603), 1);
        v[ChillMin][i] = rounded(low(chill[i - 1], chill[i], 604), 1);
        v[ChillMax][i] = rounded(high(chill[i - 1], chill[i], 605), 1);
    }
    return w;
}

// Writes an answer into a buffer sized in advance for its upper bound: the answers are made on
// every request and by the benches, a million-value series included, so no per-value call into
// QByteArray.
class Writer
{
public:
    // m_out is allocated uninitialised at full capacity, and m_p walks forward through it. put
    // does not grow the array, so the capacity must cover everything written before take, which
    // cuts the array to the written length.
    explicit Writer(qsizetype capacity)
        : m_out(capacity, Qt::Uninitialized)
        , m_p(m_out.data())
    {
    }
    void put(char c) { *m_p++ = c; }
    void put(const char *text) { put(text, qsizetype(std::strlen(text))); }
    void put(const QByteArray &text) { put(text.constData(), text.size()); }
    void put(const char *text, qsizetype size)
    {
        std::memcpy(m_p, text, size_t(size));
        m_p += size;
    }
    // A number given as a count of 10^-decimals, trailing zeros of the fraction dropped.
    void scaled(qint64 value, int decimals)
    {
        // Builds the digits backwards from the buffer's end. Fraction digits are dropped while
        // they are zero from the right, and the point is written only if one remains. Example:
        // scaled(-1250, 2) drops the 0, keeps 5, adds '.', then 12 and '-', giving -12.5;
        // scaled(300, 2) gives 3. Negating through quint64 also covers the most negative qint64.
        char buffer[32];
        char *end = buffer + sizeof buffer;
        char *p = end;
        const bool negative = value < 0;
        quint64 magnitude = negative ? 0 - quint64(value) : quint64(value);
        bool fraction = false;
        for (int d = 0; d < decimals; ++d) {
            const int digit = int(magnitude % 10);
            magnitude /= 10;
            if (digit != 0 || fraction) {
                *--p = char('0' + digit);
                fraction = true;
            }
        }
        if (fraction)
            *--p = '.';
        do {
            *--p = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        if (negative)
            *--p = '-';
        put(p, end - p);
    }
    void integer(qint64 value) { scaled(value, 0); }
    void value(double v, int decimals)
    {
        // Values at or below −1e6 are written as the fixed marker text. Other values are scaled to
        // an integer count at their decimals: 2.5 with 1 decimal gives 25, written as 2.5.
        if (v <= -1e6)
            put("-327276480", 10);
        else
            scaled(std::llround(v * kScale[decimals]), decimals);
    }
    QByteArray take()
    {
        // Leaves the Writer empty, so it is called once, after the last put.
        m_out.truncate(m_p - m_out.constData());
        return std::move(m_out);
    }

private:
    QByteArray m_out;
    char *m_p;
};
// Room for one value with its quotes and comma.
constexpr qsizetype kValueRoom = 16;

QByteArray isoTime(qint64 seconds)
{
    // ISO 8601 text in UTC, as Latin-1 bytes.
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate).toLatin1();
}

void putRuns(Writer &out, const char *name, const QList<qint64> &runs)
{
    // Writes "name":[r1,r2,...] with the runs as integers in the list's order; an empty list gives
    // [].
    out.put('"');
    out.put(name);
    out.put("\":[");
    for (qsizetype i = 0; i < runs.size(); ++i) {
        if (i)
            out.put(',');
        out.integer(runs.at(i));
    }
    out.put(']');
}

} // namespace

QString brokenName(Broken broken)
{
    // The text form of each Broken value; a value not listed gives an empty string.
    switch (broken) {
    case Broken::None:
        return QStringLiteral("none");
    case Broken::Html:
        return QStringLiteral("html");
    case Broken::Array:
        return QStringLiteral("array");
    case Broken::EmptyObject:
        return QStringLiteral("empty-object");
    case Broken::NoUm4_60:
        return QStringLiteral("no-um4_60");
    case Broken::EmptyUm4_60:
        return QStringLiteral("empty-um4_60");
    case Broken::Data5:
        return QStringLiteral("data-5");
    case Broken::NoAirTemperature:
        return QStringLiteral("no-airtmp");
    case Broken::TimestampText:
        return QStringLiteral("timestamp-text");
    case Broken::Interval0:
        return QStringLiteral("interval-0");
    case Broken::AllMarkers:
        return QStringLiteral("all-markers");
    case Broken::Ragged:
        return QStringLiteral("ragged");
    case Broken::NumbersAsText:
        return QStringLiteral("numbers-as-text");
    case Broken::MillionSteps:
        return QStringLiteral("million-steps");
    case Broken::Truncated:
        return QStringLiteral("truncated");
    case Broken::NullSeries:
        return QStringLiteral("null-series");
    }
    return {};
}

std::optional<Broken> brokenFromName(QStringView name)
{
    // Walks the integers from None to NullSeries and compares each one's name, so only enumerators
    // in that range can be found; unknown text gives nullopt.
    for (int i = int(Broken::None); i <= int(Broken::NullSeries); ++i)
        if (name == brokenName(Broken(i)))
            return Broken(i);
    return std::nullopt;
}

QStringList brokenNames()
{
    QStringList names;
    // Starts at Html, so None is left out of the list.
    for (int i = int(Broken::Html); i <= int(Broken::NullSeries); ++i)
        names.append(brokenName(Broken(i)));
    return names;
}

bool brokenFits(Broken broken, Endpoint endpoint)
{
    // The four whole-body cases fit both endpoints; the two um4_60 cases fit only the
    // available-runs answer; every other case fits only the series answer.
    switch (broken) {
    case Broken::None:
    case Broken::Html:
    case Broken::Array:
    case Broken::EmptyObject:
        return true;
    case Broken::NoUm4_60:
    case Broken::EmptyUm4_60:
        return endpoint == Endpoint::Available;
    default:
        return endpoint == Endpoint::Series;
    }
}

qint64 newestRunAt(qint64 nowSeconds)
{
    // Floors now to the last multiple of kRunSpacingSeconds at or before it. The fix for a
    // negative remainder keeps this a true floor before the epoch: now = −1 gives
    // −kRunSpacingSeconds, not 0.
    const qint64 r = nowSeconds % kRunSpacingSeconds;
    return nowSeconds - (r < 0 ? r + kRunSpacingSeconds : r);
}

QList<qint64> um4_60Runs(qint64 newest)
{
    const qint64 s = kRunSpacingSeconds;
    // The newest run and the four before it, not in time order; readers must find the newest
    // themselves, as newestOf does.
    return {newest - 2 * s, newest, newest - 4 * s, newest - s, newest - 3 * s};
}

ModelShape shapeOf(Model model)
{
    // Um4_60, and any value outside the listed enumerators, fall through to the um4_60 shape built
    // from kSteps and kIntervalSeconds.
    switch (model) {
    case Model::Um4_60:
        break;
    case Model::Um4_120:
        return {"um4_120", 120, 3600};
    case Model::Gfs:
        return {"gfs", 80, 3 * 3600};
    }
    return {"um4_60", kSteps, kIntervalSeconds};
}

QString modelName(Model model)
{
    return QString::fromLatin1(shapeOf(model).name);
}

std::optional<Model> modelFromName(QStringView name)
{
    for (Model model : models())
        if (name == modelName(model))
            return model;
    return std::nullopt;
}

QList<Model> models()
{
    return {Model::Um4_60, Model::Um4_120, Model::Gfs};
}

std::optional<Model> modelOfPath(QStringView path)
{
    // The first model whose series path equals path exactly.
    for (Model model : models())
        if (path == seriesPath(model))
            return model;
    return std::nullopt;
}

QList<qint64> runsOf(Model model, qint64 newest)
{
    const qint64 six = kRunSpacingSeconds;
    const qint64 twelve = 12 * kHour;
    // The newest run floored to a multiple of 12 h; the double modulo keeps the remainder
    // non-negative before the epoch.
    const qint64 newest120 = newest - ((newest % twelve) + twelve) % twelve;
    switch (model) {
    case Model::Um4_60:
        break;
    case Model::Um4_120:
        // um4_120 has three runs 12 h apart and GFS five at the run spacing, both out of time
        // order like um4_60.
        return {newest120 - twelve, newest120 - 2 * twelve, newest120};
    case Model::Gfs:
        return {newest - 2 * six, newest - 4 * six, newest, newest - six, newest - 3 * six};
    }
    return um4_60Runs(newest);
}

qint64 newestOf(Model model, qint64 newest)
{
    // The latest of runsOf, found with max_element because the lists are unordered; runsOf never
    // returns an empty list, so the dereference has a target.
    const QList<qint64> runs = runsOf(model, newest);
    return *std::max_element(runs.cbegin(), runs.cend());
}

QByteArray availableAnswer(qint64 newest, Broken broken)
{
    // Html and EmptyObject replace the whole body. NoUm4_60 drops the um4_60 key, EmptyUm4_60
    // keeps it with [], and Array wraps the finished object in brackets; every other case writes
    // the normal answer.
    if (broken == Broken::Html)
        return htmlPage();
    if (broken == Broken::EmptyObject)
        return QByteArrayLiteral("{}");
    Writer out(512);
    out.put('{');
    if (broken != Broken::NoUm4_60) {
        putRuns(out, "um4_60", broken == Broken::EmptyUm4_60 ? QList<qint64>() : um4_60Runs(newest));
        out.put(',');
    }
    putRuns(out, "um4_120", runsOf(Model::Um4_120, newest));
    out.put(',');
    putRuns(out, "gfs", runsOf(Model::Gfs, newest));
    out.put('}');
    if (broken == Broken::Array)
        return '[' + out.take() + ']';
    return out.take();
}

QByteArray seriesAnswer(double lat, double lon, qint64 run, Broken broken, Model model, int cutSteps)
{
    // Writes
    // {"data":{name:{"data":[...],"first_timestamp":...,"interval":...,"unit":...,"point":{...},"fstart":...},...},"fstart":...}.
    // Everything after the values is the same for every series except unit and grid, so it is
    // written once into beforeUnit, beforeGrid and afterGrid and copied per series. A cutSteps
    // below 0 means all of the model's steps; otherwise it is capped at them.
    if (broken == Broken::Html)
        return htmlPage();
    if (broken == Broken::EmptyObject)
        return QByteArrayLiteral("{}");
    if (broken == Broken::Truncated) {
        // Builds the whole normal answer and keeps its first half, so the cut falls somewhere
        // inside the series.
        const QByteArray whole = seriesAnswer(lat, lon, run, Broken::None, model, cutSteps);
        return whole.left(whole.size() / 2);
    }
    const QByteArray fstart = isoTime(run);
    if (broken == Broken::Data5)
        return "{\"data\":5,\"fstart\":\"" + fstart + "\"}";

    const ModelShape shape = shapeOf(model);
    const int hoursPerStep = shape.intervalSeconds / 3600;
    const int steps = cutSteps >= 0 ? std::min(cutSteps, shape.steps) : shape.steps;
    const bool gfs = model == Model::Gfs;
    const GridPoint point = gridPoint(lat, lon);
    Climate climate;
    const Weather weather = makeWeather(point, run, &climate);

    // What every series writes after its values, but for the grid's spelling.
    Writer tail(512);
    tail.put("],\"first_timestamp\":\"");
    // The timestamp sits in quotes either way; TimestampText puts ISO text there in place of the
    // seconds.
    if (broken == Broken::TimestampText)
        tail.put(isoTime(run + shape.intervalSeconds));
    else
        tail.integer(run + shape.intervalSeconds);
    tail.put("\",\"interval\":");
    tail.integer(broken == Broken::Interval0 ? 0 : shape.intervalSeconds);
    tail.put(",\"unit\":\"");
    const QByteArray beforeUnit = tail.take();
    Writer pointText(512);
    pointText.put("\",\"point\":{\"lat\":\"");
    pointText.put(QByteArray::number(rounded(point.lat, 4) + 0.0, 'f', 4)); // + 0.0: never "-0.0000"
    pointText.put("\",\"lon\":\"");
    pointText.put(QByteArray::number(rounded(point.lon, 4) + 0.0, 'f', 4));
    pointText.put("\",\"model\":\"");
    pointText.put(shape.name);
    pointText.put("\",\"grid\":\"");
    const QByteArray beforeGrid = pointText.take();
    Writer rowCol(512);
    rowCol.put("\",\"row\":");
    rowCol.integer(point.row);
    rowCol.put(",\"col\":");
    rowCol.integer(point.col);
    rowCol.put("},\"fstart\":\"");
    rowCol.put(fstart);
    rowCol.put("\"}");
    const QByteArray afterGrid = rowCol.take();

    // The buffer bound: for each series, the fixed pieces plus 64 bytes for the name, unit and
    // punctuation; for each value, kValueRoom, counting the extra values of MillionSteps.
    const qsizetype perSeries = 64 + beforeUnit.size() + beforeGrid.size() + afterGrid.size();
    const qsizetype values = qsizetype(SeriesCount) * steps + (broken == Broken::MillionSteps ? kMillionSteps : 0);
    Writer out(128 + SeriesCount * perSeries + values * kValueRoom);
    out.put("{\"data\":{");
    bool first = true;
    const bool quoted = broken == Broken::NumbersAsText;
    for (int s = 0; s < SeriesCount; ++s) {
        // NoAirTemperature drops AirT; GFS has no cloud-base series but keeps cldtop.
        if ((broken == Broken::NoAirTemperature && s == AirT) || (gfs && s >= Base01 && s <= Base79))
            continue;
        const SeriesInfo &info = kSeries[s];
        if (!first)
            out.put(',');
        first = false;
        out.put('"');
        out.put(info.name);
        if (broken == Broken::NullSeries && s == Gust) {
            out.put("\":null");
            continue;
        }
        out.put("\":{\"data\":[");
        // Ragged shortens a series by 4 steps for each unit of s % 7: s = 3 gives steps − 12, and
        // the count never goes below 0.
        const int count = broken == Broken::Ragged ? std::max(0, steps - 4 * (s % 7)) : steps;
        // Amounts are per step: over a longer step, the hours' amounts add up.
        const bool amount = s == Pcp || s == PcpMax;
        for (int i = 1; i <= count; ++i) {
            if (i > 1)
                out.put(',');
            if (quoted)
                out.put('"');
            // Step i reads the hour at its end: with GFS's 3-hour steps, step 2 reads hour 6,
            // while amounts instead sum hours 4, 5 and 6. steps × hoursPerStep must stay within
            // kMaxHours.
            double value = weather.v[s][i * hoursPerStep];
            if (amount && hoursPerStep > 1) {
                value = 0;
                for (int h = (i - 1) * hoursPerStep + 1; h <= i * hoursPerStep; ++h)
                    value += weather.v[s][h];
            }
            // AllMarkers keeps the layout and replaces every value with kNoValue.
            out.value(broken == Broken::AllMarkers ? kNoValue : value, info.decimals);
            if (quoted)
                out.put('"');
        }
        if (broken == Broken::MillionSteps && s == AirT) {
            // The rest of the long series follows the smooth part of the temperature.
            for (int i = kSteps + 1; i <= kMillionSteps; ++i) {
                out.put(',');
                out.value(climate.background(i), 1);
            }
        }
        out.put(beforeUnit);
        out.put(info.unit);
        out.put(beforeGrid);
        // GFS writes its own grid name; the other models switch from "P5" to "p5" at
        // kFirstLowerGrid.
        if (gfs)
            out.put("gfs025");
        else
            out.put(s < kFirstLowerGrid ? "P5" : "p5", 2);
        out.put(afterGrid);
    }
    out.put("},\"fstart\":\"");
    out.put(fstart);
    out.put("\"}");
    if (broken == Broken::Array)
        return '[' + out.take() + ']';
    return out.take();
}

QByteArray htmlPage()
{
    return QByteArrayLiteral("<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title></head>\n"
                             "<body><h1>Bad Gateway</h1><p>The model data service is not answering. "
                             "Please try again later.</p></body></html>\n");
}

QByteArray huge(const QByteArray &body)
{
    // Pads body to exactly kHugeBytes, and a body already that long is returned as it is. An
    // object or array of more than two bytes gets zeros inserted before its last byte: {"a":1}
    // becomes {"a":1,"padding":[0,0,...]} and [1] becomes [1,0,0,...]. Anything else, "{}" and
    // "[]" included (a comma right after the opening bracket would not parse), is copied and
    // followed by spaces.
    if (body.size() >= kHugeBytes)
        return body;
    const bool object = body.endsWith('}') && body.size() > 2;
    const bool array = body.endsWith(']') && body.size() > 2;
    QByteArray out(kHugeBytes, ' ');
    if (!object && !array) {
        std::memcpy(out.data(), body.constData(), size_t(body.size()));
        return out;
    }
    // {...,"padding":[0,0,...]} or [...,0,0,...], a space making up an odd byte.
    const QByteArray open = object ? QByteArrayLiteral(",\"padding\":[0") : QByteArrayLiteral(",0");
    const QByteArray closing = object ? QByteArrayLiteral("]}") : QByteArrayLiteral("]");
    char *p = out.data();
    std::memcpy(p, body.constData(), size_t(body.size() - 1));
    p += body.size() - 1;
    std::memcpy(p, open.constData(), size_t(open.size()));
    p += open.size();
    char *const end = out.data() + kHugeBytes - closing.size();
    // Writes ",0" while at least two bytes remain before the closing; an odd leftover byte stays
    // the space from the fill.
    for (; end - p >= 2; p += 2) {
        p[0] = ',';
        p[1] = '0';
    }
    std::memcpy(end, closing.constData(), size_t(closing.size()));
    return out;
}

QByteArray garbage()
{
    // 4096 bytes from the splitmix64 sequence with a fixed seed, so every call gives the same
    // bytes, with the first three bytes then set to fixed values.
    QByteArray out(4096, Qt::Uninitialized);
    quint64 state = 0x5EED;
    for (qsizetype i = 0; i < out.size(); ++i) {
        state += 0x9E3779B97F4A7C15ULL;
        out[i] = char(mix64(state) & 0xFF);
    }
    out[0] = char(0x1F);
    out[1] = char(0x8B);
    out[2] = char(0x08);
    return out;
}

} // namespace ModelAnswer
