import shutil
import subprocess
from urllib.parse import parse_qsl, urlsplit

import pytest

from assets.speech import recording
from support.account_server import EMAIL
from support.hub import Hub
from support.window import Window


def test_clicking_through_the_page_transcribes_saves_and_exports(home, hub, display):
    script = """
        $("#model").value = "whisper-tiny";
        $("#model").dispatchEvent(new Event("change"));
        await click("#download");
        await click("#file");
        await click("#save");
        await click("#export");
        await until(() => $("#status").textContent.startsWith("Exported"));
        report("shown", $("#transcript").textContent);
        report("notes", await tallowick.invoke("list_library_notes"));
    """
    with Window(home, display, script) as window:
        ready = window.find(r"^Tallowick \[ready\]$")
        assert "1040x740" in display.xdotool("getwindowgeometry", ready)
        window.choose_file("Choose a recording", recording("budget"))
        window.choose_file("Export the transcript", home.root / "minutes.txt")
        assert "approve the budget" in window.report("shown")
        assert [note["title"] for note in window.report("notes")] == ["budget.wav"]
    assert "approve the budget" in (home.root / "minutes.txt").read_text()


def test_a_meeting_is_saved_as_it_goes_and_when_it_is_stopped(home, display, sound):
    home.install_whisper()
    script = """
        await tallowick.invoke("set_language", { language: "en" });
        await click("#meeting");
        await until(() => $("#meeting").textContent === "Stop meeting");
        report("listening", true);
        let notes = [];
        while (notes.length === 0) {
            await new Promise((resolve) => setTimeout(resolve, 100));
            notes = await tallowick.invoke("list_library_notes");
        }
        await click("#meeting");
        await until(() => $("#status").textContent === "Saved to the library.");
        report("notes", await tallowick.invoke("list_library_notes"));
        report("shown", $("#transcript").textContent);
    """
    with Window(home, display, script) as window:
        window.report("listening")
        sound.play_into_microphone(recording("budget"))
        assert "the budget" in window.report("shown")
        assert len(window.report("notes")) == 1


def test_a_partial_that_gets_no_final_does_not_stay(home, display):
    script = """
        const rows = () => [...document.querySelectorAll("li :last-child")].map((e) => e.innerText);
        const show = (source, startMs, endMs, text, isFinal) => {
            const payload = { source, startMs, endMs, text, isFinal };
            tallowick.receive(JSON.stringify({ event: "transcript://segment", payload }));
            return rows();
        };
        show("Microphone", 100, 1900, "echo", false);
        report("echo", show("System", 0, 2000, "one", true));
        show("Microphone", 3100, 5000, "still talking", false);
        report("overlap", show("System", 3000, 4000, "two", true));
    """
    with Window(home, display, script) as window:
        assert window.report("echo") == ["one"]
        assert window.report("overlap") == ["one", "two", "still talking"]


def test_the_page_is_confined(home, display, opener):
    home.env["ORVIK_SYSTEM_LOCALES"] = " de-DE, ,fr-FR "
    script = """
        report("locales", window.__TALLOWICK_SYSTEM_LOCALES__);
        const forged = { id: 1, cmd: "select_model", args: { id: "whisper-base" } };
        webkit.messageHandlers.host.postMessage("0".repeat(32) + JSON.stringify(forged));

        const payload = { source: "System", startMs: 0, text: "<img src=x>", isFinal: true };
        tallowick.receive(JSON.stringify({ event: "transcript://segment", payload }));
        report("markup", [$("#transcript img"), $("#transcript .final").textContent]);

        const upload = (name) => tallowick.upload("kb_upload", new Uint8Array([0, 255]), { "x-file-name": name });
        report("uploads", await Promise.all(["%20", "a.bin"].map((name) => upload(name).catch((e) => e.code))));

        report("file link", await tallowick.openUrl("file:///etc/passwd").catch((error) => error));
        await tallowick.openUrl("https://example.org/");
        for (const href of ["http://example.org/plain", "https://example.org/blank"]) {
            const link = document.body.appendChild(Object.assign(document.createElement("a"), { href, target: "_blank" }));
            link.click();
            link.remove();
        }
        location.href = "ELSEWHERE";
        for (let i = 0; i < 50; ++i) await tallowick.invoke("storage_paths");
        report("address", location.href);
    """
    with (
        Hub(ssl_context=None) as elsewhere,
        Window(home, display, script.replace("ELSEWHERE", elsewhere.url)) as window,
    ):
        assert window.report("locales") == ["de-DE", "fr-FR"]
        assert window.report("markup") == [None, "<img src=x>"]
        # The headers and the bytes both arrive: the second fails only for want of a keychain.
        assert window.report("uploads") == ["kb_bad_file_name", "session_unavailable"]
        assert window.report("file link") == "only https addresses can be opened"
        assert window.report("address") == "tallowick-page://app/index.html"
    assert not elsewhere.requests
    assert sorted(opener.opened(2)) == ["https://example.org/", "https://example.org/blank"]
    assert home.files_containing("wrong invoke key")
    assert not (home.data / "active-model").exists()


@pytest.mark.parametrize(
    "chosen, system, seen",
    [("\udcff,en-GB", "pt_BR.UTF-8:pt", ["pt-BR", "pt"]), (" , ", "C", None)],
    ids=["not UTF-8", "blank"],
)
def test_a_useless_choice_of_languages_gives_the_systems(home, display, chosen, system, seen):
    home.env |= {"ORVIK_SYSTEM_LOCALES": chosen, "LANGUAGE": system}
    script = """report("locales", window.__TALLOWICK_SYSTEM_LOCALES__ ?? "undefined");"""
    with Window(home, display, script) as window:
        assert window.report("locales") == (seen or "undefined")


def test_a_restart_opens_the_window_anew(home, display):
    script = """
        if ((await tallowick.invoke("search_mode")) === "semantic") {
            report("again", true);
        } else {
            await tallowick.invoke("set_search_mode", { mode: "semantic" });
            await tallowick.invoke("restart_app");
        }
    """
    with Window(home, display, script) as window:
        window.report("again")
        window.find(r"^Tallowick \[ready\]$")
    assert (home.logs / "tallowick.log").read_text().count("логи пишутся") == 2


def test_without_a_display_it_says_so(home):
    done = home.run()
    assert done.returncode == 1
    assert "cannot open a display" in done.stderr


def test_a_second_start_hands_its_sign_in_link_to_the_first(home, display, opener, account_server):
    script = """
        tallowick.listen("auth://browser", (outcome) => report("outcome", outcome));
        await tallowick.invoke("auth_browser_start", {});
    """
    account_server.add_user(EMAIL)
    # A name that the entry's command line must quote.
    folder = home.root / "it's 100% $HOME \"\\`"
    folder.mkdir()
    home.program = shutil.copy(home.program, folder)
    with Window(home, display, script) as window:
        query = dict(parse_qsl(urlsplit(opener.opened(1)[0]).query))
        assert query["return"] == "link"
        code = account_server.browser_code(query["challenge"])
        # The desktop finds the program by the entry that it has registered.
        link = f"tallowick://auth/callback?code={code}&state={query['state']}"
        subprocess.run(["gio", "open", link], env=home.environment(), check=True)
        assert window.report("outcome")["status"] == "signed_in"
