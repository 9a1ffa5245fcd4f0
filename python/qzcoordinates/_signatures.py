"""Plain Python functions over the compiled ones, with the call their docstring opens with as
their signature: inspect.signature and help() show the arguments, and a call with an unknown
keyword or a missing argument gets Python's own message ("icrs2gal() missing 1 required
positional argument: 'dec_deg'") instead of pybind11's list of every overload it tried."""

import ast as _ast
import inspect as _inspect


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


def plain(core, module):
    """A Python function of the same name, docstring and signature that calls `core`, the
    compiled function, with its arguments as given (by position, keyword-only ones by name)."""
    name = core.__name__
    sig = signature(core)
    call = []
    for p in sig.parameters.values():
        call.append(p.name if p.kind is p.POSITIONAL_OR_KEYWORD else f"{p.name}={p.name}")
    # Defaults are the docstring's literals, which are the compiled function's own.
    source = f"def {name}({_parameters(core)}):\n    return _core_function({', '.join(call)})\n"
    namespace = {"_core_function": core}
    # Compiled as a part of this file, so that the warnings the compiled functions issue name
    # the caller's line, past the package's own frames (leap.cpp, CallerStackLevel).
    exec(compile(source, __file__, "exec"), namespace)
    function = namespace[name]
    function.__doc__ = core.__doc__
    function.__module__ = module
    return function
