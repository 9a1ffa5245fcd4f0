# Sphinx configuration of the Python reference (the target `docs`, docs/CMakeLists.txt). It
# documents the module as built: PYTHONPATH names build/<preset>/python. Docstrings are
# numpy-style (Parameters, Returns, Raises, Examples), read by napoleon; every warning fails the
# build (sphinx-build -W).
import os

import qzcoordinates

project = "qzcoordinates"
author = "libQZCoordinates developers"
copyright = "libQZCoordinates developers"
release = version = os.environ.get("QZC_VERSION", qzcoordinates.__version__)

extensions = ["sphinx.ext.autodoc", "sphinx.ext.autosummary", "sphinx.ext.napoleon"]
napoleon_google_docstring = False
napoleon_numpy_docstring = True
napoleon_use_rtype = False
napoleon_use_ivar = True
autosummary_generate = False  # the tables link to the entries of the pages, no stub files
autodoc_default_options = {"undoc-members": False}
autodoc_member_order = "bysource"
autodoc_docstring_signature = True  # the compiled functions' docstrings open with their call
add_module_names = False
toc_object_entries = False  # the sidebar lists the areas, not every entry

html_theme = "alabaster"
html_theme_options = {"page_width": "1150px", "sidebar_width": "250px", "fixed_sidebar": True}
html_sidebars = {"**": ["localtoc.html", "searchbox.html"]}  # the areas beside the text
html_static_path = ["_static"]
html_css_files = ["reference.css"]
html_title = f"qzcoordinates {release}"
html_show_sourcelink = False
html_copy_source = False
html_last_updated_fmt = None
exclude_patterns = []
templates_path = []


def _module_overview_as_text(app, what, name, obj, options, lines):
    """The package docstring is plain text laid out for help() (its table of units is read by
    the tests as it stands): shown as it is, in a literal block."""
    if what == "module" and name == "qzcoordinates":
        lines[:] = ["::", ""] + ["    " + line for line in lines]


def setup(app):
    app.connect("autodoc-process-docstring", _module_overview_as_text, priority=100)
