const SPEAKERS = { Microphone: "Me", System: "Them", File: "" };

function clock(ms) {
  const seconds = Math.floor(ms / 1000);
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
}

// What was said is only ever set as text, never as markup.
function span(className, textContent) {
  return Object.assign(document.createElement("span"), { className, textContent });
}

/** Shows segments in the order of speaking. Each source has at most one partial result. */
export class TranscriptView {
  #list;
  #partials = new Map();

  constructor(list) {
    this.#list = list;
  }

  get isEmpty() {
    return this.#list.children.length === 0;
  }

  clear() {
    this.#list.replaceChildren();
    this.#partials.clear();
  }

  dropPartials() {
    for (const row of this.#partials.values()) row.remove();
    this.#partials.clear();
  }

  show({ source, startMs, text, isFinal }) {
    const list = this.#list;
    const following = list.scrollTop + list.clientHeight > list.scrollHeight - 40;
    const row = document.createElement("li");
    row.dataset.start = startMs;
    row.append(span("label", `${clock(startMs)} ${SPEAKERS[source]}`), span(isFinal ? "final" : "partial", text));

    this.#partials.get(source)?.remove();
    if (!isFinal) this.#partials.set(source, row);
    let before = list.lastElementChild;
    while (before && Number(before.dataset.start) > startMs) before = before.previousElementSibling;
    list.insertBefore(row, before ? before.nextSibling : list.firstChild);
    if (following) list.scrollTop = list.scrollHeight;
  }
}
