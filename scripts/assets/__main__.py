import importlib
import pkgutil

import assets

for found in pkgutil.iter_modules(assets.__path__):
    if found.name not in ("__main__", "cache"):
        importlib.import_module(f"assets.{found.name}").prepare()
