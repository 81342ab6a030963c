"""Models and recordings for tests, fetched or derived once into the cache.

Each module of this package has a `prepare()` that makes its assets; `python -m assets` calls all.
"""
