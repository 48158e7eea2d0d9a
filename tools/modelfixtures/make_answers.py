#!/usr/bin/env python3
"""Writes the longer series answers the tests and the chart bench read:

    tests/data/model/um4_120-answer.json   120 hourly steps of the 4 km model, every series the app reads
    tests/data/model/gfs-answer.json       80 steps of 3 hours (10 days) of the global model: no cloud-base
                                           series at all, and visibility, fog, flashes and the very low
                                           cloud sent as null

They have the shape of the service's answer (and of um4_60-answer.json): {"data": {<series>: {"data": [...],
"first_timestamp", "interval", "unit", "point", "fstart"}}, "fstart"}. The weather is made up but plausible
for Kaliningrad from 31 October 2026, 12 UTC: a mild start, a front with rain and a thunderstorm, colder air
with sleet and snow, a high, then a second low; a diurnal cycle throughout. A gap inside a series is null, a
cloud base where there is no cloud the service's no-value marker. Deterministic: run it again and the files
do not change.

    python3 tools/modelfixtures/make_answers.py [output folder]
"""
import json
import math
import os
import sys

RUN = 1793448000  # 2026-10-31T12:00:00Z
FSTART = "2026-10-31T12:00:00Z"
NO_VALUE = -327276480


def bump(h, centre, width, height):
    """A smooth episode: height at centre, fading out width hours either side."""
    d = abs(h - centre)
    return height * 0.5 * (1 + math.cos(math.pi * d / width)) if d < width else 0.0


def weather(h):
    """Every quantity at h hours after the run, in the API's units."""
    local = (h + 12 + 2) % 24  # the run starts at 14:00 local
    diurnal = math.sin(2 * math.pi * (local - 9) / 24)  # warmest in mid-afternoon
    # The synoptic course: mild, a front at ~40 h, cold air from ~70 h, a high ~100-170 h, a low at ~200 h.
    trend = 8.5 - 7.5 / (1 + math.exp(-(h - 60) / 10)) - 3.5 * bump(h, 140, 40, 1) + 4.0 * bump(h, 205, 35, 1)
    amplitude = 2.2 + 1.8 * bump(h, 140, 45, 1)  # clear nights in the high
    t = trend + amplitude * diurnal
    rain = bump(h, 38, 10, 2.4) + bump(h, 47, 4, 1.1) + bump(h, 200, 14, 1.6) + bump(h, 214, 6, 0.9)
    sleet = bump(h, 66, 6, 0.8)
    snow = bump(h, 80, 9, 1.0) + bump(h, 226, 7, 0.5)
    amount = rain + sleet + snow
    kind = 0
    if amount > 0.02:
        kind = 2 if snow >= max(rain, sleet) else 3 if sleet >= rain else 1
    low = min(1.0, 0.1 + 0.85 * min(1.0, amount * 2.0) + 0.55 * bump(h, 30, 18, 1) + 0.5 * bump(h, 195, 30, 1)
              - 0.1 * bump(h, 140, 40, 1))
    low = max(0.0, low)
    medium = max(0.0, min(1.0, 0.25 + 0.6 * bump(h, 35, 20, 1) + 0.5 * bump(h, 205, 25, 1)
                          + 0.25 * math.sin(h / 7.0) - 0.3 * bump(h, 140, 40, 1)))
    high = max(0.0, min(1.0, 0.5 + 0.4 * math.sin(h / 11.0 + 1) - 0.4 * bump(h, 140, 40, 1)))
    fog = 0.7 * bump(h, 118, 4, 1) + 0.5 * bump(h, 165, 3, 1)
    total = 1 - (1 - low) * (1 - medium) * (1 - high)
    wind = 3.0 + 6.5 * bump(h, 42, 22, 1) + 4.5 * bump(h, 205, 25, 1) + 0.8 * diurnal + 1.5 * bump(h, 75, 12, 1)
    wind = max(0.3, wind)
    gust = wind * 1.5 + 1.0 + 3.0 * min(1.0, rain)
    direction = (150 + 1.6 * h) % 360 if h < 120 else (342 - 1.2 * (h - 120)) % 360
    pressure = 101600 - 1800 * bump(h, 40, 30, 1) + 1400 * bump(h, 140, 50, 1) - 2200 * bump(h, 205, 35, 1)
    storm = 1 if 37 <= h <= 40 else 0
    flash = 0.5 if 38 <= h <= 39 else 0
    humidity = max(30.0, min(100.0, 82 - 10 * diurnal + 14 * min(1.0, amount) + 8 * fog))
    dew = t - (100 - humidity) / 5.0
    chill = t - 0.6 * wind if t < 10 else t
    base = 0.3 + 1.1 * (1 - min(1.0, amount)) + 0.3 * diurnal + 0.6 * bump(h, 140, 40, 1)
    if fog > 0.05:
        visibility = 400 + 4000 * (0.7 - fog)
    elif amount > 0.05:
        visibility = 9000 - 5000 * min(1.0, amount) - 2500 * (kind == 2)
    else:
        visibility = 24000 + 6000 * diurnal
    probability = max(0.0, min(100.0, 6 + 90 * min(1.0, amount * 1.6)))
    return {
        "airtmp_point": t,
        "airtmp_min": t - 0.4 - 0.3 * abs(diurnal),
        "airtmp_max": t + 0.4 + 0.3 * abs(diurnal),
        "grdtmp_min": t - 1.5,
        "grdtmp_max": t + 0.6,
        "dwptmp_point": dew,
        "wchill_point": chill,
        "wchill_min": chill - 0.6,
        "wchill_max": chill + 0.6,
        "pcpttl_aver": amount,
        "pcpttl_max": amount * 1.7 + 0.1 if amount > 0.02 else 0.0,
        "pcpttlprob_point": probability,
        "pcpttl_type_max": kind,
        "storm_max": storm,
        "flash_max": flash,
        "realhum_aver": humidity,
        "slpres_point": pressure,
        "trpres_point": pressure - 260,
        "wind10_sd_true_prev_point": wind,
        "wind_gust_max": gust,
        "wind10_dr_deg_true_prev_point": direction,
        "cldbse01": base if total >= 0.01 else NO_VALUE,
        "cldbse25": base + 0.2 if total >= 0.25 else NO_VALUE,
        "cldbse45": base + 0.4 if total >= 0.45 else NO_VALUE,
        "cldbse65": base + 0.65 if total >= 0.65 else NO_VALUE,
        "cldbse79": base + 0.9 if total >= 0.79 else NO_VALUE,
        "cldtop": base + 1.5 + 3 * medium if total >= 0.01 else NO_VALUE,
        "visibl_min": visibility,
        "cldvlow_aver": fog,
        "cldlow_aver": low,
        "cldmed_aver": medium,
        "cldhigh_aver": high,
        "cldtot_aver": total,
        "fog_max": fog,
    }


UNITS = {
    "airtmp_point": "C", "airtmp_min": "C", "airtmp_max": "C", "grdtmp_min": "C", "grdtmp_max": "C",
    "dwptmp_point": "C", "wchill_point": "C", "wchill_min": "C", "wchill_max": "C",
    "pcpttl_aver": "mm/h", "pcpttl_max": "mm/h", "pcpttlprob_point": "%", "pcpttl_type_max": "",
    "storm_max": "", "flash_max": "", "realhum_aver": "%", "slpres_point": "Pa", "trpres_point": "Pa",
    "wind10_sd_true_prev_point": "m/s", "wind_gust_max": "m/s", "wind10_dr_deg_true_prev_point": "deg",
    "cldbse01": "km", "cldbse25": "km", "cldbse45": "km", "cldbse65": "km", "cldbse79": "km", "cldtop": "km",
    "visibl_min": "m", "cldvlow_aver": "%", "cldlow_aver": "%", "cldmed_aver": "%", "cldhigh_aver": "%",
    "cldtot_aver": "%", "fog_max": "%",
}


def rounded(name, value):
    if value is None or value == NO_VALUE:
        return value
    if name in ("pcpttl_type_max", "storm_max"):
        return int(value)
    if name.startswith("cld") and not name.startswith("cldbse") and name != "cldtop" or name == "fog_max":
        return round(value, 3)
    if name in ("cldbse01", "cldbse25", "cldbse45", "cldbse65", "cldbse79", "cldtop", "pcpttl_aver",
                "pcpttl_max", "flash_max"):
        return round(value, 2)
    return round(value, 1)


def answer(model, steps, interval, point, left_out=(), null=(), gaps=None):
    """The answer of one model: `left_out` series are not in it, `null` ones are sent as null, and `gaps`
    maps a series to the steps whose value is null."""
    gaps = gaps or {}
    hours = interval / 3600
    values = [weather(i * hours) for i in range(steps)]
    data = {}
    for name in UNITS:
        if name in left_out:
            continue
        if name in null:
            data[name] = None
            continue
        series = []
        for i, v in enumerate(values):
            x = v[name]
            # Amounts per interval: the hourly rate times the hours of a step.
            if name in ("pcpttl_aver", "pcpttl_max") and x != NO_VALUE:
                x *= hours
            series.append(None if i in gaps.get(name, ()) else rounded(name, x))
        unit = UNITS[name]
        if name in ("pcpttl_aver", "pcpttl_max") and hours != 1:
            unit = "mm/%dh" % hours
        data[name] = {"data": series, "first_timestamp": str(RUN), "interval": interval, "unit": unit,
                      "point": dict(point, model=model), "fstart": FSTART}
    return {"data": data, "fstart": FSTART}


def write(path, document):
    # One series a line, as the 60-hour answer is written.
    lines = []
    for name, series in document["data"].items():
        lines.append("  %s: %s" % (json.dumps(name), json.dumps(series, ensure_ascii=False)))
    text = '{"data": {\n' + ",\n".join(lines) + '\n}, "fstart": %s}\n' % json.dumps(document["fstart"])
    json.loads(text)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    print(os.path.normpath(path))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "tests",
                                                             "data", "model")
    um_point = {"lat": "54.7066", "lon": "20.5113", "grid": "P5", "row": "339", "col": "241"}
    write(os.path.join(out, "um4_120-answer.json"),
          answer("um4_120", 120, 3600, um_point, gaps={"realhum_aver": {57}, "slpres_point": {88, 89}}))
    gfs_point = {"lat": "54.7500", "lon": "20.5000", "grid": "G25", "row": "141", "col": "82"}
    cloud_bases = ("cldbse01", "cldbse25", "cldbse45", "cldbse65", "cldbse79", "cldtop")
    write(os.path.join(out, "gfs-answer.json"),
          answer("gfs", 80, 10800, gfs_point, left_out=cloud_bases + ("trpres_point",),
                 null=("visibl_min", "fog_max", "flash_max", "cldvlow_aver"),
                 gaps={"realhum_aver": {33}, "wind_gust_max": {50, 51}}))


if __name__ == "__main__":
    main()
