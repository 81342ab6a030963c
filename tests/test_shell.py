import json

import pytest

from support.waiting import wait_until

SETTINGS_FILES = """region.json active-model cloud-keys.json cloud-custom-models.json
cloud-custom-endpoints.json download-settings.json custom-models/registry.json embed-model
search-mode""".split()


def test_old_data_and_profile_move_once_when_two_programs_start_together(home):
    old = home.data.with_name("com.dorsk.desktop")
    old_profile = home.data.parent / "WebKit/com.dorsk.desktop"
    for folder in [old, old_profile]:
        folder.mkdir(parents=True)
    (old / "active-model").write_text("whisper-tiny")
    (old_profile / "storage").write_text("the page's own")
    for app in [home.start(), home.start()]:
        assert app.call("identity_migration_notice") is None
        assert app.call("storage_paths")["data"] == str(home.data)
    assert (home.data / "active-model").read_text() == "whisper-tiny"
    assert (
        home.data.parent / "WebKit/com.tallowick.desktop/storage"
    ).read_text() == "the page's own"
    assert not old.exists() and not old_profile.exists()
    marker = json.loads((home.data / "identifier-migration.json").read_text())
    assert (marker["from"], marker["webview"]) == ("com.dorsk.desktop", "done")


def test_data_locations_are_revealed(home, opener):
    app = home.start()
    app.call("reveal_data_location", location="models")
    assert opener.opened(1) == [app.call("storage_paths")["models"]]
    assert "unknown variant `/etc`" in app.error("reveal_data_location", location="/etc")
    assert app.error("open_privacy_settings", pane="Screen") == "unknown settings pane: Screen"


def test_a_restart_starts_the_program_anew(home):
    app = home.start()
    app.call("restart_app")
    wait_until(lambda: (home.logs / "tallowick.log").read_text().count("логи пишутся") == 2)
    assert app.call("frontend_ready") is None


def settings_in_force(app):
    queries = """auth_regions list_models list_cloud_providers get_download_settings embedding_model
    search_mode dictation_status""".split()
    return [app.call(query) for query in queries]


@pytest.mark.parametrize("garbage", [b"", b"\xff\xfe\0", b'[{"id": 1}] trailing', b"../.."])
def test_a_garbled_settings_file_means_its_default_and_stays(home, keyring, garbage):
    defaults = settings_in_force(home.start())
    files = [home.write(name, "") for name in SETTINGS_FILES]
    for file in files:
        file.write_bytes(garbage)

    app = home.start()
    assert settings_in_force(app) == defaults
    app.quit()
    assert [file.read_bytes() for file in files] == [garbage] * len(files)


def test_a_library_that_is_no_database_stops_the_start_and_stays(home):
    library = home.write("library.db", "minutes of the meeting, " * 100)
    done = home.run("--headless")
    assert done.returncode == 1
    assert "Failed to setup app: library database error" in done.stderr
    assert library.read_text().startswith("minutes")
