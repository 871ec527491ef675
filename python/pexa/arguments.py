"""Checks of what a caller passes in, each failure a pexa.Error that names the argument."""

import math
import numbers
import os
import re

import numpy as np

from ._core import Error


def frozen(values, dtype=float):
    """A read-only copy of values as an array: a view of bytes, which no one can make
    writable again (an array that owns its memory can be, with setflags)."""
    a = np.ascontiguousarray(values, dtype=dtype)
    if a.dtype.hasobject:  # no bytes to view: a copy that says it is read-only
        a = a.copy()
        a.setflags(write=False)
        return a
    return np.frombuffer(a.tobytes(), dtype=a.dtype).reshape(a.shape)


# The numbers of operations, parameters and states are C ints in the library.
INT_MAX = 2**31 - 1


def folder_path(name, value):
    """value as the path of a folder (text or a path object)."""
    if isinstance(value, (str, os.PathLike)) and not isinstance(value, bytes):
        return value
    raise Error(f"{name}: needs the path of a folder, not {value!r}")


def whole_number(name, value):
    """value as an int; bools, fractions and numbers beyond a C int are refused."""
    if isinstance(value, numbers.Integral) and not isinstance(value, (bool, np.bool_)):
        if -INT_MAX - 1 <= value <= INT_MAX:
            return int(value)
        raise Error(f"{name}: {value} is beyond the whole numbers the files hold "
                    f"(at most {INT_MAX} in size)")
    raise Error(f"{name}: needs a whole number, not {value!r}")


def real_number(name, value, finite=False):
    """value as a float; text, bools and complex numbers are refused."""
    if isinstance(value, numbers.Real) and not isinstance(value, (bool, np.bool_)):
        value = float(value)
        if finite and not math.isfinite(value):
            raise Error(f"{name}: needs a finite number, not {value!r}")
        return value
    raise Error(f"{name}: needs a number, not {value!r}")


def positive_number(name, value, unit=None):
    """value, a finite number above 0 (`unit`: what it counts, e.g. "hours", for the
    message); bools are refused."""
    if isinstance(value, bool) or not isinstance(value, (int, float, np.number)) \
            or not math.isfinite(value) or value <= 0:
        what = f"a positive number of {unit}" if unit else "a positive number"
        raise Error(f"{name}: needs {what}, not {value!r}")
    return value


def _rows_of_equal_length(name, rows):
    """A list of rows whose lengths differ, reported by the first row that breaks ranks."""
    width = None
    for i, row in enumerate(rows, 1):
        try:
            n = len(row)
        except TypeError:
            raise Error(f"{name}: row {i} is not a row of numbers: {row!r}") from None
        if width is None:
            width = n
        elif n != width:
            raise Error(f"{name}: row {i} holds {n} numbers where the rows before it hold "
                        f"{width}")


def array(name, values, ndim, columns=None):
    """values as a read-only float array of ndim dimensions (a copy).

    Integer and float arrays and (nested) lists of numbers are taken; anything else, or
    another number of dimensions, or of columns when columns is given, is refused.
    """
    if ndim == 2 and isinstance(values, (list, tuple)):
        _rows_of_equal_length(name, values)
    a = np.asarray(values)
    if a.dtype.kind not in "iuf":
        raise Error(f"{name}: needs real numbers, not values of type {a.dtype}")
    if ndim == 2 and a.ndim == 1 and a.size == 0:
        a = a.reshape(0, 0 if columns is None else columns)
    if a.ndim != ndim:
        shape = "one value after the other" if ndim == 1 else "rows of numbers"
        raise Error(f"{name}: needs {shape} ({ndim} dimension{'s' if ndim > 1 else ''}), "
                    f"not an array of shape {a.shape}")
    if columns is not None and a.shape[1] != columns:
        raise Error(f"{name}: needs {columns} numbers a row, not {a.shape[1]}")
    return frozen(a)


def light_table(name, values):
    """values as a light schedule: a read-only array of rows (time, light value(s)) whose
    times are finite and never decrease and whose light values are finite, as the library
    and the readers of LD.txt take it; else pexa.Error naming `name` and the row."""
    a = array(name, values, 2)
    if a.shape[0] and a.shape[1] < 2:
        raise Error(f"{name}: needs rows of a time and a light value or more, not "
                    f"{a.shape[1]} number(s) a row")
    if a.size:
        times = a[:, 0]
        bad = ~np.isfinite(times)
        if bad.any():
            i = int(np.argmax(bad))
            raise Error(f"{name}: row {i + 1}: its time, {times[i]!r}, is not a finite number "
                        f"of hours")
        back = times[1:] < times[:-1]
        if back.any():
            i = int(np.argmax(back)) + 1
            raise Error(f"{name}: row {i + 1}: its time {times[i]:.17g} comes before "
                        f"{times[i - 1]:.17g}, the time of the row above it; the times of a "
                        f"light schedule must not decrease")
        bad = ~np.isfinite(a[:, 1:])
        if bad.any():
            i, j = (int(k) for k in np.argwhere(bad)[0])
            raise Error(f"{name}: row {i + 1}: light value {j + 1}, {a[i, j + 1]!r}, is not a "
                        f"finite number")
    return a


def changed_vector(name, what, vector, changes):
    """vector with changes applied: a dict {number: value} (numbers from 1) or a whole new
    vector."""
    if isinstance(changes, dict):
        out = np.array(vector, dtype=float)
        for key, value in changes.items():
            k = whole_number(f"{name}: {what} number", key)
            if not 1 <= k <= len(out):
                raise Error(f"{name}: {what} number {k} is outside 1 ... {len(out)} "
                            f"(the vector holds {len(out)} values)")
            out[k - 1] = real_number(f"{name}[{k}]", value)
        return frozen(out)
    return array(name, changes, 1)


def read_only(state):
    """A pickled object's state with its arrays read-only again."""
    return {key: frozen(value, value.dtype) if isinstance(value, np.ndarray) else value
            for key, value in state.items()}


# The input files that the library's messages name (they are the command line's), and the
# argument of the Python door that carries the same input.
_FILE_ARGUMENTS = {
    "Settings.txt": "settings", "Params.txt": "params", "States.txt": "states",
    "LD.txt": "light", "Temp.txt": "temperature", "Time.txt": "seed times",
    "Data.txt": "seed rows", "ParamVals.txt": "the results' params",
    "the parameter perturbation file": "param_perturbations",
    "the operations file": "operations",
}
_FILES = "|".join(re.escape(f) for f in _FILE_ARGUMENTS)
_FILE_LINE = re.compile(rf"\b({_FILES}) line (\d+)")
_FILE = re.compile(rf"\b({_FILES})\b")


def in_arguments(message):
    """A library message about inputs in memory, with each input file it names replaced by
    the argument that carries that input ("LD.txt line 3" -> "light row 3")."""
    message = _FILE_LINE.sub(lambda m: f"{_FILE_ARGUMENTS[m.group(1)]} row {m.group(2)}",
                             message)
    return _FILE.sub(lambda m: _FILE_ARGUMENTS[m.group(1)], message)


def library_call(function, *args, **kwargs):
    """function(*args, **kwargs), a library call on inputs in memory: its error a pexa.Error
    that names the arguments instead of the command line's files. Every door of the package
    calls the library on a caller's inputs through here."""
    try:
        return function(*args, **kwargs)
    except Error as e:
        raise Error(in_arguments(str(e))) from None
