"""Plain Python functions over the compiled ones, with the call their docstring opens with as
their signature: inspect.signature and help() show the arguments, and a call with an unknown
keyword or a missing argument gets Python's own message ("icrs2gal() missing 1 required
positional argument: 'dec_deg'") instead of pybind11's list of every overload it tried."""

import ast as _ast
import inspect as _inspect
import os as _os
import sys as _sys
import warnings as _warnings

# The keyword names of the first releases, by function, each the name it has now (the unit in
# the name, as the newer functions have it): still taken, with a DeprecationWarning naming the
# new one, until the release after next. Positional calls never changed.
_SITE = {"lat": "lat_deg", "lon": "lon_deg"}
_JD = {"jdDays": "jd_days", "jdBase": "jd_base_days"}
_RA_HOURS = {"ra": "ra_hours", "dec": "dec_deg"}
_AZEL = {"az": "az_deg", "el": "el_deg"}
_GALACTIC = {"l": "gal_l_deg", "b": "gal_b_deg"}
_SUPERGALACTIC = {"sgl": "sgl_deg", "sgb": "sgb_deg"}
_ECLIPTIC = {"lambda_": "lambda_deg", "beta": "beta_deg"}
_UTM = {"northing": "northing_m", "easting": "easting_m"}
_ANGLES_RAD = {"theta": "theta_rad", "phi": "phi_rad"}
_FIELD = {"zenith_cut": "zenith_max_deg", "site_lat": "latitude_deg"}
RENAMED = {
    "LLtoUTM": _SITE, "UTMtoLL": _UTM, "ne2xy": _UTM, "xy2ne": {"dx": "dx_m", "dy": "dy_m"},
    "jd2date": {"jd": "jd_days"}, "ct2lst": {"lon": "lon_deg", **_JD},
    "radec2azel": {**_SITE, **_RA_HOURS, **_JD}, "azel2radec": {**_SITE, **_AZEL, **_JD},
    "radec2gal": _RA_HOURS, "radec2ecl": _RA_HOURS, "gal2radec": _GALACTIC,
    "gal2ecl": _GALACTIC, "ecl2radec": _ECLIPTIC, "ecl2gal": _ECLIPTIC,
    "quarn2radec": _ANGLES_RAD, "quarn2gal": _ANGLES_RAD,
    "azel2icrs": {**_SITE, **_AZEL}, "icrs2azel": _SITE, "azel2quarn": _AZEL,
    "gal2icrs": _GALACTIC, "gal2supergal": _GALACTIC,
    "supergal2icrs": _SUPERGALACTIC, "supergal2gal": _SUPERGALACTIC,
    "skymap": {"l": "lon_deg", "b": "lat_deg", **_FIELD}, "field_of_view_dec": _FIELD,
}


_PACKAGE = _os.path.dirname(_os.path.abspath(__file__)) + _os.sep


def renamed(old, new, what):
    """The DeprecationWarning of a name of the first releases, at the caller's line: past the
    package's own frames, as the compiled functions' warnings are."""
    level, frame = 1, _sys._getframe(1)
    while frame is not None and frame.f_code.co_filename.startswith(_PACKAGE):
        level, frame = level + 1, frame.f_back
    _warnings.warn(f"the {what} {old!r} is now {new!r}; {old!r} is read until the release "
                   f"after next", DeprecationWarning, stacklevel=level + 1)


def _rename(name, given, old):
    """The arguments given by name, the old keywords among `old` put under their new names (a
    warning each); those that are no old name are left for the function to refuse."""
    names = RENAMED[name]
    for key in list(old):
        new = names.get(key)
        if new is None:
            continue
        if new in given:
            raise TypeError(f"{name}() got both {new!r} and {key!r}, its old name: give {new!r} "
                            f"alone")
        renamed(key, new, f"{name}() keyword")
        given[new] = old.pop(key)
    given.update(old)
    return given


def taking_old_names(function):
    """A Python function of the module that also takes its old keyword names (RENAMED)."""
    import functools
    name = function.__name__

    old_names = RENAMED[name].keys()

    @functools.wraps(function)
    def call(*args, **kwargs):
        if not old_names & kwargs.keys():
            return function(*args, **kwargs)
        old = {k: kwargs.pop(k) for k in old_names & kwargs.keys()}
        return function(*args, **_rename(name, kwargs, old))

    return call


def _parameters(core):
    """The parameter list of the call that opens `core`'s docstring, as Python source."""
    head = (core.__doc__ or "").split("\n", 1)[0]
    name = core.__name__
    if not head.startswith(name + "(") or ") ->" not in head:
        raise ValueError(f"{name}: its docstring does not open with its call")
    return head[len(name) + 1:head.rindex(") ->")]


def signature(core, extra=""):
    """The inspect.Signature of the call `core`'s docstring opens with (plus `extra`, more
    keyword parameters as source, e.g. "as_frame=False")."""
    source = ", ".join(p for p in (_parameters(core), extra) if p)
    tree = _ast.parse(f"def f({source}): pass").body[0].args
    kind = _inspect.Parameter
    params = []
    positional = tree.posonlyargs + tree.args
    defaults = [None] * (len(positional) - len(tree.defaults)) + tree.defaults
    for arg, default in zip(positional, defaults):
        params.append(kind(arg.arg, kind.POSITIONAL_OR_KEYWORD,
                           default=kind.empty if default is None else _ast.literal_eval(default)))
    for arg, default in zip(tree.kwonlyargs, tree.kw_defaults):
        params.append(kind(arg.arg, kind.KEYWORD_ONLY,
                           default=kind.empty if default is None else _ast.literal_eval(default)))
    return _inspect.Signature(params)


def _compiled(source, name, namespace):
    # Compiled as a part of this file, so that the warnings the compiled functions issue name
    # the caller's line, past the package's own frames (leap.cpp, CallerStackLevel).
    exec(compile(source, __file__, "exec"), namespace)
    return namespace[name]


def plain(core, module):
    """A Python function of the same name, docstring and signature that calls `core`, the
    compiled function, with its arguments as given (by position, keyword-only ones by name);
    one of RENAMED also takes its old keyword names."""
    name = core.__name__
    sig = signature(core)
    call = []
    for p in sig.parameters.values():
        call.append(p.name if p.kind is p.POSITIONAL_OR_KEYWORD else f"{p.name}={p.name}")
    call = ", ".join(call)
    # Defaults are the docstring's literals, which are the compiled function's own.
    source = f"def {name}({_parameters(core)}):\n    return _core_function({call})\n"
    function = _compiled(source, name, {"_core_function": core})
    if name in RENAMED:
        function = _also_old(function, sig, call, core)
    function.__doc__ = core.__doc__
    function.__module__ = module
    function.__signature__ = sig
    return function


def _also_old(strict, sig, call, core):
    """`strict` (the signature's own function) taking the old keywords too. A call by the new
    names pays a few identity tests: every parameter without a default defaults to a marker,
    old keywords land in **old, and either sends the call the slow way, which renames (with a
    warning) and calls `strict`, whose own TypeError names a missing or unknown argument or
    too many positional ones."""
    name = strict.__name__
    new_names = set(RENAMED[name].values())
    heads, names, defaults = [], [], []
    for p in sig.parameters.values():
        names.append(p.name)
        if p.kind is p.KEYWORD_ONLY and "*more" not in heads:
            heads.append("*more")
        # A renamed parameter with a default takes the marker too, so that its old name given
        # beside it is told from its default; the fast way puts the default in.
        if p.default is not p.empty and p.name in new_names:
            defaults.append(f"    if {p.name} is _ABSENT:\n        {p.name} = {p.default!r}\n")
        default = repr(p.default) if p.default is not p.empty and p.name not in new_names \
            else "_ABSENT"
        heads.append(f"{p.name}={default}")
    if "*more" not in heads:
        heads.append("*more")
    required = [p.name for p in sig.parameters.values() if p.default is p.empty]
    test = " or ".join(["more", "old"] + [f"{n} is _ABSENT" for n in required])
    given = ", ".join(f"{n!r}: {n}" for n in names)
    source = (f"def {name}({', '.join(heads)}, **old):\n"
              f"    if {test}:\n"
              f"        return _slow({{{given}}}, more, old)\n"
              + "".join(defaults) +
              f"    return _core_function({call})\n")
    absent = object()

    positional = [p.name for p in sig.parameters.values() if p.kind is p.POSITIONAL_OR_KEYWORD]

    def slow(given, more, old):
        given = {k: v for k, v in given.items() if v is not absent}
        if more:  # every positional parameter given by position, and more: strict says so
            return strict(*[given.pop(n) for n in positional], *more, **_rename(name, given, old))
        return strict(**_rename(name, given, old))

    return _compiled(source, name, {"_core_function": core, "_ABSENT": absent, "_slow": slow})
