import json
import os
import shutil
import zipfile

import pytest

from assets import toolkit, whisper
from assets.speech import recording

ENCODER = "ggml-tiny-encoder.mlmodelc"


def rows(app, command="list_models"):
    return {row["id"]: row for row in app.call(command)}


def marked(listing, key):
    return [id for id, row in listing.items() if row[key]]


def test_the_listings_say_what_is_installed_and_what_fits(home):
    home.deployment["memoryBytes"] = 8 << 30
    home.install_whisper()
    home.install_model("denoise-gtcrn", {})
    app = home.start()

    speech = rows(app)
    assert len(speech) == 16
    large = speech["whisper-large-v3"]
    assert " ".join(large) == (
        "id name sizeBytes languages description installed active family recommendedLive "
        "recommendedFile coremlAvailable coremlInstalled coremlSizeBytes fit fitReason deletable"
    )
    assert (large["sizeBytes"], large["family"], large["fit"]) == (1775753918, "Whisper", "heavy")
    assert large["fitReason"] == "Large for 8 GB RAM — may run slowly"
    assert marked(speech, "installed") == ["apple-speech", "whisper-tiny"]
    assert marked(speech, "deletable") == marked(speech, "active") == ["whisper-tiny"]
    assert marked(speech, "recommendedLive") == ["sense-voice"]
    assert marked(speech, "recommendedFile") == ["whisper-large-v3"]
    assert all(row["coremlAvailable"] == (row["family"] == "WhisperCpp") for row in speech.values())
    assert speech["whisper-large-v3-turbo"]["coremlSizeBytes"] == 1173393014

    speakers = rows(app, "list_diarization_models")
    assert list(speakers) == ["diarize-campplus", "diarize-eres2net-large"]
    assert marked(rows(app, "list_denoise_models"), "installed") == ["denoise-gtcrn"]


def test_no_listing_names_what_does_not_run_on_linux(home):
    home.deployment["memoryBytes"] = 1 << 20  # Every speech model with files gets a fit reason.
    app = home.start()
    listed = [
        row
        for command in ("list_models", "list_diarization_models", "list_denoise_models")
        for row in app.call(command)
    ]
    assert len(listed) == 19
    assert sum(bool(row["fitReason"]) for row in listed) == 15
    for row in listed:
        for text in (row["name"], row["description"], row["fitReason"] or ""):
            for elsewhere in ("Metal", "macOS", "Core Audio", "ScreenCaptureKit", "GPU", "Apple"):
                assert elsewhere not in text, (row["id"], text)


def test_an_encoder_is_installed_whole_or_not_at_all(home, hub):
    archive = home.root / "encoder.zip"
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as out:
        out.writestr(f"{ENCODER}/model.mil", "program")
        for outside in ("../evil", f"{ENCODER}/../../../evil", f"{home.root}/evil"):
            out.writestr(outside, "evil")
        out.writestr(f"{ENCODER}/weights/weight.bin", "WEIGHTS", zipfile.ZIP_STORED)
    whole = archive.read_bytes()
    hub.publish("ggerganov/whisper.cpp", f"{ENCODER}.zip", archive)
    app = home.start()
    assert app.error("download_coreml", id="sense-voice") == "no Core ML encoder for sense-voice"
    assert app.error("download_coreml", id="whisper-tiny") == (
        "model: install the model whisper-tiny before its Core ML encoder"
    )

    home.install_whisper()
    folder = home.data / "models/whisper-tiny"
    before = set(folder.iterdir())
    for damaged, error in [
        (whole[:-30], "model: open Core ML archive: "),
        (whole.replace(b"WEIGHTS", b"CHANGED"), "model: read Core ML archive entry: "),
    ]:
        archive.write_bytes(damaged)
        assert app.error("download_coreml", id="whisper-tiny").startswith(error)
        assert set(folder.iterdir()) == before

    archive.write_bytes(whole)
    app.call("download_coreml", id="whisper-tiny")
    assert set(folder.iterdir()) == before | {folder / ENCODER}
    assert (folder / ENCODER / "weights/weight.bin").read_text() == "WEIGHTS"
    assert not list(home.root.rglob("evil"))
    assert marked(rows(app), "coremlInstalled") == ["whisper-tiny"]

    requests = len(hub.requests)
    app.call("download_coreml", id="whisper-tiny")
    assert len(hub.requests) == requests
    done = {"id": "coreml:whisper-tiny", "downloaded": 15037446, "total": 15037446}
    assert app.events("download://progress")[-1] == done


def test_a_model_imported_twice_survives_a_restart_as_the_selection_and_transcribes(home):
    source = shutil.copy(whisper.ggml_model("tiny"), home.root / "Tiny (beta).BIN")
    stranger = home.write("custom-models/custom-tiny--beta-3/notes.txt", "mine")
    home.install_model("sense-voice", {})
    app = home.start()

    imported = [app.call("import_custom_model", path=source) for _ in range(3)]
    ids = [row["id"] for row in imported]
    assert ids == ["custom-tiny--beta", "custom-tiny--beta-2", "custom-tiny--beta-4"]
    assert list(stranger.parent.iterdir()) == [stranger]
    assert (imported[0]["name"], imported[0]["sizeBytes"]) == ("Tiny (beta)", 32152673)
    assert app.call("list_models")[16:] == imported
    app.call("select_model", id=ids[1])
    app.quit()

    source.unlink()
    assert marked(rows(home.start()), "active") == [ids[1]]
    assert "the budget" in home.run("transcribe", recording("budget")).stdout
    assert "windy" in home.run("transcribe", recording("weather"), "--model", ids[0]).stdout


def lay_out(folder, files):
    """`files` maps names to the files they stand for; None makes one that no import may read."""
    folder.mkdir()
    for name, source in files.items():
        if source:
            (folder / name).symlink_to(source)
        else:
            (folder / name).write_text("other")
    return folder


@pytest.mark.parametrize(
    "row, names, others, chosen, id, words",
    [
        (
            "sense-voice",
            ["model.int8.onnx", "my-token.txt", "model.onnx_data"],
            ["other.data"],
            "model.int8.onnx",
            "custom-export",
            "hello",
        ),
        (
            "whisper-medium",
            ["small-encoder.onnx", "small-Decoder.onnx", "small-tokens.txt"],
            ["tokens.txt", "large-encoder.onnx"],
            "small-Decoder.onnx",
            "custom-small-decoder",
            "the budget",
        ),
        (
            "parakeet-en",
            ["Encoder.int8.ONNX", "a-decoder.onnx", "joiner.onnx", "tokens.txt"],
            [],
            "joiner.onnx",
            "custom-export",
            "hello world",
        ),
        ("paraformer-zh", ["Модель.onnx", "tokens.txt"], [], "Модель.onnx", "custom-", "world"),
    ],
)
def test_one_file_of_an_onnx_export_brings_the_rest(home, row, names, others, chosen, id, words):
    files = dict.fromkeys(names + others) | dict(
        zip(names, toolkit.files(row).values(), strict=False)
    )
    folder = lay_out(home.root / "Export", files)
    assert home.start().call("import_custom_model", path=folder / chosen)["id"] == id

    [entry] = json.loads((home.data / "custom-models/registry.json").read_text())
    assert entry["files"] == names
    shutil.rmtree(folder)
    assert words in home.run("transcribe", recording("budget"), "--model", id).stdout


def test_a_refused_import_says_why_and_leaves_no_trace(home):
    model, tokens = toolkit.files("sense-voice").values()
    encoder, decoder, *_ = toolkit.files("parakeet-en").values()
    [gtcrn] = toolkit.files("denoise-gtcrn").values()
    os.mkfifo(home.root / "pipe")
    app = home.start()

    for number, (files, error) in enumerate(
        [
            ({"a.pt": None}, "Import a supported speech model"),
            ({"a.bin": None}, "That file isn't a GGML/GGUF Whisper model."),
            ({"a.gguf": home.root / "gone"}, "cannot open file: No such file"),
            ({"a.bin": home.root / "pipe"}, "cannot open file: "),
            ({"a.onnx": None}, "cannot load ONNX model: "),
            ({"a.onnx": decoder}, "This is an ONNX graph, but it has no sherpa-onnx model_type"),
            ({"a.onnx": gtcrn}, "Unsupported ONNX model_type 'gtcrn'. Tallowick supports"),
            ({"a.onnx": model}, "the ONNX speech model needs its tokens.txt"),
            ({"m.onnx": model, "a-tokens.txt": None, "b-tokens.txt": None}, "multiple token files"),
            ({"encoder.onnx": encoder}, "the ONNX model bundle is missing its decoder graph"),
            (
                {"encoder.onnx": encoder, "a-decoder.onnx": None, "b-decoder.onnx": None},
                "multiple ONNX decoder graphs were found; select the decoder file",
            ),
            ({"a.onnx": model, "\udcff-tokens.txt": tokens}, "model file has no valid name"),
        ]
    ):
        folder = lay_out(home.root / str(number), files)
        assert app.error("import_custom_model", path=folder / next(iter(files))).startswith(error)
    assert list((home.data / "custom-models").iterdir()) == []


def test_the_registry_survives_a_full_disk_and_a_second_program(home):
    source = home.root / "a.bin"
    source.write_text("lmgg")
    app, other = home.start(), home.start()
    other.call("list_models")
    app.call("import_custom_model", path=source)
    other.call("import_custom_model", path=source)

    for room, error in [(2, "cannot copy a.bin: "), (8, "could not register the model: ")]:
        with other.full_disk(room):
            assert other.error("import_custom_model", path=source).startswith(error)
    ids = ["custom-a", "custom-a-2"]
    assert list(rows(other))[16:] == list(rows(home.start()))[16:] == ids
    assert sorted(os.listdir(home.data / "custom-models")) == [*ids, "registry.json"]


def test_the_on_device_model_stays_selected_though_it_has_no_files(home):
    home.install_whisper()
    home.start().call("select_model", id="apple-speech")
    assert marked(rows(home.start()), "active") == ["apple-speech"]


def test_the_registry_is_read_leniently_but_whole(home):
    known = {"id": "custom-a", "name": "A", "kind": "whisper-cpp", "files": ["a.bin"]}
    unknown = known | {"id": "custom-b", "kind": "WHISPER-CPP"}
    home.write("custom-models/registry.json", json.dumps([known, unknown]))
    assert [(r["id"], r["sizeBytes"]) for r in home.start().call("list_models")[16:]] == [
        ("custom-a", 0)
    ]
    home.write("custom-models/registry.json", json.dumps([known, {"id": "custom-c"}]))
    assert len(home.start().call("list_models")) == 16
