import { TranscriptView } from "./transcript.js";

const { invoke, listen, openDialog, saveDialog } = window.tallowick;
const ui = Object.fromEntries([...document.querySelectorAll("[id]")].map((element) => [element.id, element]));
const view = new TranscriptView(ui.transcript);

let models = [];
let busy = false;
let recording = false;
/** The transcript on show: `{source, id, title, startedAtMs, kept}`. */
let note = null;

function say(text, isError = false) {
  ui.status.textContent = text;
  ui.status.classList.toggle("error", isError);
}

function showProgress(fraction) {
  ui.progress.hidden = false;
  ui.progress.value = fraction;
}

function render() {
  const model = models.find(({ id }) => id === ui.model.value);
  ui.download.hidden = !model || model.installed;
  ui.download.textContent = `Download ${Math.ceil((model?.sizeBytes ?? 0) / 1e6)} MB`;
  ui.meeting.textContent = recording ? "Stop meeting" : "Start meeting";
  ui.meeting.disabled = busy || !(recording || model?.installed);
  ui.file.disabled = busy || recording || !model?.installed;
  ui.model.disabled = ui.download.disabled = busy || recording;
  ui.save.disabled = ui.export.disabled = ui.format.disabled = busy || !note;
}

/** Runs one thing that the user asked for. `work` gives the text to show when it is done. */
async function act(work) {
  busy = true;
  render();
  try {
    say((await work()) ?? "");
  } catch (error) {
    say(error.message ?? error, true);
  }
  busy = false;
  ui.progress.hidden = true;
  render();
}

async function loadModels() {
  models = await invoke("list_models");
  const option = ({ id, name, installed, active }) => new Option(installed ? `${name} ✓` : name, id, active, active);
  ui.model.replaceChildren(...models.map(option));
}

function beginNote(source, title) {
  note = { source, title, id: crypto.randomUUID(), startedAtMs: Date.now(), kept: false };
  view.clear();
}

function mayReplaceNote() {
  return !note || note.kept || view.isEmpty || confirm("This transcript has not been saved. Discard it?");
}

async function saveNote() {
  const { id, title, source, startedAtMs } = note;
  await invoke("save_note", { id, meta: { title }, source, startedAtMs });
  note.kept = true;
  return "Saved to the library.";
}

let saveTimer = null;

/** A meeting cannot be repeated, so it is saved as it goes: the window may be closed at any time. */
function saveSoon() {
  saveTimer ??= setTimeout(() => {
    saveTimer = null;
    if (recording) saveNote().catch((error) => say(error, true));
  }, 3000);
}

async function startMeeting() {
  if (!mayReplaceNote()) return;
  say("Starting…");
  // Even a start that fails empties the back end's live transcript; saving that would erase the note.
  if (note?.source === "live") note = null;
  const { notice } = await invoke("start_session", { options: {} });
  recording = true;
  beginNote("live", `Meeting ${new Date().toLocaleString()}`);
  return notice ?? "Listening…";
}

async function stopMeeting() {
  say("Finishing…");
  // The meeting is over even if stopping it reports an error, and what was heard must be saved.
  const failure = await invoke("stop_session").catch((error) => error);
  recording = false;
  view.dropPartials();
  const outcome = view.isEmpty ? "No speech was heard." : await saveNote();
  if (failure) throw failure;
  return outcome;
}

async function transcribeFile() {
  const path = mayReplaceNote() && (await openDialog({ title: "Choose a recording" }));
  if (!path) return;
  const segments = [];
  const stopListening = listen("file://segment", (segment) => segments.push(segment));
  say("Transcribing…");
  const options = { timestamps: true, accurate: false, prompt: "", gateSpeech: false };
  await invoke("transcribe_file", { path, options }).finally(stopListening);
  beginNote("file", path.split("/").pop());
  for (const segment of segments) view.show(segment);
  ui.transcript.scrollTop = 0;
  return view.isEmpty ? "No speech was found." : `Transcribed ${note.title}.`;
}

async function exportNote() {
  const format = ui.format.value;
  const dest = await saveDialog({ title: "Export the transcript", name: `transcript.${format}` });
  if (!dest) return;
  await invoke("export_transcript", { format, dest, source: note.source, meta: { title: note.title } });
  note.kept = true;
  return `Exported to ${dest}.`;
}

async function downloadModel() {
  say("Downloading…");
  await invoke("download_model", { id: ui.model.value });
  await invoke("select_model", { id: ui.model.value });
  await loadModels();
}

ui.model.onchange = () => act(() => invoke("select_model", { id: ui.model.value }));
ui.download.onclick = () => act(downloadModel);
ui.meeting.onclick = () => act(recording ? stopMeeting : startMeeting);
ui.file.onclick = () => act(transcribeFile);
ui.save.onclick = () => act(saveNote);
ui.export.onclick = () => act(exportNote);

listen("download://progress", ({ downloaded, total }) => showProgress(total ? downloaded / total : 1));
listen("file://progress", (percent) => showProgress(percent / 100));
listen("live://error", (message) => say(message, true));
listen("transcript://segment", (segment) => {
  view.show(segment);
  if (note) note.kept = false;
  if (segment.isFinal) saveSoon();
});

await act(async () => {
  await loadModels();
  // The page may have been reloaded in the middle of a meeting.
  recording = (await invoke("live_state")) !== null;
  if (recording) beginNote("live", `Meeting ${new Date().toLocaleString()}`);
});
await invoke("frontend_ready");
