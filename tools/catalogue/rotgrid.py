"""The forecast service's grid: a rotated latitude/longitude grid.

The model runs on a grid whose north pole is moved to 38.0 N, 160.721 W, which puts the
rotated equator and prime meridian through the middle of the forecast area (52 N, 19.279 E).
A cell is 0.036 degrees of rotated latitude and longitude; rows count down from the rotated
latitude 14.835, columns count up from the rotated longitude -7.922.
"""

import math

POLE_LAT = 38.0
POLE_LON = -160.721

TOP_ROTATED_LAT = 14.835
LEFT_ROTATED_LON = -7.922
CELL_SIZE = 0.036

# Cells outside this band belong to the model's boundary zone: the service publishes no
# meteogram for them.
ROW_MIN, ROW_MAX = 17, 598
COL_MIN, COL_MAX = 17, 430


def rotate(lat, lon):
    """Geographic (lat, lon) in degrees -> (rotated lat, rotated lon) in degrees.

    The rotated frame's origin meridian is the pole's meridian plus 180 degrees; the frame
    is then tilted about the east-west axis by 90 - POLE_LAT degrees.
    """
    phi = math.radians(lat)
    lam = math.radians(lon - POLE_LON - 180.0)
    pole = math.radians(POLE_LAT)
    sin_rlat = math.sin(phi) * math.sin(pole) - math.cos(phi) * math.cos(pole) * math.cos(lam)
    rlat = math.asin(max(-1.0, min(1.0, sin_rlat)))
    rlon = math.atan2(math.cos(phi) * math.sin(lam),
                      math.sin(phi) * math.cos(pole) + math.cos(phi) * math.sin(pole) * math.cos(lam))
    return math.degrees(rlat), math.degrees(rlon)


def fractional_cell(lat, lon):
    """(row, col) of a geographic point as real numbers (cell centres are whole numbers)."""
    rlat, rlon = rotate(lat, lon)
    return (TOP_ROTATED_LAT - rlat) / CELL_SIZE, (rlon - LEFT_ROTATED_LON) / CELL_SIZE


def _round_half_up(x):
    # Python's round() goes to the even neighbour on .5; the grid wants the nearest cell with
    # ties going up, the same way on both sides of zero.
    return math.floor(x + 0.5)


def cell(lat, lon):
    """(row, col) of the grid cell nearest to a geographic point."""
    row, col = fractional_cell(lat, lon)
    return _round_half_up(row), _round_half_up(col)


def in_valid_area(row, col):
    """True when the service publishes a meteogram for the cell."""
    return ROW_MIN <= row <= ROW_MAX and COL_MIN <= col <= COL_MAX
