from support.waiting import wait_until

SETTINGS_FILES = """region.json active-model cloud-keys.json cloud-custom-models.json
cloud-custom-endpoints.json download-settings.json custom-models/registry.json embed-model
search-mode""".split()


def test_old_data_moves_once_when_two_programs_start_together(home):
    old = home.data.with_name("com.dorsk.desktop")
    old.mkdir(parents=True)
    (old / "active-model").write_text("whisper-tiny")
    for app in [home.start(), home.start()]:
        assert app.call("identity_migration_notice") is None
        assert app.call("storage_paths")["data"] == str(home.data)
    assert (home.data / "active-model").read_text() == "whisper-tiny"
    assert not old.exists()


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
