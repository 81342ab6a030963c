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

  dropPartials(untilMs = Infinity) {
    for (const row of this.#partials.values()) {
      if (Number(row.dataset.end) <= untilMs) row.remove();
    }
  }

  show({ source, startMs, endMs, text, isFinal }) {
    const list = this.#list;
    const following = list.scrollTop + list.clientHeight > list.scrollHeight - 40;
    const row = document.createElement("li");
    row.dataset.start = startMs;
    row.dataset.end = endMs;
    row.append(span("label", `${clock(startMs)} ${SPEAKERS[source]}`), span(isFinal ? "final" : "partial", text));

    this.#partials.get(source)?.remove();
    // A partial gets no final if it turns out to be noise, or an echo of the other source.
    if (isFinal) this.dropPartials(endMs);
    else this.#partials.set(source, row);
    let before = list.lastElementChild;
    while (before && Number(before.dataset.start) > startMs) before = before.previousElementSibling;
    list.insertBefore(row, before ? before.nextSibling : list.firstChild);
    if (following) list.scrollTop = list.scrollHeight;
  }
}
