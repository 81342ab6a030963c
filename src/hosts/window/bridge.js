// Gives the page `window.tallowick`. The host calls this function with the key of this run, which
// every request must carry and which the page cannot read.
(key) => {
  const host = window.webkit.messageHandlers.host;
  const post = host.postMessage.bind(host);
  const { stringify, parse } = JSON;
  const waiting = new Map();
  const events = new EventTarget();
  // Answers meant for a page that has since been reloaded must not be taken for this one's.
  const page = Math.random();
  let requests = 0;

  const send = (request) =>
    new Promise((resolve, reject) => {
      const id = `${page}/${++requests}`;
      waiting.set(id, { resolve, reject });
      post(key + stringify({ id, ...request }));
    });

  const toBase64 = (bytes) =>
    new Promise((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(reader.result.split(",")[1] ?? "");
      reader.onerror = () => reject(reader.error);
      reader.readAsDataURL(new Blob([bytes]));
    });

  const bridge = {
    invoke: (cmd, args) => send({ cmd, args }),
    upload: async (cmd, bytes, headers) => send({ cmd, headers, body: await toBase64(bytes) }),
    listen(name, handler) {
      const listener = (event) => handler(event.detail);
      events.addEventListener(name, listener);
      return () => events.removeEventListener(name, listener);
    },
    openDialog: (options) => send({ cmd: "window:open_dialog", args: options }),
    saveDialog: (options) => send({ cmd: "window:save_dialog", args: options }),
    openUrl: (url) => send({ cmd: "window:open_url", args: { url } }),

    // For the host.
    receive(text) {
      const message = parse(text);
      if ("event" in message) {
        events.dispatchEvent(new CustomEvent(message.event, { detail: message.payload }));
        return;
      }
      const request = waiting.get(message.id);
      waiting.delete(message.id);
      if ("ok" in message) request?.resolve(message.ok);
      else request?.reject(message.error);
    },
  };
  Object.defineProperty(window, "tallowick", { value: Object.freeze(bridge) });
}
