// The page's elements by id, and its two message bars: news and refusals in
// one, questions with their answers in the other. Every other script reaches
// the page through these.

export const $ = (id) => document.getElementById(id);

let messageTimer = 0;
export function message(text, kind = 'error', actions = []) {
  const question = kind === 'ask';
  const bar = $(question ? 'ask' : 'message');
  // News fades by itself, unless it offers something to do; a refusal or a
  // question stays until it is answered or closed.
  clearTimeout(messageTimer);
  if (kind === 'info' && !actions.length) messageTimer = setTimeout(() => { if (bar.className === 'info') bar.hidden = true; }, 6000);
  $(question ? 'ask-text' : 'message-text').textContent = text;
  if (text) announce(text);
  bar.className = kind;
  bar.hidden = !text;
  $(question ? 'ask-actions' : 'message-actions').replaceChildren(...actions.map(([label, act]) => {
    const b = document.createElement('button');
    b.textContent = label;
    b.onclick = () => { message('', kind); act(); };
    return b;
  }));
}

// Said by a screen reader when it has a moment: a bar shown from hidden is
// not reliably read, so every message is said here too, from a region that
// is always on the page. The same words twice are told apart, or they would
// not be said again. A message is not talked over: what the page would say
// less than a second after it (`after`) is left unsaid; the field's
// description holds it still.
let announced = '', messageSaid = 0;
const MESSAGE_HEARD_MS = 1000;
export function announce(text, after = false) {
  if (after && performance.now() - messageSaid < MESSAGE_HEARD_MS) return;
  if (!after) messageSaid = performance.now();
  const region = $('announce');
  announced = announced === text ? `${text}\u00a0` : text;
  region.textContent = announced;
}
