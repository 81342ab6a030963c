import json

from support.providers import KEY

LOCAL = {
    "name": " My Whisper (EU) ",
    "baseUrl": " http://host/v1// ",
    "protocol": "Chat",
    "model": "m",
}


def rows(app):
    return {row["id"]: row for row in app.call("list_cloud_providers")}


def test_keys_live_in_the_keychain_and_nowhere_else(home, keyring):
    keyring.write("cloud-keys", '{"groq": "from the keychain"}')
    legacy = home.write("cloud-keys.json", '{"groq": "outdated", "qwen": "from the file"}')
    app = home.start()
    app.call("set_cloud_key", provider="openai", key=f" {KEY}\n")
    app.call("set_cloud_key", provider="google", key="short-lived")
    app.call("set_cloud_key", provider="google", key=" ")
    app.call("remove_cloud_endpoint", id="openai")
    app.quit()
    stored = {"groq": "from the keychain", "openai": KEY, "qwen": "from the file"}
    assert json.loads(keyring.read("cloud-keys")) == stored
    assert not legacy.exists() and not home.files_containing(KEY)

    app = home.start()
    assert [(id, row["keyHint"]) for id, row in rows(app).items()] == [
        ("openai", "sk-…6789"),
        ("speechmatics", None),
        ("groq", "fro…hain"),
        ("google", None),
        ("qwen", "fro…file"),
    ]
    assert app.call("cloud_key_set", provider="openai")
    assert not app.call("cloud_key_set", provider="google")
    assert KEY not in str(app.messages)


def test_without_a_keychain_a_key_lasts_for_the_run(home):
    app = home.start()
    app.call("set_cloud_key", provider="openai", key=KEY)
    assert rows(app)["openai"]["keySet"]
    assert home.files_containing("could not persist cloud keys") and not home.files_containing(KEY)


def test_the_managed_provider_follows_the_account(home, account_server):
    app = home.start()
    row = rows(app)["orvik"]
    assert (row["baseUrl"], row["keySet"]) == (account_server.api, False)
    account_server.sign_in(app)
    assert rows(app)["orvik"] == row | {"keySet": True}
    assert app.call("streaming_params", provider="orvik", model="auto") == []


def test_endpoints_and_added_models_survive_a_restart(home):
    app = home.start()
    assist = {"temperature": 3.5, "maxTokens": 0, "contextTokens": 9, "systemPrompt": " Be brief. "}
    inputs = [LOCAL, LOCAL | {"assist": assist}, LOCAL | {"name": "Сервер"}]
    gone, kept, renamed = [app.call("add_cloud_endpoint", input=input) for input in inputs]
    assert (gone, kept, renamed) == (
        "custom-my-whisper-eu",
        "custom-my-whisper-eu-2",
        "custom-endpoint",
    )
    app.call("update_cloud_endpoint", id=renamed, input=LOCAL | {"name": "New", "protocol": "chat"})
    app.call("set_cloud_key", provider=gone, key=KEY)
    app.call("remove_cloud_endpoint", id=gone)
    assert not app.call("cloud_key_set", provider=gone)
    for model in (" added ", "dropped"):
        app.call("add_cloud_custom_model", provider="groq", modelId=model, name=" ")
    app.call("remove_cloud_custom_model", provider="groq", modelId="dropped ")
    app.quit()

    listed = rows(app := home.start())
    assert list(listed)[5:] == [kept, renamed]
    assert listed[kept] == {
        "id": kept,
        "name": "My Whisper (EU)",
        "keySet": False,
        "keyHint": None,
        "keysUrl": "",
        "custom": True,
        "baseUrl": "http://host/v1",
        "protocol": "openai",
        "assist": dict.fromkeys(["maxTokens", "topP", "frequencyPenalty", "presencePenalty"])
        | {"temperature": 2.0, "contextTokens": 9, "systemPrompt": "Be brief."},
        "models": [
            {
                "id": "m",
                "name": "m",
                "streaming": False,
                "batch": True,
                "description": "Custom OpenAI-compatible endpoint.",
                "recommended": True,
                "diarizes": False,
                "custom": False,
            }
        ],
    }
    assert [(m["name"], m["custom"]) for m in listed["groq"]["models"][1:]] == [
        ("Whisper large-v3 turbo", False),
        ("added", True),
    ]
    assert [
        app.call("batch_params", provider=id, model="")[0]["max"] for id in (kept, renamed)
    ] == [1, 2]


def test_a_full_disk_is_an_error_and_changes_nothing(home):
    app = home.start()
    id = app.call("add_cloud_endpoint", input=LOCAL)
    model = {"provider": "groq", "modelId": "kept", "name": ""}
    app.call("add_cloud_custom_model", **model)
    listed = rows(app)
    app.call("set_cloud_key", provider=id, key=KEY)

    for command, args, what in [
        ("add_cloud_endpoint", {"input": LOCAL}, "endpoints"),
        ("update_cloud_endpoint", {"id": id, "input": LOCAL | {"name": "New"}}, "endpoints"),
        ("remove_cloud_endpoint", {"id": id}, "endpoints"),
        ("add_cloud_custom_model", model | {"modelId": "lost"}, "models"),
        ("remove_cloud_custom_model", model, "models"),
    ]:
        with app.full_disk(room=1):  # An empty list takes two bytes.
            error = app.error(command, **args)
        assert error == f"could not persist custom cloud {what}: File too large"
    assert rows(app) == listed | {id: listed[id] | {"keySet": True, "keyHint": "sk-…6789"}}
    app.kill()
    assert rows(home.start()) == listed


def test_each_refusal_says_why(home):
    app = home.start()
    model = {"provider": "openai", "modelId": "x", "name": ""}
    for command, args, message in [
        (
            "add_cloud_endpoint",
            {"input": LOCAL | {"baseUrl": " // "}},
            "name, base URL, and model id are all required",
        ),
        (
            "add_cloud_endpoint",
            {"input": LOCAL | {"baseUrl": "HTTP://h"}},
            "base URL must start with http:// or https://",
        ),
        ("update_cloud_endpoint", {"id": "x", "input": LOCAL}, "unknown endpoint x"),
        ("add_cloud_custom_model", model | {"provider": "x"}, "unknown cloud provider x"),
        ("add_cloud_custom_model", model | {"modelId": " "}, "a model id is required"),
        (
            "add_cloud_custom_model",
            model | {"modelId": " whisper-1"},
            "model 'whisper-1' already exists for openai",
        ),
        ("streaming_params", {"provider": "x", "model": ""}, "unknown cloud provider x"),
    ]:
        assert app.error(command, **args) == message


def test_each_model_offers_the_options_that_its_session_reads(home):
    app = home.start()
    turns = [
        "vad_type",
        "vad_threshold",
        "vad_silence_ms",
        "vad_prefix_padding_ms",
        "vad_eagerness",
    ]
    for provider, model, keys in [
        ("openai", "gpt-4o-transcribe", ["language", "prompt", *turns, "noise_reduction"]),
        ("openai", "gpt-realtime-2", ["instructions", "language", *turns, "noise_reduction"]),
        ("openai", "gpt-realtime-translate", ["target_language", "noise_reduction"]),
        ("speechmatics", "enhanced", ["language", "max_delay"]),
        ("groq", "whisper-large-v3", []),
    ]:
        assert [
            p["key"] for p in app.call("streaming_params", provider=provider, model=model)
        ] == keys
    assert [p["key"] for p in app.call("assist_realtime_params")] == [*turns, "noise_reduction"]

    cap = app.call("assist_params")[-1]
    assert json.dumps(cap | {"help": ""}) == (
        '{"key": "max_tokens", "label": "Max reply tokens", "help": "", "kind": "int", "min": 0.0, '
        '"max": 8192.0, "step": 1.0, "options": [], "default": 0, "advanced": true}'
    )
